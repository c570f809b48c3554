#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "pelmora/stored_color_info.h"
#include "pelmora/thumbnail_database.h"
#include "support/child_holding.h"
#include "support/owner_permissions.h"

namespace {

using pelmora::StoredThumbnail;
using pelmora::ThumbnailDatabase;
using pelmora::ThumbnailKey;

std::filesystem::path temp_dir() {
  const auto *info = testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::temp_directory_path() / "pm_thumbdb_tests" /
             (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

corvane::ds::ColorInfo color_info(int seed) {
  corvane::ds::ColorInfo info;
  info.color_matrix_1.resize(3, 3);
  for (int i = 0; i < 9; ++i) info.color_matrix_1(i % 3, i / 3) = 0.1f * float(i + seed);
  info.calibration_illuminant_1 = 21;
  info.wb_coeffs.resize(3);
  info.wb_coeffs << 2.0f, 1.0f, 1.5f + float(seed);
  info.width = 6000 + seed;
  info.height = 4000;
  info.illuminant_xy << 0.3127, 0.329 + seed * 0.001;
  info.expansion_factor = 1.25f;
  return info;
}

StoredThumbnail thumbnail(int32_t w, int32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  StoredThumbnail t;
  t.width = w;
  t.height = h;
  t.scale = 1.0f / 8.0f + float(seed) * 1e-7f;
  t.color_info = pelmora::store_color_info(color_info(int(seed % 7)));
  t.pixels.resize(size_t(w) * size_t(h) * 3);
  for (size_t i = 0; i < t.pixels.size(); ++i) t.pixels[i] = uint16_t((i * 37) % 4096 * 16 + rng() % 16);
  return t;
}

ThumbnailKey key(int i) {
  return {"IMG_" + std::to_string(i) + ".NEF", 1000u + uint64_t(i), 123456789 + i, 1, 0xC0DE0000u + uint32_t(i)};
}

void expect_same(const StoredThumbnail &a, const StoredThumbnail &b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(std::memcmp(&a.scale, &b.scale, sizeof a.scale), 0);
  EXPECT_TRUE(a.color_info == b.color_info);
  EXPECT_TRUE(a.pixels == b.pixels);
}

std::vector<uint8_t> read_file(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void write_file(const std::filesystem::path &p, const std::vector<uint8_t> &bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// `size` bytes that differ from those of another seed all along.
std::vector<uint8_t> photo_bytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t &b : bytes) b = uint8_t(rng());
  return bytes;
}

TEST(StoredColorInfo, ZeroesWhatIsNotInUseAndRefusesImpossibleCounts) {
  // A record once of four rows, now of three: its fourth row still holds old values.
  corvane::ds::ColorInfo used = color_info(1);
  used.color_matrix_1.resize(4, 3);
  used.color_matrix_1.setConstant(9.0f);
  used.color_matrix_1.resize(3, 3);
  used.color_matrix_1 = color_info(1).color_matrix_1;
  EXPECT_TRUE(pelmora::store_color_info(used) == pelmora::store_color_info(color_info(1)));

  const pelmora::StoredColorInfo good = pelmora::store_color_info(color_info(2));
  corvane::Result<corvane::ds::ColorInfo> back = pelmora::load_color_info(good);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(pelmora::store_color_info(back.value()) == good);

  struct Case {
    const char *name;
    size_t offset;
    int64_t value;
  };
  const Case cases[] = {{"matrix 1 rows 5", 48, 5},
                        {"matrix 2 rows -1", 112, -1},
                        {"coefficients 5", 144, 5},
                        {"matrix 1 rows huge", 48, int64_t(1) << 40}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    pelmora::StoredColorInfo bad = good;
    std::memcpy(bad.data() + c.offset, &c.value, 8);
    EXPECT_FALSE(pelmora::load_color_info(bad).has_value());
  }
}

TEST(ThumbnailDatabase, StoreReopenLoadIsBitIdenticalAndFilesAreDeterministic) {
  const std::vector<StoredThumbnail> thumbs = {thumbnail(1, 1, 1), thumbnail(7, 3, 2), thumbnail(750, 500, 3)};
  std::vector<std::filesystem::path> files;
  const auto dir = temp_dir();
  for (const char *folder : {"a", "b"}) {
    const auto file = dir / folder / pelmora::k_thumbnail_database_name;
    std::filesystem::create_directories(file.parent_path());
    files.push_back(file);
    auto db = ThumbnailDatabase::open(file, 10);
    ASSERT_TRUE(db.has_value()) << db.error().to_string();
    for (size_t i = 0; i < thumbs.size(); ++i) ASSERT_TRUE(db.value()->store(key(int(i)), thumbs[i]).has_value());
  }
  EXPECT_TRUE(read_file(files[0]) == read_file(files[1]));

  auto db = ThumbnailDatabase::open(files[0], 10);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(db.value()->entry_count(), thumbs.size());
  for (size_t i = 0; i < thumbs.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(db.value()->contains(key(int(i))));
    corvane::Result<StoredThumbnail> loaded = db.value()->load(key(int(i)));
    ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
    expect_same(loaded.value(), thumbs[i]);
  }
}

TEST(ThumbnailDatabase, MoreEntriesThanATableHoldsChainNewTables) {
  const auto file = temp_dir() / pelmora::k_thumbnail_database_name;
  constexpr int n = 150;  // a table holds at least 64
  {
    auto db = ThumbnailDatabase::open(file, 1);
    ASSERT_TRUE(db.has_value());
    for (int i = 0; i < n; ++i) ASSERT_TRUE(db.value()->store(key(i), thumbnail(9, 5, uint32_t(i))).has_value());
    EXPECT_EQ(db.value()->table_count(), 3u);
  }
  auto db = ThumbnailDatabase::open(file, 1);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(db.value()->table_count(), 3u);
  EXPECT_EQ(db.value()->entry_count(), size_t(n));
  for (int i = 0; i < n; ++i) {
    corvane::Result<StoredThumbnail> loaded = db.value()->load(key(i));
    ASSERT_TRUE(loaded.has_value()) << i;
    expect_same(loaded.value(), thumbnail(9, 5, uint32_t(i)));
  }
}

TEST(ThumbnailDatabase, ChangedFileOrProducerIsAMiss) {
  const auto file = temp_dir() / pelmora::k_thumbnail_database_name;
  auto db = ThumbnailDatabase::open(file, 1);
  ASSERT_TRUE(db.has_value());
  ASSERT_TRUE(db.value()->store(key(1), thumbnail(9, 5, 1)).has_value());
  ThumbnailKey size = key(1), time = key(1), version = key(1), name = key(1), unchecked = key(1);
  ++size.source_size;
  ++time.source_mtime;
  ++version.producer_version;
  name.name = "other.NEF";
  unchecked.content_check = 0;
  for (const ThumbnailKey &k : {size, time, version, name}) {
    EXPECT_FALSE(db.value()->contains(k));
    EXPECT_FALSE(db.value()->load(k).has_value());
  }
  // A key whose content was not read is neither loaded nor stored, and forgets nothing.
  EXPECT_FALSE(db.value()->load(unchecked).has_value());
  EXPECT_FALSE(db.value()->store(unchecked, thumbnail(9, 5, 1)).has_value());
  EXPECT_TRUE(db.value()->load(key(1)).has_value());

  // Another content under the same metadata: found by contains (which reads nothing), stale
  // on load, and forgotten then.
  ThumbnailKey content = key(1);
  ++content.content_check;
  EXPECT_TRUE(db.value()->contains(content));
  corvane::Result<StoredThumbnail> stale = db.value()->load(content);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().code, pelmora::k_thumbnail_stale);
  EXPECT_FALSE(db.value()->contains(key(1)));
  ASSERT_TRUE(db.value()->store(key(1), thumbnail(9, 5, 1)).has_value());
  // A new version of the photo is appended and wins.
  ASSERT_TRUE(db.value()->store(time, thumbnail(9, 5, 2)).has_value());
  EXPECT_FALSE(db.value()->contains(key(1)));
  expect_same(db.value()->load(time).value(), thumbnail(9, 5, 2));
}

// Loads take no lock while they read, beside stores that append, grow the file, chain tables
// and, as photos keep changing, compact the file.
TEST(ThumbnailDatabase, LoadsRunBesideConcurrentStoresAndTheFileStaysValid) {
  const auto file = temp_dir() / pelmora::k_thumbnail_database_name;
  constexpr int stored_before = 20, writers = 4, per_writer = 60, readers = 4, changing = 5, changes = 120;
  constexpr int total = stored_before + writers * per_writer;
  auto changed = [](int photo, int version) {
    ThumbnailKey k = key(10000 + photo);
    k.source_mtime += version;
    return k;
  };
  std::vector<StoredThumbnail> expected;
  for (int i = 0; i < total; ++i) expected.push_back(thumbnail(64, 48, uint32_t(i)));
  uint64_t per_entry = 0;
  {
    auto db = ThumbnailDatabase::open(file, 1);
    ASSERT_TRUE(db.has_value());
    ThumbnailDatabase &d = *db.value();
    for (int i = 0; i < stored_before; ++i) ASSERT_TRUE(d.store(key(i), expected[size_t(i)]).has_value());
    per_entry = std::filesystem::file_size(file) / stored_before;
    std::atomic<int> writers_done{0}, failures{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      for (int version = 0; version < changes; ++version)
        for (int photo = 0; photo < changing; ++photo)
          if (!d.store(changed(photo, version), expected[size_t(photo)])) ++failures;
      ++writers_done;
    });
    for (int w = 0; w < writers; ++w)
      threads.emplace_back([&, w] {
        for (int k = 0; k < per_writer; ++k) {
          const int i = stored_before + w * per_writer + k;
          if (!d.store(key(i), expected[size_t(i)])) ++failures;
        }
        ++writers_done;
      });
    for (int r = 0; r < readers; ++r)
      threads.emplace_back([&, r] {
        for (int round = 0; writers_done.load() < writers + 1 || round < 2; ++round)
          for (int i = 0; i < stored_before; ++i) {
            corvane::Result<StoredThumbnail> t = d.load(key((i + r) % stored_before));
            if (!t || t.value().pixels != expected[size_t((i + r) % stored_before)].pixels) ++failures;
          }
      });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(d.entry_count(), size_t(total + changing));
  }
  // 600 entries of the changing photos were stored, 5 of them live: at most as many dead
  // entries as live ones remain, and the one being stored.
  EXPECT_LT(std::filesystem::file_size(file), uint64_t(2 * (total + changing) + 1) * per_entry);
  auto db = ThumbnailDatabase::open(file, 1);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(db.value()->entry_count(), size_t(total + changing));
  for (int i = 0; i < total; ++i) {
    corvane::Result<StoredThumbnail> loaded = db.value()->load(key(i));
    ASSERT_TRUE(loaded.has_value()) << i;
    expect_same(loaded.value(), expected[size_t(i)]);
  }
  for (int photo = 0; photo < changing; ++photo) {
    EXPECT_FALSE(db.value()->contains(changed(photo, changes - 2)));
    corvane::Result<StoredThumbnail> loaded = db.value()->load(changed(photo, changes - 1));
    ASSERT_TRUE(loaded.has_value()) << photo;
    expect_same(loaded.value(), expected[size_t(photo)]);
  }
}

// Damage done to a file of three entries: only what it touches is lost.
TEST(ThumbnailDatabase, DamagedFilesGiveMissesNeverCrashes) {
  const auto dir = temp_dir();
  const auto pristine = dir / "pristine";
  std::vector<uint64_t> offsets;
  {
    auto db = ThumbnailDatabase::open(pristine, 1);
    ASSERT_TRUE(db.has_value());
    for (int i = 0; i < 3; ++i) offsets.push_back(db.value()->store(key(i), thumbnail(40, 30, uint32_t(i))).value());
  }
  const std::vector<uint8_t> bytes = read_file(pristine);
  const uint64_t last_end = offsets[2] + 2000;  // inside the last entry's payload

  struct Case {
    const char *name;
    std::function<void(std::vector<uint8_t> &)> damage;
    std::vector<bool> intact;  // per entry after reopening
  };
  auto poke64 = [](std::vector<uint8_t> &b, uint64_t at, int64_t v) { std::memcpy(b.data() + at, &v, 8); };
  const std::vector<Case> cases = {
      {"truncated inside the last entry", [&](auto &b) { b.resize(last_end); }, {true, true, false}},
      {"truncated inside the header", [](auto &b) { b.resize(40); }, {false, false, false}},
      {"empty file", [](auto &b) { b.clear(); }, {false, false, false}},
      {"torn last entry", [&](auto &b) { std::fill(b.begin() + ptrdiff_t(offsets[2] + 300), b.begin() + ptrdiff_t(offsets[2] + 900), 0); },
       {true, true, false}},
      {"payload byte flipped (CRC)", [&](auto &b) { b[offsets[1] + 400] ^= 0x10; }, {true, false, true}},
      {"scale flipped (CRC)", [&](auto &b) { b[offsets[0] + 40] ^= 1; }, {false, true, true}},
      {"ColorInfo with five rows", [&](auto &b) { poke64(b, offsets[1] + 56 + 48, 5); }, {true, false, true}},
      {"entry size past the end", [&](auto &b) { b[offsets[0] + 7] = 0x7F; }, {false, true, true}},
      {"slot pointing past the end", [&](auto &b) { poke64(b, 64 + 24, int64_t(1) << 40); }, {false, true, true}},
      {"table linking back to itself", [&](auto &b) { poke64(b, 64 + 16, 64); }, {true, true, true}},
      {"data end past the file", [&](auto &b) { poke64(b, 16, int64_t(1) << 40); }, {true, true, true}},
      {"garbage header", [](auto &b) { b[0] = 'X'; }, {false, false, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / pelmora::k_thumbnail_database_name;
    std::vector<uint8_t> damaged = bytes;
    c.damage(damaged);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(damaged.data()), std::streamsize(damaged.size()));
    auto db = ThumbnailDatabase::open(file, 1);
    ASSERT_TRUE(db.has_value()) << db.error().to_string();
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      corvane::Result<StoredThumbnail> loaded = db.value()->load(key(i));
      EXPECT_EQ(loaded.has_value(), bool(c.intact[size_t(i)]));
      if (loaded) {
        expect_same(loaded.value(), thumbnail(40, 30, uint32_t(i)));
      }
    }
    // A failed load is forgotten, and the file still takes new entries.
    for (int i = 0; i < 3; ++i) {
      if (!c.intact[size_t(i)]) {
        EXPECT_FALSE(db.value()->contains(key(i)));
      }
    }
    ASSERT_TRUE(db.value()->store(key(9), thumbnail(9, 5, 9)).has_value());
    expect_same(db.value()->load(key(9)).value(), thumbnail(9, 5, 9));
  }
}

TEST(ThumbnailDatabase, ASecondHolderOrAnUnwritableFolderIsRefused) {
  const auto file = temp_dir() / pelmora::k_thumbnail_database_name;
  test_support::ChildHolding child([&] {
    static auto db = ThumbnailDatabase::open(file, 1);  // open until the child ends
    return db.has_value();
  });
  ASSERT_TRUE(child.holding());
  EXPECT_FALSE(ThumbnailDatabase::open(file, 1).has_value());
  child.release();
  EXPECT_TRUE(ThumbnailDatabase::open(file, 1).has_value());

  // Nobody, root included, creates files in /proc.
  EXPECT_FALSE(ThumbnailDatabase::open("/proc/self/pelmora.thumb_db", 1).has_value());
}

TEST(ThumbnailDatabase, OneProcessSharesTheOpenFileAndReopensItOnceClosed) {
  const auto dir = temp_dir();
  const auto file = dir / pelmora::k_thumbnail_database_name;
  auto a = ThumbnailDatabase::open_shared(file, 1);
  ASSERT_TRUE(a.has_value()) << a.error().to_string();
  ASSERT_TRUE(a.value()->store(key(1), thumbnail(9, 5, 1)).has_value());
  // Another spelling of the same path finds the open database, entries stored since included.
  auto b = ThumbnailDatabase::open_shared(dir / "." / pelmora::k_thumbnail_database_name, 1);
  ASSERT_TRUE(b.has_value()) << b.error().to_string();
  EXPECT_EQ(b.value(), a.value());
  EXPECT_TRUE(b.value()->contains(key(1)));

  // The last holder lets go on another thread while this one opens: the open waits for the
  // close instead of meeting the lock still held.
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE(i);
    std::shared_ptr<ThumbnailDatabase> last = std::move(a.value());
    b.value().reset();
    std::atomic<bool> go{false};
    std::thread closer([&] {
      while (!go.load()) {
      }
      last.reset();
    });
    go.store(true);
    a = ThumbnailDatabase::open_shared(file, 1);
    closer.join();
    ASSERT_TRUE(a.has_value()) << a.error().to_string();
    EXPECT_TRUE(a.value()->contains(key(1)));
    b = a.value();
  }
}

TEST(ThumbnailDatabase, AStoreKilledMidwayLeavesEveryCompletedEntry) {
  const auto file = temp_dir() / pelmora::k_thumbnail_database_name;
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto db = ThumbnailDatabase::open(file, 1);
    if (!db) _exit(1);
    for (int i = 0;; ++i) {
      if (!db.value()->store(key(i), thumbnail(64, 48, uint32_t(i)))) _exit(2);
      (void)!write(done[1], &i, sizeof i);
    }
  }
  close(done[1]);
  int completed = -1, i = 0;
  // Past the first table, so the kill may also tear a chained table.
  while (completed < 90 && read(done[0], &i, sizeof i) == sizeof i) completed = i;
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  while (read(done[0], &i, sizeof i) == sizeof i) completed = i;
  ASSERT_GE(completed, 90);

  auto db = ThumbnailDatabase::open(file, 1);
  ASSERT_TRUE(db.has_value());
  for (int k = 0; k <= completed; ++k) {
    corvane::Result<StoredThumbnail> loaded = db.value()->load(key(k));
    ASSERT_TRUE(loaded.has_value()) << k;
    expect_same(loaded.value(), thumbnail(64, 48, uint32_t(k)));
  }
}

// Photos of one name, size and time that are not the same photo: the content check tells them
// apart where the metadata cannot.
TEST(ThumbnailDatabase, APhotoReplacedUnderTheSameSizeAndTimeIsStale) {
  const auto dir = temp_dir();
  const auto file = dir / pelmora::k_thumbnail_database_name;
  const auto a = dir / "DSC_0001.NEF", b = dir / "DSC_0002.NEF";
  const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  struct Case {
    const char *name;
    size_t size;
    std::function<void()> change;  // a and b as they were stored become...
    bool a_stale, b_stale;
  };
  const std::vector<Case> cases = {
      // cp -p b a: a takes b's bytes and time, which b's own time already equals.
      {"cp -p of another photo", 100000, [&] { std::filesystem::copy_file(b, a, std::filesystem::copy_options::overwrite_existing); }, true, false},
      {"two names swapped",
       100000,
       [&] {
         std::filesystem::rename(a, dir / "swap");
         std::filesystem::rename(b, a);
         std::filesystem::rename(dir / "swap", b);
       },
       true,
       true},
      // Photos larger than both ends together: the last bytes are read too.
      {"last bytes rewritten",
       1 << 20,
       [&] {
         std::vector<uint8_t> bytes = read_file(a);
         bytes[bytes.size() - 3] ^= 0xFF;
         write_file(a, bytes);
       },
       true,
       false},
      {"first bytes rewritten",
       1 << 20,
       [&] {
         std::vector<uint8_t> bytes = read_file(b);
         bytes[10] ^= 0xFF;
         write_file(b, bytes);
       },
       false,
       true},
      {"nothing changed", 1 << 20, [] {}, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    write_file(a, photo_bytes(c.size, 1));
    write_file(b, photo_bytes(c.size, 2));
    auto db = ThumbnailDatabase::open(file, 1);
    ASSERT_TRUE(db.has_value());
    for (const auto &photo : {a, b}) {
      std::filesystem::last_write_time(photo, when);
      corvane::Result<ThumbnailKey> k = pelmora::thumbnail_key_of(photo, 1);
      ASSERT_TRUE(k.has_value()) << k.error().to_string();
      ASSERT_NE(k.value().content_check, 0u);
      ASSERT_TRUE(db.value()->store(k.value(), thumbnail(9, 5, photo == a ? 1 : 2)).has_value());
    }
    c.change();
    for (const auto &[photo, stale] : {std::pair{a, c.a_stale}, std::pair{b, c.b_stale}}) {
      SCOPED_TRACE(photo.filename().string());
      std::filesystem::last_write_time(photo, when);
      // What the asking thread sees: the metadata alone still matches.
      corvane::Result<ThumbnailKey> metadata = pelmora::thumbnail_metadata_key_of(photo, 1);
      ASSERT_TRUE(metadata.has_value());
      EXPECT_TRUE(db.value()->contains(metadata.value()));
      corvane::Result<ThumbnailKey> k = pelmora::thumbnail_key_of(photo, 1);
      ASSERT_TRUE(k.has_value());
      corvane::Result<StoredThumbnail> loaded = db.value()->load(k.value());
      EXPECT_EQ(loaded.has_value(), !stale);
      if (loaded) expect_same(loaded.value(), thumbnail(9, 5, photo == a ? 1 : 2));
    }
  }
  // A photo cut short between its metadata and its content is no key.
  write_file(a, photo_bytes(300000, 1));
  corvane::Result<ThumbnailKey> k = pelmora::thumbnail_metadata_key_of(a, 1);
  ASSERT_TRUE(k.has_value());
  std::filesystem::resize_file(a, 1000);
  EXPECT_FALSE(pelmora::read_content_check(a, k.value()).has_value());
}

// Another program cuts the file short while it is open: whatever the next operation, nothing
// reads past the end, the entries past the cut are gone and those before it stay.
TEST(ThumbnailDatabase, AFileCutShortWhileOpenLosesOnlyWhatLayPastTheCut) {
  const auto file = temp_dir() / pelmora::k_thumbnail_database_name;
  constexpr int n = 80;  // two tables
  struct Case {
    const char *name;
    int cut_inside;  // the entry the cut falls into; -1: inside the header, n: the second table
    bool store_first;
  };
  const Case cases[] = {{"inside the last entry, then a load", n - 1, false},
                        {"inside the last entry, then a store", n - 1, true},
                        {"inside an entry of the first table, then a load", 30, false},
                        {"inside an entry of the first table, then a store", 30, true},
                        {"inside the second table, then a store", n, true},
                        {"inside the header, then a load", -1, false},
                        {"inside the header, then a store", -1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    auto db = ThumbnailDatabase::open(file, 1);
    ASSERT_TRUE(db.has_value());
    std::vector<uint64_t> offsets;
    for (int i = 0; i < n; ++i) offsets.push_back(db.value()->store(key(i), thumbnail(24, 16, uint32_t(i))).value());
    // The second table is appended right behind entry 64, the first entry it holds.
    const uint64_t cut = c.cut_inside < 0 ? 40 : c.cut_inside == n ? offsets[65] - 16 : offsets[size_t(c.cut_inside)] + 100;
    const int kept = c.cut_inside < 0 ? 0 : c.cut_inside == n ? 64 : c.cut_inside;
    ASSERT_EQ(::truncate(file.c_str(), off_t(cut)), 0);

    if (c.store_first) {
      ASSERT_TRUE(db.value()->store(key(1000), thumbnail(24, 16, 1000)).has_value());
    }
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      corvane::Result<StoredThumbnail> loaded = db.value()->load(key(i));
      ASSERT_EQ(loaded.has_value(), i < kept);
      if (loaded) expect_same(loaded.value(), thumbnail(24, 16, uint32_t(i)));
    }
    for (int i = kept; i < n; ++i) EXPECT_FALSE(db.value()->contains(key(i))) << i;
    // Stores go on, and the file holds what it was given when opened again.
    ASSERT_TRUE(db.value()->store(key(2000), thumbnail(24, 16, 2000)).has_value());
    db.value().reset();
    auto again = ThumbnailDatabase::open(file, 1);
    ASSERT_TRUE(again.has_value());
    expect_same(again.value()->load(key(2000)).value(), thumbnail(24, 16, 2000));
    if (c.store_first) expect_same(again.value()->load(key(1000)).value(), thumbnail(24, 16, 1000));
    if (kept > 0) expect_same(again.value()->load(key(kept - 1)).value(), thumbnail(24, 16, uint32_t(kept - 1)));
  }
}

// Loads under way while the file is cut again and again: each one either has its entry or
// misses, and none reads past the end.
TEST(ThumbnailDatabase, LoadsBesideAFileBeingCutMissInsteadOfFaulting) {
  const auto file = temp_dir() / pelmora::k_thumbnail_database_name;
  constexpr int n = 40;
  auto db = ThumbnailDatabase::open(file, 1);
  ASSERT_TRUE(db.has_value());
  for (int i = 0; i < n; ++i) ASSERT_TRUE(db.value()->store(key(i), thumbnail(64, 48, uint32_t(i))).has_value());
  const uint64_t full = std::filesystem::file_size(file);
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0}, loads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([&, r] {
      while (!done.load())
        for (int i = 0; i < n; ++i) {
          corvane::Result<StoredThumbnail> t = db.value()->load(key((i + r) % n));
          if (t && t.value().pixels != thumbnail(64, 48, uint32_t((i + r) % n)).pixels) ++wrong;
          ++loads;
        }
    });
  for (uint64_t cut : {full * 7 / 8, full * 3 / 4, full / 2, full / 4, uint64_t(100), uint64_t(0)}) {
    const int before = loads.load();
    while (loads.load() < before + 20) std::this_thread::yield();
    ASSERT_EQ(::truncate(file.c_str(), off_t(cut)), 0);
  }
  done = true;
  for (std::thread &t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(db.value()->entry_count(), 0u);
  ASSERT_TRUE(db.value()->store(key(1), thumbnail(64, 48, 1)).has_value());
  expect_same(db.value()->load(key(1)).value(), thumbnail(64, 48, 1));
}

TEST(ThumbnailDatabase, ReplacedEntriesAreCompactedAwayOnceTheyOutweighTheLiveOnes) {
  const auto dir = temp_dir();
  const auto file = dir / pelmora::k_thumbnail_database_name;
  constexpr int live = 8;
  auto db = ThumbnailDatabase::open(file, 1);
  ASSERT_TRUE(db.has_value());
  // Entries of one size: names of one length, pixels of one seed.
  for (int i = 0; i < live; ++i) ASSERT_TRUE(db.value()->store(key(i), thumbnail(64, 48, 7)).has_value());
  const uint64_t filled = std::filesystem::file_size(file);
  ASSERT_TRUE(db.value()->store(key(0), thumbnail(64, 48, 7)).has_value());
  const uint64_t entry = std::filesystem::file_size(file) - filled;

  // The first photo changes again and again. While replaced entries weigh less than the live
  // ones the file only grows; then it is compacted down to the live entries.
  uint64_t largest = 0, previous = filled + entry;
  int shrank = 0;
  for (int version = 2; version < 60; ++version) {
    ThumbnailKey changed = key(0);
    changed.source_mtime += version;
    ASSERT_TRUE(db.value()->store(changed, thumbnail(64, 48, uint32_t(version))).has_value());
    const uint64_t size = std::filesystem::file_size(file);
    if (version <= live) {
      EXPECT_GT(size, previous) << version;
    }
    if (size < previous) ++shrank;
    largest = std::max(largest, size);
    previous = size;
  }
  EXPECT_GE(shrank, 3);
  // Never more than the live entries, as much again and the entry being stored.
  EXPECT_LE(largest, filled + uint64_t(live + 2) * entry);
  EXPECT_FALSE(std::filesystem::exists(dir / ".pelmora.thumb_db.compacting"));

  ThumbnailKey last = key(0);
  last.source_mtime += 59;
  auto check = [&](ThumbnailDatabase &d) {
    EXPECT_EQ(d.entry_count(), size_t(live));
    expect_same(d.load(last).value(), thumbnail(64, 48, 59));
    for (int i = 1; i < live; ++i) expect_same(d.load(key(i)).value(), thumbnail(64, 48, 7));
  };
  check(*db.value());
  // The file that took the name is the one held: another process is refused it.
  {
    test_support::ChildHolding child([&] { return ThumbnailDatabase::open(file, 1).has_value(); });
    EXPECT_FALSE(child.holding());
  }
  db.value().reset();
  auto again = ThumbnailDatabase::open(file, 1);
  ASSERT_TRUE(again.has_value());
  check(*again.value());
  again.value().reset();

  // A compaction cut off before it took the name leaves its file, which the next open removes.
  write_file(dir / ".pelmora.thumb_db.compacting", photo_bytes(5000, 1));
  EXPECT_TRUE(ThumbnailDatabase::open(file, 1).has_value());
  EXPECT_FALSE(std::filesystem::exists(dir / ".pelmora.thumb_db.compacting"));
}

// The disk fills up (a file size limit stands in for it): stores go on until the last entry
// that fits, then fail as errors, and the file stays valid.
TEST(ThumbnailDatabase, ANearlyFullDiskTakesStoresUntilItIsFull) {
  const auto dir = temp_dir();
  const auto file = dir / pelmora::k_thumbnail_database_name;
  // Entries of one size (names of one length, one image), each a good part of a step of growth.
  const StoredThumbnail t = thumbnail(320, 240, 7);
  uint64_t entry = 0;
  {
    auto probe = ThumbnailDatabase::open(dir / "probe", 1);
    ASSERT_TRUE(probe.has_value());
    const uint64_t first = probe.value()->store(key(0), t).value();
    entry = probe.value()->store(key(1), t).value() - first;
  }
  auto db = ThumbnailDatabase::open(file, 1);
  ASSERT_TRUE(db.has_value());
  const uint64_t empty = std::filesystem::file_size(file);
  constexpr int room = 5;
  {
    struct FileSizeLimit {
      rlimit old{};
      void (*old_handler)(int) = nullptr;
      explicit FileSizeLimit(uint64_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        old_handler = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        const rlimit limit{rlim_t(bytes), old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, old_handler);
      }
    } limit(empty + entry * room + entry / 2);
    for (int i = 0; i < room; ++i) ASSERT_TRUE(db.value()->store(key(i), t).has_value()) << i;
    for (int i = room; i < room + 2; ++i) {
      corvane::Result<uint64_t> full = db.value()->store(key(i), t);
      ASSERT_FALSE(full.has_value());
      EXPECT_EQ(full.error().system_error, std::errc::file_too_large);
    }
    // What the failed stores wrote is given back.
    EXPECT_EQ(std::filesystem::file_size(file), empty + entry * room);
    for (int i = 0; i < room; ++i) EXPECT_TRUE(db.value()->load(key(i)).has_value()) << i;
    EXPECT_FALSE(db.value()->contains(key(room)));
  }
  ASSERT_TRUE(db.value()->store(key(9), t).has_value());
  db.value().reset();
  auto again = ThumbnailDatabase::open(file, 1);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again.value()->entry_count(), size_t(room + 1));
  expect_same(again.value()->load(key(9)).value(), t);
}

// A folder and file that cannot be written, as on read-only media: a valid file serves its
// entries and takes none; a damaged or missing one is refused.
TEST(ThumbnailDatabase, AValidDatabaseThatCannotBeWrittenServesLoadsOnly) {
  const auto dir = temp_dir() / "card";
  std::filesystem::create_directories(dir);
  const auto file = dir / pelmora::k_thumbnail_database_name;
  {
    auto db = ThumbnailDatabase::open(file, 1);
    ASSERT_TRUE(db.has_value());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(db.value()->store(key(i), thumbnail(40, 30, uint32_t(i))).has_value());
  }
  const std::vector<uint8_t> bytes = read_file(file);
  struct Writable {
    std::filesystem::path dir, file;
    ~Writable() {
      chmod(dir.c_str(), 0755);
      chmod(file.c_str(), 0644);
    }
  } restore{dir, file};
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  test_support::OwnerPermissionsOnly unprivileged;
  ASSERT_TRUE(unprivileged.active());
  {
    auto db = ThumbnailDatabase::open(file, 1);
    ASSERT_TRUE(db.has_value()) << db.error().to_string();
    EXPECT_FALSE(db.value()->writable());
    for (int i = 0; i < 3; ++i) expect_same(db.value()->load(key(i)).value(), thumbnail(40, 30, uint32_t(i)));
    EXPECT_FALSE(db.value()->store(key(9), thumbnail(9, 5, 9)).has_value());
    // Readers share the file: a second one, in another process, opens it too.
    test_support::ChildHolding reader([&] { return ThumbnailDatabase::open(file, 1).has_value(); });
    EXPECT_TRUE(reader.holding());
  }
  EXPECT_TRUE(read_file(file) == bytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  std::vector<uint8_t> damaged = bytes;
  damaged[0] = 'X';
  write_file(file, damaged);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_FALSE(ThumbnailDatabase::open(file, 1).has_value());
  EXPECT_FALSE(ThumbnailDatabase::open(dir / "missing.thumb_db", 1).has_value());
  EXPECT_TRUE(read_file(file) == damaged);
}

// A file of the version before the content check: it opens as it is, its entries are made
// again (their photos may have changed unseen), and new entries go beside them.
TEST(ThumbnailDatabase, AFileWrittenBeforeTheContentCheckOpensAndItsEntriesAreMadeAgain) {
  const auto file = temp_dir() / pelmora::k_thumbnail_database_name;
  std::vector<uint64_t> offsets;
  {
    auto db = ThumbnailDatabase::open(file, 1);
    ASSERT_TRUE(db.has_value());
    for (int i = 0; i < 3; ++i) offsets.push_back(db.value()->store(key(i), thumbnail(40, 30, uint32_t(i))).value());
  }
  // As that version wrote it: the word held 0 and the CRC covered it; the file was grown in
  // steps of at least 1 MiB.
  std::vector<uint8_t> bytes = read_file(file);
  for (const uint64_t at : offsets) {
    std::memset(bytes.data() + at + 52, 0, 4);
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, bytes.data() + at, 48);
    crc = crc32(crc, bytes.data() + at + 52, size - 52);
    const uint32_t crc32_value = uint32_t(crc);
    std::memcpy(bytes.data() + at + 48, &crc32_value, 4);
  }
  bytes.resize(size_t(1) << 20, 0);
  write_file(file, bytes);

  auto db = ThumbnailDatabase::open(file, 1);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(db.value()->entry_count(), 3u);  // read, not made anew
  EXPECT_FALSE(db.value()->contains(key(0)));
  EXPECT_FALSE(db.value()->load(key(0)).has_value());
  ASSERT_TRUE(db.value()->store(key(0), thumbnail(40, 30, 0)).has_value());
  ASSERT_TRUE(db.value()->store(key(5), thumbnail(40, 30, 5)).has_value());
  db.value().reset();
  auto again = ThumbnailDatabase::open(file, 1);
  ASSERT_TRUE(again.has_value());
  expect_same(again.value()->load(key(0)).value(), thumbnail(40, 30, 0));
  expect_same(again.value()->load(key(5)).value(), thumbnail(40, 30, 5));
  EXPECT_FALSE(again.value()->contains(key(1)));
}

}  // namespace
