// 100 thumbnails: level 3 loaded from a warm thumbnail database beside the same raws decoded
// to level 3, on 8 worker threads (PM_WORKER_THREADS overrides). On one thread, beside them:
// the 100 entries loaded and 100 stored into a new database, each under the key read from its
// photo as the load and store jobs read it. The photos are hard links to
// one synthetic 6000 x 4000 DNG, so only the names (the keys) differ. Decoding 100 such raws
// takes minutes on a busy machine, so the decode side times 20 of them and reports the time
// per photo and that time x 100. PM_BENCH_SMALL=1: 600 x 400 raws, all 100 decoded.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "DngWriter.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/engine.h"
#include "pelmora/ThumbnailProvider.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/thumbnail_provider_cache.h"

namespace {

constexpr int k_photos = 100;

bool small() {
  const char *s = std::getenv("PM_BENCH_SMALL");
  return s != nullptr && std::string(s) == "1";
}
int decoded_photos() { return small() ? k_photos : 20; }

struct Folder {
  std::filesystem::path dir;
  std::vector<std::filesystem::path> photos;
  ~Folder() { std::filesystem::remove_all(dir); }
};

const Folder &folder() {
  static const Folder f = [] {
    Folder out;
    out.dir = std::filesystem::temp_directory_path() / ("pm_thumbdb_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(out.dir);
    dngwrite::DngParams params;
    params.width = small() ? 600 : 6000;
    params.height = small() ? 400 : 4000;
    dngwrite::set_camera_colour(params);
    const auto first = out.dir / "photo_000.dng";
    dngwrite::write_scene_dng(params, first);
    out.photos.push_back(first);
    for (int i = 1; i < k_photos; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "photo_%03d.dng", i);
      std::filesystem::create_hard_link(first, out.dir / name);
      out.photos.push_back(out.dir / name);
    }
    return out;
  }();
  return f;
}

// Finished jobs by name, to show which road the photos took.
struct Counts {
  std::atomic<int> loads{0}, stores{0}, decodes{0};
};
Counts g_counts;

corvane::Engine &engine() {
  static corvane::EngineMemoryPools pools;
  static const bool threads_set = setenv("PM_WORKER_THREADS", "8", 0) == 0;
  const std::filesystem::path res = std::filesystem::path(PM_SOURCE_DIR) / "res/corvane";
  static corvane::Engine e(pools, {std::filesystem::path(PM_SOURCE_DIR) / "tests/corvane/datasource/cameras.xml",
                                   res / "phase5_ms_denoise_sfb_ifs7_gfs3_2taps_quadruple_snrbuckets_soebucket.blade"});
  static const bool set_up = [] {
    corvane::select_compute_api(corvane::ComputeAPI::None);
    e.job_system.cb_job_finished = [](std::shared_ptr<corvane::jrs::Job> job, corvane::jrs::Job::Status) {
      if (job->name == "thumbdb load") ++g_counts.loads;
      if (job->name == "thumbdb store") ++g_counts.stores;
      if (job->name == "Create LoD 3") ++g_counts.decodes;
    };
    return true;
  }();
  (void)threads_set;
  (void)set_up;
  return e;
}

int thumbdb_semaphore() {
  static const int s = engine().job_system.create_semaphore(1, "semaphore thumbdb").value();
  return s;
}

std::shared_ptr<corvane::EngineDataFrame> open_photo(corvane::Engine &e, const std::filesystem::path &path) {
  auto meta = e.get_camera_metadata();
  return std::shared_ptr<corvane::EngineDataFrame>(
      e.create_data_frame(corvane::ds::DataSource(meta.has_value() ? meta.value() : nullptr, path)));
}

// A provider's database lives on in its last jobs for a moment; the next provider would find
// it locked and be disabled.
void wait_until_database_closed() {
  const auto file = folder().dir / pelmora::k_thumbnail_database_name;
  for (int i = 0; i < 10000; ++i) {
    if (pelmora::ThumbnailDatabase::open(file, k_photos)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Level 3 of the first `count` photos (every k_photos/count-th), through the provider
// (enabled) or the engine alone; returns the seconds until every level was ready.
double run(bool thumbdb, int count) {
  corvane::Engine &e = engine();
  std::vector<std::shared_ptr<pelmora::photo::Photo>> photos;
  std::vector<std::shared_ptr<corvane::EngineDataFrame>> frames;
  std::vector<corvane::LodRef> levels;
  pelmora::ThumbnailProviderCache cache(&e, thumbdb_semaphore());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const auto &path = folder().photos[size_t(i * (k_photos / count))];
    auto p = std::make_shared<pelmora::photo::Photo>(path);
    p->thumbnail_provider = cache.get(folder().dir, k_photos);
    photos.push_back(p);
    frames.push_back(open_photo(e, path));
    levels.push_back(pelmora::get_thumbnail_level(&e, thumbdb, p, frames.back(), p->get_semaphore_token(&e)));
  }
  for (const auto &l : levels)
    while (l.state() != corvane::jrs::ResourceState::READY) std::this_thread::yield();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A miss also stores: wait for that too, outside the time.
  for (const auto &p : photos)
    while (true) {
      std::lock_guard<std::mutex> lock(p->mutex);
      if (!p->thumbdb_entry_offset || p->thumbdb_entry_offset.state() == corvane::jrs::ResourceState::READY) break;
    }
  return seconds;
}

// Every photo's entry: the first photo missed once through the provider (decoded and stored by
// "thumbdb store"), its entry then stored under the other photos' keys, which is what their
// own misses would store.
void warm_database() {
  wait_until_database_closed();
  std::filesystem::remove(folder().dir / pelmora::k_thumbnail_database_name);
  run(true, 1);
  wait_until_database_closed();
  auto db = pelmora::ThumbnailDatabase::open(folder().dir / pelmora::k_thumbnail_database_name, k_photos);
  if (!db) return;
  const uint32_t version = pelmora::ThumbnailProvider::k_producer_version;
  corvane::Result<pelmora::StoredThumbnail> first =
      db.value()->load(pelmora::thumbnail_key_of(folder().photos[0], version).value());
  if (!first) return;
  for (size_t i = 1; i < folder().photos.size(); ++i)
    (void)db.value()->store(pelmora::thumbnail_key_of(folder().photos[i], version).value(), first.value());
}

double g_decode_seconds_per_photo = 0;

// What the content check adds to a key: the keys of the 100 photos read with it (arg 1) and
// from the metadata alone (arg 0), on one thread.
void BM_ReadKeys(benchmark::State &state) {
  folder();
  const bool with_content = state.range(0) == 1;
  const uint32_t version = pelmora::ThumbnailProvider::k_producer_version;
  int read = 0;
  for (auto _ : state)
    for (const auto &photo : folder().photos)
      if (with_content ? bool(pelmora::thumbnail_key_of(photo, version))
                       : bool(pelmora::thumbnail_metadata_key_of(photo, version)))
        ++read;
  state.counters["read"] = double(read) / double(state.iterations());
  state.SetLabel(with_content ? "100 keys: metadata and content check" : "100 keys: metadata only");
}

void BM_LoadOnOneThread(benchmark::State &state) {
  folder();
  warm_database();
  wait_until_database_closed();
  const uint32_t version = pelmora::ThumbnailProvider::k_producer_version;
  auto db = pelmora::ThumbnailDatabase::open(folder().dir / pelmora::k_thumbnail_database_name, k_photos);
  if (!db) {
    state.SkipWithError(db.error().to_string().c_str());
    return;
  }
  int loaded = 0;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto &photo : folder().photos) {
      corvane::Result<pelmora::ThumbnailKey> key = pelmora::thumbnail_key_of(photo, version);
      if (key && db.value()->load(key.value())) ++loaded;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s;
  }
  state.counters["loaded"] = double(loaded) / double(state.iterations());
  state.counters["ms_per_load"] = total / double(state.iterations()) * 1e3 / k_photos;
}

void BM_StoreIntoNewDatabase(benchmark::State &state) {
  folder();
  warm_database();
  wait_until_database_closed();
  const auto file = folder().dir / pelmora::k_thumbnail_database_name;
  const uint32_t version = pelmora::ThumbnailProvider::k_producer_version;
  corvane::Result<pelmora::StoredThumbnail> level = [&]() -> corvane::Result<pelmora::StoredThumbnail> {
    auto db = pelmora::ThumbnailDatabase::open(file, k_photos);
    if (!db) return std::move(db.error());
    return db.value()->load(pelmora::thumbnail_key_of(folder().photos[0], version).value());
  }();
  if (!level) {
    state.SkipWithError(level.error().to_string().c_str());
    return;
  }
  int stored = 0;
  double total = 0;
  for (auto _ : state) {
    std::filesystem::remove(file);
    auto db = pelmora::ThumbnailDatabase::open(file, k_photos);
    if (!db) {
      state.SkipWithError(db.error().to_string().c_str());
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (const auto &photo : folder().photos) {
      corvane::Result<pelmora::ThumbnailKey> key = pelmora::thumbnail_key_of(photo, version);
      if (key && db.value()->store(key.value(), level.value())) ++stored;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s;
  }
  state.counters["stored"] = double(stored) / double(state.iterations());
  state.counters["ms_per_store"] = total / double(state.iterations()) * 1e3 / k_photos;
}

void BM_DecodeRawsToLevel3(benchmark::State &state) {
  folder();
  const int count = decoded_photos();
  const int decodes_before = g_counts.decodes;
  double total = 0;
  for (auto _ : state) {
    const double s = run(false, count);
    state.SetIterationTime(s);
    total += s;
  }
  g_decode_seconds_per_photo = total / double(state.iterations()) / count;
  state.counters["photos_timed"] = count;
  state.counters["decodes"] = double(g_counts.decodes - decodes_before) / double(state.iterations());
  state.counters["ms_per_photo"] = g_decode_seconds_per_photo * 1e3;
  state.counters["ms_for_100"] = g_decode_seconds_per_photo * 1e3 * k_photos;
  state.counters["workers"] = engine().job_system.worker_count();
  state.SetLabel(count == k_photos ? "all 100 decoded"
                                   : std::to_string(count) + " of 100 decoded; ms_for_100 = ms_per_photo x 100");
}

void BM_LoadFromWarmDatabase(benchmark::State &state) {
  folder();
  warm_database();
  const int loads_before = g_counts.loads, decodes_before = g_counts.decodes;
  double total = 0;
  for (auto _ : state) {
    wait_until_database_closed();
    const double s = run(true, k_photos);
    state.SetIterationTime(s);
    total += s;
  }
  const double per_100 = total / double(state.iterations());
  state.counters["loads"] = double(g_counts.loads - loads_before) / double(state.iterations());
  state.counters["decodes"] = double(g_counts.decodes - decodes_before) / double(state.iterations());
  state.counters["ms_for_100"] = per_100 * 1e3;
  state.counters["workers"] = engine().job_system.worker_count();
  if (g_decode_seconds_per_photo > 0) state.counters["x_faster"] = g_decode_seconds_per_photo * k_photos / per_100;
  state.SetLabel("goal: x_faster >= 20, ms_for_100 <= 300");
}

BENCHMARK(BM_DecodeRawsToLevel3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_LoadFromWarmDatabase)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_ReadKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOnOneThread)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_StoreIntoNewDatabase)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
