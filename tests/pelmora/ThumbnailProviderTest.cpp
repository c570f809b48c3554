/*
 * Runs the thumbnail provider against a real engine, job system and database file in a test
 * folder, then judges the outcome by three things: which named jobs ran, what the log said and
 * what the file holds. A photo carries a provider from the cache; get_thumbnail_level then either
 * loads a stored level or has the engine make it and queues a store, whose end shows in the
 * photo's entry offset. The tests steer this order by closing and reopening semaphores, so a
 * waiting store can be observed. Because jobs finish on other threads, results are polled for
 * before they are checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spdlog/sinks/base_sink.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "DngWriter.h"
#include "Scene.h"
#include "base/outside_text.h"
#include "corvane/engine/EngineTestSupport.h"
#include "pelmora/ThumbnailProvider.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/stored_color_info.h"
#include "pelmora/thumbnail_provider_cache.h"
#include "support/child_holding.h"
#include "support/owner_permissions.h"
#include "support/log_capture.h"

namespace {

using corvane::jrs::Job;
using corvane::jrs::ResourceState;
using engine_test::eventually;
using engine_test::JobRecord;
using engine_test::TestEngine;

// What "pm:thumbdb" logs while it lives.
class ThumbdbLog : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // The logger behind thumbdb() outlives a test, so a sink added here goes on collecting until
  // detach is called with the same pointer. The tests do that from a local struct's destructor,
  // which also runs when an ASSERT leaves early.
  static std::shared_ptr<ThumbdbLog> attach() {
    auto log = std::make_shared<ThumbdbLog>();
    pelmora::log::thumbdb().sinks().push_back(log);
    return log;
  }
  static void detach(const std::shared_ptr<ThumbdbLog> &log) {
    auto &sinks = pelmora::log::thumbdb().sinks();
    // Sinks are compared as shared pointers, so just this capture is removed and the logger's
    // other sinks stay. With a pointer that is not in the list, remove returns the end and nothing
    // is erased.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), log), sinks.end());
  }
  bool contains(const std::string &text) {
    // The base sink holds this same mutex while it calls sink_it_, so lines logged by worker
    // threads cannot change the vector during the search.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string &line : m_lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 protected:
  // The payload is the message without the pattern's time and level. It is a view into the
  // logger's buffer, so its characters are copied into a string of their own.
  void sink_it_(const spdlog::details::log_msg &msg) override { m_lines.emplace_back(msg.payload.data(), msg.payload.size()); }
  void flush_() override {}

 private:
  std::vector<std::string> m_lines;
};

// The samples of a level, channel by channel.
std::vector<uint16_t> planar_samples(const corvane::EngineDataFrameLOD &lod) {
  std::vector<uint16_t> out;
  // Indexing goes through the strides, so row padding is skipped and two levels compare equal by
  // their samples alone. With a row stride of 40 and a channel stride of 1200, sample x=2, y=1,
  // c=1 is read at 2 + 40 + 1200 = 1242.
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < lod.image.dim[1].extent; ++y)
      for (int x = 0; x < lod.image.dim[0].extent; ++x)
        out.push_back(reinterpret_cast<const uint16_t *>(
            lod.image.host)[x + y * lod.image.dim[1].stride + c * lod.image.dim[2].stride]);
  return out;
}

// Returns the whole file as bytes. A file that cannot be opened gives an empty vector, not an
// error.
std::vector<uint8_t> read_file(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Member order matters: the cache takes the engine's address and the semaphore's number, and
// folder is cut from raw. The constructor's body runs after all of them are set, so it can already
// use folder. Destruction goes the other way, so the cache goes before the engine it points to.
struct ProviderFixture : testing::Test {
  // Test folders are kept between runs: start without a database.
  ProviderFixture() { std::filesystem::remove(folder / pelmora::k_thumbnail_database_name); }

  TestEngine t;
  // A limit of 1 lets one holder in at a time. Tests set it to 0 to hold stores back and to 1 to
  // let them run.
  int semaphore = t.engine.job_system.create_semaphore(1, "semaphore thumbdb").value();
  pelmora::ThumbnailProviderCache cache{&t.engine, semaphore};
  std::filesystem::path raw = engine_test::write_dng(256, 160);
  std::filesystem::path folder = raw.parent_path();

  // The cache does not keep a provider alive, so a photo made here may be its sole owner. When
  // such a photo is dropped, the next call gets a new provider for the same folder.
  std::shared_ptr<pelmora::photo::Photo> photo() {
    auto p = std::make_shared<pelmora::photo::Photo>(raw);
    p->thumbnail_provider = cache.get(folder, 1);
    return p;
  }
  // Waits for the photo's store to finish. The offset starts out empty and is filled in later, so
  // it is tested for being set before its state is asked, both under the photo's mutex. A photo
  // that gets no store makes this run out its wait and return false.
  bool offset_settled(pelmora::photo::Photo &p) {
    return eventually([&] {
      std::lock_guard<std::mutex> lock(p.mutex);
      return p.thumbdb_entry_offset && p.thumbdb_entry_offset.state() == ResourceState::READY;
    });
  }
};

TEST_F(ProviderFixture, OneLiveProviderPerFolderHeldWeakly) {
  auto a = cache.get(folder, 3);
  EXPECT_EQ(cache.get(folder, 3), a);
  EXPECT_NE(cache.get(folder / "sub", 3), a);
  // A weak pointer watches the provider without owning it. Once a is reset it must be expired,
  // which fails if the cache kept a strong reference of its own.
  std::weak_ptr<pelmora::ThumbnailProvider> weak = a;
  a.reset();
  EXPECT_TRUE(weak.expired());
  // Made without opening anything.
  EXPECT_FALSE(std::filesystem::exists(folder / pelmora::k_thumbnail_database_name));
}

// Two passes over one raw. The first misses and fills the database, and its samples, scale and
// colour are copied out. The second starts with a new provider and data frame, so equal results
// there can come only from what was stored.
TEST_F(ProviderFixture, AHitPublishesLevelAndColourWithoutDecodingTheRawOrASemaphoreSlot) {
  corvane::ds::ColorInfo decoded_color;
  std::vector<uint16_t> decoded_pixels;
  float decoded_scale = 0;
  {
    // A miss: the engine decodes, and the level is stored once.
    auto p = photo();
    auto frame = t.open(raw);
    JobRecord jobs(t.engine.job_system);
    corvane::LodRef level = pelmora::get_thumbnail_level(&t.engine, true, p, frame, t.token());
    ASSERT_TRUE(engine_test::settled(level));
    ASSERT_TRUE(offset_settled(*p));
    // The finished-job record is written after the products are.
    EXPECT_TRUE(eventually([&] { return jobs.count("thumbdb store", Job::Status::SUCCESS) == 1; }));
    EXPECT_EQ(jobs.count("thumbdb load"), 0);
    const corvane::EngineDataFrameLOD &lod = **level.get().value();
    decoded_scale = lod.scale;
    // The colour information is a resource of its own and may settle after the level does, so it
    // gets its own wait before it is copied.
    ASSERT_TRUE(eventually([&] { return frame->color_info.state() == ResourceState::READY; }));
    decoded_color = *frame->color_info.get().value();
    decoded_pixels = planar_samples(lod);
  }
  ASSERT_TRUE(std::filesystem::exists(folder / pelmora::k_thumbnail_database_name));

  // A new provider (the old one is gone) on a new data frame: the database serves both.
  // A hit waits on no semaphore: with "semaphore photos" and "semaphore thumbdb" closed it still runs.
  corvane::jrs::JobSystem &js = t.engine.job_system;
  // At a limit of 0 no job that needs the semaphore can start. If a hit asked for either one, the
  // level would never settle and the waits below would fail.
  js.set_semaphore_limit(uint8_t(t.engine.photo_semaphore), 0);
  js.set_semaphore_limit(uint8_t(semaphore), 0);
  // Reopens both semaphores on the way out, also after a failed ASSERT. It is declared before the
  // photo, frame and record below, so those are destroyed first, and the fixture's engine is still
  // there when it runs.
  struct Reopen {
    corvane::jrs::JobSystem &js;
    int photos, thumbdb;
    ~Reopen() {
      js.set_semaphore_limit(uint8_t(photos), 1);
      js.set_semaphore_limit(uint8_t(thumbdb), 1);
    }
  } reopen{js, t.engine.photo_semaphore, semaphore};
  auto p = photo();
  auto frame = t.open(raw);
  JobRecord jobs(t.engine.job_system);
  corvane::LodRef level = pelmora::get_thumbnail_level(&t.engine, true, p, frame, t.token());
  // What the grid's render waits for: level 3 and the colour information.
  auto render = t.engine.job_system.create_job("render stand-in");
  // Depending on both resources proves that a hit publishes the colour as well as the level. If
  // the load filled in the level alone, this job would not run and its count would stay 0.
  render->set_dependencies(level, frame->color_info);
  render->set_task([](const std::unique_ptr<corvane::EngineDataFrameLOD> &, const corvane::ds::ColorInfo &) {
    return Job::Status::SUCCESS;
  },
                   corvane::jrs::TypeSpec<corvane::jrs::detail::Types<std::unique_ptr<corvane::EngineDataFrameLOD>,
                                                                     corvane::ds::ColorInfo>,
                                          corvane::jrs::detail::Uints<0, 0>>{},
                   corvane::jrs::TypeSpec<corvane::jrs::detail::Types<>, corvane::jrs::detail::Uints<>>{});
  render->launch(true);
  ASSERT_TRUE(engine_test::settled(level));
  // The level settles before the finished jobs are recorded, so the counts are polled for. The
  // first check accepts a job with whatever status; the lines after it demand success.
  ASSERT_TRUE(eventually([&] { return jobs.count("render stand-in") == 1 && jobs.count("thumbdb load") == 1; }));
  EXPECT_EQ(jobs.count("render stand-in", Job::Status::SUCCESS), 1);
  EXPECT_EQ(jobs.count("thumbdb load", Job::Status::SUCCESS), 1);
  EXPECT_EQ(jobs.count("thumbdb store"), 0);
  // This job is the engine making level 3 from the raw. None may have run, or the hit would have
  // decoded after all.
  EXPECT_EQ(jobs.count("Create LoD 3"), 0);

  const corvane::EngineDataFrameLOD &lod = **level.get().value();
  EXPECT_EQ(lod.level, 3);
  // Compares the four bytes of the float, which is stricter than ==: 0.0 and -0.0 are equal as
  // numbers but would fail here.
  EXPECT_EQ(std::memcmp(&lod.scale, &decoded_scale, 4), 0);
  // A plain comparison inside EXPECT_TRUE keeps gtest from printing thousands of samples when it
  // fails.
  EXPECT_TRUE(planar_samples(lod) == decoded_pixels);
  ASSERT_EQ(frame->color_info.state(), ResourceState::READY);
  // Both colours are put through the stored form before they are compared, so the check covers
  // what the database keeps of them.
  EXPECT_TRUE(pelmora::store_color_info(*frame->color_info.get().value()) == pelmora::store_color_info(decoded_color));
}

// First shows that a closed semaphore holds back the store but not the level, then has twelve
// photos miss together and reads the resulting file back through a second database object.
TEST_F(ProviderFixture, StoresTakeTheThumbdbSemaphoreAndManyLeaveAValidFile) {
  corvane::jrs::JobSystem &js = t.engine.job_system;
  constexpr int n = 12;
  auto provider = cache.get(folder, n);
  {
    // With the semaphore closed the level is made but not stored.
    js.set_semaphore_limit(uint8_t(semaphore), 0);
    // Uses the provider held by the test instead of photo(), so the same one, with its open
    // database, serves this photo and the twelve that follow.
    auto p = std::make_shared<pelmora::photo::Photo>(raw);
    p->thumbnail_provider = provider;
    auto frame = t.open(raw);
    JobRecord jobs(js);
    corvane::LodRef level = pelmora::get_thumbnail_level(&t.engine, true, p, frame, t.token());
    ASSERT_TRUE(engine_test::settled(level));
    ASSERT_TRUE(eventually([&] { return frame->color_info.state() == ResourceState::READY; }));
    t.nudge();
    // Zero here means something only because the level and the colour are ready by now: the store
    // has its inputs and the semaphore is what is left to wait for.
    EXPECT_EQ(jobs.count("thumbdb store"), 0);
    js.set_semaphore_limit(uint8_t(semaphore), 1);
    ASSERT_TRUE(offset_settled(*p));
  }

  // Many photos of the folder missed at once: their stores all land in one valid file.
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < n; ++i) {
    paths.push_back(folder / ("photo_" + std::to_string(i) + ".dng"));
    // The folder is kept between runs, and create_hard_link fails on a name that exists, so the
    // old link goes first. Links share one content under different names, so each photo gets its
    // own entry while the pixels must all be equal.
    std::filesystem::remove(paths.back());
    std::filesystem::create_hard_link(raw, paths.back());
  }
  // These vectors keep the photos, frames and level references alive until the stores are done.
  // The levels are requested in one loop and waited for in another, so that the stores overlap.
  std::vector<std::shared_ptr<pelmora::photo::Photo>> photos;
  std::vector<std::shared_ptr<corvane::EngineDataFrame>> frames;
  std::vector<corvane::LodRef> levels;
  for (const auto &path : paths) {
    photos.push_back(std::make_shared<pelmora::photo::Photo>(path));
    photos.back()->thumbnail_provider = provider;
    frames.push_back(t.open(path));
    levels.push_back(pelmora::get_thumbnail_level(&t.engine, true, photos.back(), frames.back(), t.token()));
  }
  // The file is copied only after all twelve stores have finished; an earlier copy could lack
  // entries or catch one half written.
  for (const auto &p : photos) ASSERT_TRUE(offset_settled(*p));
  // A copy opens beside the live file, which holds the lock.
  const auto copy = folder / "copy" / pelmora::k_thumbnail_database_name;
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(folder / pelmora::k_thumbnail_database_name, copy,
                             std::filesystem::copy_options::overwrite_existing);
  auto db = pelmora::ThumbnailDatabase::open(copy, 1);
  ASSERT_TRUE(db.has_value()) << db.error().to_string();
  // Twelve links and the raw itself, stored in the first part, make 13 entries. A lost or doubled
  // store would change the count.
  EXPECT_EQ(db.value()->entry_count(), size_t(n) + 1);
  corvane::Result<pelmora::ThumbnailKey> first = pelmora::thumbnail_key_of(raw, pelmora::ThumbnailProvider::k_producer_version);
  ASSERT_TRUE(first.has_value());
  // The raw's entry was stored alone, before the rush. It serves as the reference for the twelve
  // entries stored at once.
  corvane::Result<pelmora::StoredThumbnail> expected = db.value()->load(first.value());
  ASSERT_TRUE(expected.has_value()) << expected.error().to_string();
  for (const auto &path : paths) {
    SCOPED_TRACE(path.filename().string());
    corvane::Result<pelmora::ThumbnailKey> key = pelmora::thumbnail_key_of(path, pelmora::ThumbnailProvider::k_producer_version);
    ASSERT_TRUE(key.has_value());
    corvane::Result<pelmora::StoredThumbnail> loaded = db.value()->load(key.value());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
    EXPECT_TRUE(loaded.value().pixels == expected.value().pixels);
    EXPECT_TRUE(loaded.value().color_info == expected.value().color_info);
  }
}

// Three ways to have no usable database: the setting is off, the folder refuses new files, or the
// lock is taken. In each the level must still arrive, made by the engine, with no load or store
// job.
TEST_F(ProviderFixture, DisabledProvidersHandTheLevelToTheEngine) {
  struct Case {
    const char *name;
    bool setting;
    std::filesystem::path folder;
  };
  // Another process holds the lock. The child makes only system calls: the parent has threads.
  const auto locked = folder / "locked";
  std::filesystem::create_directories(locked);
  const std::string locked_file = (locked / pelmora::k_thumbnail_database_name).string();
  // The lock has to come from outside this process to stand for a second running application.
  // LOCK_NB makes flock return at once if the lock is taken, so the child reports failure and does
  // not hang. The child object lives to the end of the test, past the last case.
  const test_support::ChildHolding child([&] {
    const int fd = ::open(locked_file.c_str(), O_RDWR | O_CREAT, 0644);
    return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  });
  ASSERT_TRUE(child.holding());
  auto log = ThumbdbLog::attach();
  struct Detach {
    std::shared_ptr<ThumbdbLog> log;
    ~Detach() { ThumbdbLog::detach(log); }
  } detach{log};

  // The first case uses the fixture's own writable folder, so only the setting can stop it.
  // /proc/self exists but takes no new files. The third folder is writable too, but its database
  // file is locked by the child.
  const Case cases[] = {
      {"setting off", false, folder}, {"folder nobody can write", true, "/proc/self"}, {"locked", true, locked}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto p = std::make_shared<pelmora::photo::Photo>(raw);
    p->thumbnail_provider = cache.get(c.folder, 1);
    auto frame = t.open(raw);
    JobRecord jobs(t.engine.job_system);
    corvane::LodRef level = pelmora::get_thumbnail_level(&t.engine, c.setting, p, frame, t.token());
    ASSERT_TRUE(engine_test::settled(level));
    EXPECT_EQ(jobs.count("thumbdb store") + jobs.count("thumbdb load"), 0);
    // With the setting off, not even an empty database file may appear in the folder. The other
    // two cases use different folders and must not create one here either.
    EXPECT_FALSE(std::filesystem::exists(folder / pelmora::k_thumbnail_database_name));
  }
  EXPECT_TRUE(log->contains("another process"));
}

// The database's path holds the folder's name: opened or not, the line is one line, escaped.
TEST_F(ProviderFixture, FolderNamesReachTheLogEscapedOnOneLine) {
  // Written raw, the newline would split the message and make its second half look like a log line
  // of its own, and the escape code would colour a terminal. Both are legal in a Linux folder
  // name.
  const std::string hostile = "DSC\n[12:00:00] forged \x1b[31m";
  const auto usable = folder / (hostile + "usable");
  const auto blocked = folder / (hostile + "blocked");
  std::filesystem::create_directories(usable);
  // A directory under the database's name cannot be opened as a file for writing. This gives the
  // message for a disabled database, where the other folder gives the one for an opened database.
  std::filesystem::create_directories(blocked / pelmora::k_thumbnail_database_name);  // a folder where the file goes
  pm_test::LogCapture log(pelmora::log::thumbdb());
  for (const auto &f : {usable, blocked}) {
    auto p = std::make_shared<pelmora::photo::Photo>(raw);
    p->thumbnail_provider = cache.get(f, 1);
    auto frame = t.open(raw);
    corvane::LodRef level = pelmora::get_thumbnail_level(&t.engine, true, p, frame, t.token());
    ASSERT_TRUE(engine_test::settled(level));
    // The log is read after the loop, so the jobs of each photo are finished first and their lines
    // are in the capture.
    t.engine.job_system.wait_until_idle();
  }
  EXPECT_EQ(log.unescaped_line(hostile), "");
  const auto escaped = [](const std::filesystem::path &f) {
    // Builds the expected text with the same escaping the log should use, over the whole path and
    // not just the hostile part.
    return corvane::outside_text((f / pelmora::k_thumbnail_database_name).string());
  };
  EXPECT_TRUE(log.contains("Opened thumbnail database " + escaped(usable))) << log.text();
  EXPECT_TRUE(log.contains("Thumbnail database " + escaped(blocked) + " disabled")) << log.text();
}

// A store that is still waiting keeps the database open after its provider is gone. A new provider
// for the folder must join that open database; opening the file a second time would run into the
// lock.
TEST_F(ProviderFixture, ANewProviderSharesTheDatabaseTheOldOnesStoreStillHolds) {
  corvane::jrs::JobSystem &js = t.engine.job_system;
  auto log = ThumbdbLog::attach();
  struct Detach {
    std::shared_ptr<ThumbdbLog> log;
    ~Detach() { ThumbdbLog::detach(log); }
  } detach{log};

  // The old provider's store waits on the closed semaphore, holding the open database.
  js.set_semaphore_limit(uint8_t(semaphore), 0);
  auto waiting = photo();
  std::weak_ptr<pelmora::ThumbnailProvider> old_provider = waiting->thumbnail_provider;
  {
    auto frame = t.open(raw);
    JobRecord jobs(js);
    corvane::LodRef level = pelmora::get_thumbnail_level(&t.engine, true, waiting, frame, t.token());
    ASSERT_TRUE(engine_test::settled(level));
    ASSERT_TRUE(eventually([&] { return frame->color_info.state() == ResourceState::READY; }));
    t.nudge();
    EXPECT_EQ(jobs.count("thumbdb store"), 0);
  }
  // The photo held the one strong reference. That the weak pointer expires shows the waiting store
  // keeps the database alive but not the provider.
  waiting->thumbnail_provider.reset();
  ASSERT_TRUE(old_provider.expired());

  auto provider = cache.get(folder, 1);
  // Must happen while the semaphore is still closed. Once the old store had run, the database
  // could close, and a fresh open would succeed without any sharing.
  ASSERT_TRUE(provider->ensure_open());
  js.set_semaphore_limit(uint8_t(semaphore), 1);
  // The old photo still gets its entry offset, although its provider no longer exists.
  ASSERT_TRUE(offset_settled(*waiting));
  // The old store's entry is in the new provider's index: one database, not two.
  corvane::Result<pelmora::ThumbnailKey> key = pelmora::thumbnail_key_of(raw, pelmora::ThumbnailProvider::k_producer_version);
  ASSERT_TRUE(key.has_value());
  EXPECT_TRUE(provider->database()->contains(key.value()));

  // The new provider hits what the old one stored and stores what it misses.
  const auto other = folder / "photo_other.dng";
  std::filesystem::remove(other);
  std::filesystem::create_hard_link(raw, other);
  auto hit = photo();
  auto miss = std::make_shared<pelmora::photo::Photo>(other);
  miss->thumbnail_provider = provider;
  // provider is still held here, so the cache hands photo() the same one and both photos work on
  // one database.
  ASSERT_EQ(hit->thumbnail_provider, provider);
  auto hit_frame = t.open(raw);
  auto miss_frame = t.open(other);
  JobRecord jobs(js);
  corvane::LodRef hit_level = pelmora::get_thumbnail_level(&t.engine, true, hit, hit_frame, t.token());
  corvane::LodRef miss_level = pelmora::get_thumbnail_level(&t.engine, true, miss, miss_frame, t.token());
  ASSERT_TRUE(engine_test::settled(hit_level));
  ASSERT_TRUE(engine_test::settled(miss_level));
  ASSERT_TRUE(offset_settled(*miss));
  EXPECT_TRUE(eventually([&] {
    return jobs.count("thumbdb load", Job::Status::SUCCESS) == 1 && jobs.count("thumbdb store", Job::Status::SUCCESS) == 1;
  }));
  // One entry from the old provider's store and one for the other name. The hit must not add a
  // third.
  EXPECT_EQ(provider->database()->entry_count(), 2u);
  EXPECT_FALSE(log->contains("another process"));
}

// Two photos of one size and time swap names: each name's thumbnail is made again from the
// photo it now holds, and is then served from the database.
TEST_F(ProviderFixture, PhotosThatSwapNamesUnderOneSizeAndTimeGetTheirOwnThumbnails) {
  // The scene, and the scene at half its level: raws of one size.
  dngwrite::DngParams params;
  params.width = 256;
  params.height = 160;
  dngwrite::set_camera_colour(params);
  std::vector<uint16_t> bright = dngwrite::scene_mosaic(params), dark = bright;
  // Halving changes the sample values but not their number or width, so both files come out the
  // same size with different pictures.
  for (uint16_t &v : dark) v = uint16_t(v / 2);
  const auto a = folder / "swap_a.dng", b = folder / "swap_b.dng";
  // One fixed time, given to both files, leaves nothing in size or time to tell them apart.
  const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto &[path, mosaic] : {std::pair{a, &bright}, std::pair{b, &dark}}) {
    const std::vector<uint8_t> bytes = dngwrite::write_dng(params, *mosaic);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // The temporary stream above is closed at the end of its statement. The time is set after
    // that, since a later write would replace it with the current time.
    std::filesystem::last_write_time(path, when);
  }
  ASSERT_EQ(std::filesystem::file_size(a), std::filesystem::file_size(b));

  auto provider = cache.get(folder, 2);
  corvane::jrs::JobSystem &js = t.engine.job_system;
  // Level 3 of the photo at `path` through the provider, once its store (if any) is done.
  auto level_of = [&](const std::filesystem::path &path) {
    // A new photo and data frame on each call, so a result can carry over only through the
    // provider and its database.
    auto p = std::make_shared<pelmora::photo::Photo>(path);
    p->thumbnail_provider = provider;
    auto frame = t.open(path);
    corvane::LodRef level = pelmora::get_thumbnail_level(&t.engine, true, p, frame, t.token());
    EXPECT_TRUE(engine_test::settled(level));
    EXPECT_TRUE(eventually([&] {
      std::lock_guard<std::mutex> lock(p->mutex);
      // An empty offset passes too, because a photo served from the database may have no store to
      // wait for. offset_settled would wait in vain there.
      return !p->thumbdb_entry_offset || p->thumbdb_entry_offset.state() == ResourceState::READY;
    }));
    return planar_samples(**level.get().value());
  };
  const std::vector<uint16_t> bright_level = level_of(a), dark_level = level_of(b);
  // If the two levels were equal, the checks after the swap would pass even with the wrong
  // thumbnail.
  ASSERT_TRUE(bright_level != dark_level);

  // Renaming keeps each file's size and modification time. Afterwards a names the dark photo and b
  // the bright one, while the entries stored under those names still hold the opposite pictures.
  std::filesystem::rename(a, folder / "swap_tmp.dng");
  std::filesystem::rename(b, a);
  std::filesystem::rename(folder / "swap_tmp.dng", b);
  {
    JobRecord jobs(js);
    EXPECT_TRUE(level_of(a) == dark_level);
    EXPECT_TRUE(level_of(b) == bright_level);
    // Both entries were found by their metadata, judged stale by their content, made again
    // and stored.
    EXPECT_EQ(jobs.count("thumbdb load"), 2);
    EXPECT_EQ(jobs.count("Create LoD 3"), 2);
    EXPECT_TRUE(eventually([&] { return jobs.count("thumbdb store", Job::Status::SUCCESS) == 2; }));
  }
  // A new record leaves out the jobs of the block above, so the zero for level making below speaks
  // of these two calls alone.
  JobRecord jobs(js);
  EXPECT_TRUE(level_of(a) == dark_level);
  EXPECT_TRUE(level_of(b) == bright_level);
  EXPECT_TRUE(eventually([&] { return jobs.count("thumbdb load", Job::Status::SUCCESS) == 2; }));
  EXPECT_EQ(jobs.count("Create LoD 3"), 0);
}

// A folder that cannot be written (a card, a read-only share) with a valid database: its
// thumbnails are served, and those it lacks are made and not stored.
TEST_F(ProviderFixture, AFolderThatCannotBeWrittenServesItsDatabaseAndStoresNothing) {
  const auto card = folder / "card";
  // Starts from an empty folder, since a database or links left by an earlier run would change
  // which photo hits.
  std::filesystem::remove_all(card);
  std::filesystem::create_directories(card);
  const auto stored = card / "stored.dng", missing = card / "missing.dng";
  std::filesystem::create_hard_link(raw, stored);
  std::filesystem::create_hard_link(raw, missing);
  const auto file = card / pelmora::k_thumbnail_database_name;
  {
    auto p = std::make_shared<pelmora::photo::Photo>(stored);
    p->thumbnail_provider = cache.get(card, 2);
    auto frame = t.open(stored);
    ASSERT_TRUE(engine_test::settled(pelmora::get_thumbnail_level(&t.engine, true, p, frame, t.token())));
    ASSERT_TRUE(offset_settled(*p));
  }
  // Its database closes once the last job lets go of it.
  ASSERT_TRUE(eventually([&] { return pelmora::ThumbnailDatabase::open(file, 1).has_value(); }));
  // Taken once the database has closed and before the modes change, as the reference for the final
  // check that not one byte was written.
  const std::vector<uint8_t> bytes = read_file(file);
  // Gives the write permission back even after a failed ASSERT; without it the next run could not
  // clear the folder.
  struct Writable {
    std::filesystem::path card, file;
    ~Writable() {
      chmod(card.c_str(), 0755);
      chmod(file.c_str(), 0644);
    }
  } restore{card, file};
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  // 0555 on the folder still lets files be found and read, but none can be created, renamed or
  // removed in it. 0444 stops writes to the database file itself.
  ASSERT_EQ(chmod(card.c_str(), 0555), 0);
  auto log = ThumbdbLog::attach();
  struct Detach {
    std::shared_ptr<ThumbdbLog> log;
    ~Detach() { ThumbdbLog::detach(log); }
  } detach{log};

  auto provider = cache.get(card, 2);
  {
    // Root ignores permission bits, so the database is opened inside this scope, after a check
    // that it took effect. Otherwise the open could succeed for writing and the test would show
    // nothing.
    test_support::OwnerPermissionsOnly unprivileged;
    ASSERT_TRUE(unprivileged.active());
    ASSERT_TRUE(provider->ensure_open());
  }
  EXPECT_FALSE(provider->database()->writable());
  EXPECT_TRUE(log->contains("for reading only"));

  corvane::jrs::JobSystem &js = t.engine.job_system;
  JobRecord jobs(js);
  for (const auto &path : {stored, missing}) {
    auto p = std::make_shared<pelmora::photo::Photo>(path);
    p->thumbnail_provider = provider;
    auto frame = t.open(path);
    ASSERT_TRUE(engine_test::settled(pelmora::get_thumbnail_level(&t.engine, true, p, frame, t.token())));
  }
  // One load for the photo that was stored and one level made for the one that was not. The pair
  // shows that the database serves hits without being writable.
  EXPECT_TRUE(eventually([&] { return jobs.count("thumbdb load", Job::Status::SUCCESS) == 1; }));
  EXPECT_TRUE(eventually([&] { return jobs.count("Create LoD 3") == 1; }));
  t.nudge();
  EXPECT_EQ(jobs.count("thumbdb store"), 0);
  // The photo that misses must not attempt a store and fail: neither a store job nor a complaint
  // in the log may appear.
  EXPECT_FALSE(log->contains("not stored"));
  EXPECT_TRUE(read_file(file) == bytes);
}

}  // namespace
