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

#include <sys/wait.h>
#include <unistd.h>

#include "pelmora/stored_color_info.h"
#include "pelmora/thumbnail_database.h"
#include "support/child_holding.h"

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

ThumbnailKey key(int i) { return {"IMG_" + std::to_string(i) + ".NEF", 1000u + uint64_t(i), 123456789 + i, 1}; }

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
  ThumbnailKey size = key(1), time = key(1), version = key(1), name = key(1);
  ++size.source_size;
  ++time.source_mtime;
  ++version.producer_version;
  name.name = "other.NEF";
  for (const ThumbnailKey &k : {size, time, version, name}) {
    EXPECT_FALSE(db.value()->contains(k));
    EXPECT_FALSE(db.value()->load(k).has_value());
  }
  // A new version of the photo is appended and wins.
  ASSERT_TRUE(db.value()->store(time, thumbnail(9, 5, 2)).has_value());
  EXPECT_FALSE(db.value()->contains(key(1)));
  expect_same(db.value()->load(time).value(), thumbnail(9, 5, 2));
}

// Loads take no lock while they read, beside stores that append, grow the file and chain tables.
TEST(ThumbnailDatabase, LoadsRunBesideConcurrentStoresAndTheFileStaysValid) {
  const auto file = temp_dir() / pelmora::k_thumbnail_database_name;
  constexpr int stored_before = 20, writers = 4, per_writer = 60, readers = 4;
  constexpr int total = stored_before + writers * per_writer;
  std::vector<StoredThumbnail> expected;
  for (int i = 0; i < total; ++i) expected.push_back(thumbnail(64, 48, uint32_t(i)));
  {
    auto db = ThumbnailDatabase::open(file, 1);
    ASSERT_TRUE(db.has_value());
    ThumbnailDatabase &d = *db.value();
    for (int i = 0; i < stored_before; ++i) ASSERT_TRUE(d.store(key(i), expected[size_t(i)]).has_value());
    std::atomic<int> writers_done{0}, failures{0};
    std::vector<std::thread> threads;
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
        for (int round = 0; writers_done.load() < writers || round < 2; ++round)
          for (int i = 0; i < stored_before; ++i) {
            corvane::Result<StoredThumbnail> t = d.load(key((i + r) % stored_before));
            if (!t || t.value().pixels != expected[size_t((i + r) % stored_before)].pixels) ++failures;
          }
      });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(d.entry_count(), size_t(total));
  }
  auto db = ThumbnailDatabase::open(file, 1);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(db.value()->entry_count(), size_t(total));
  for (int i = 0; i < total; ++i) {
    corvane::Result<StoredThumbnail> loaded = db.value()->load(key(i));
    ASSERT_TRUE(loaded.has_value()) << i;
    expect_same(loaded.value(), expected[size_t(i)]);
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

}  // namespace
