// Opening a 6000 x 4000 photo: time until level 3 is ready, and until all ten levels are.
// PM_BENCH_SMALL=1: a 600 x 400 photo.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/engine.h"
#include "support/bench_mode.h"
#include "support/scene_dng.h"

namespace {

// Measures how long the engine takes to bring levels of one synthetic photo to the ready state.
// Photo and engine are made at first use and shared by both benchmarks. Each iteration then builds
// a new data frame, asks for its levels and yields in a loop while other threads do the work,
// which is why wall time is reported.
const std::filesystem::path &photo() {
  static const pm_bench::SceneDng photo("pm_engine_bench", pm_bench::pick(6000u, 600u), pm_bench::pick(4000u, 400u));
  return photo.path;
}

corvane::Engine &engine() {
  // Declared before the engine that is given it: statics are destroyed in reverse, so the engine
  // goes first.
  static corvane::EngineMemoryPools pools;
  const std::filesystem::path res = std::filesystem::path(PM_SOURCE_DIR) / "res/corvane";
  static corvane::Engine e(
      pools, {res / "cameras.xml", res / "phase5_ms_denoise_sfb_ifs7_gfs3_2taps_quadruple_snrbuckets_soebucket.blade"});
  // As the program does right after creating the engine: no pipeline runs before it.
  static const bool selected = (corvane::select_compute_api(corvane::ComputeAPI::Auto), true);
  (void)selected;
  return e;
}

// READY only ends the wait and does not mean success, so callers look at get() afterwards.
void wait_ready(const corvane::LodRef &ref) {
  while (ref.state() != corvane::jrs::ResourceState::READY) std::this_thread::yield();
}

std::shared_ptr<corvane::EngineDataFrame> open_photo(corvane::Engine &e) {
  auto meta = e.get_camera_metadata();
  return std::shared_ptr<corvane::EngineDataFrame>(
      e.create_data_frame(corvane::ds::DataSource(meta.has_value() ? meta.value() : nullptr, photo())));
}

void BM_OpenToLevel3(benchmark::State &state) {
  corvane::Engine &e = engine();
  // Makes the photo before the loop, so that the first iteration does not time it.
  photo();
  for (auto _ : state) {
    auto frame = open_photo(e);
    corvane::LodRef level3 = e.get_lod(frame, 3, e.job_system.make_semaphore_token(uint8_t(e.photo_semaphore)));
    wait_ready(level3);
    if (!level3.get().has_value()) state.SkipWithError("level 3 failed");
  }
}
BENCHMARK(BM_OpenToLevel3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenToAllLevels(benchmark::State &state) {
  corvane::Engine &e = engine();
  photo();
  for (auto _ : state) {
    auto frame = open_photo(e);
    auto chain = e.get_lod_chain(frame, 0, e.job_system.make_semaphore_token(uint8_t(e.photo_semaphore)));
    for (const corvane::LodRef &level : chain) wait_ready(level);
    // A second pass, so that a failed level does not cut short the wait for the others.
    for (const corvane::LodRef &level : chain)
      if (!level.get().has_value()) state.SkipWithError("a level failed");
  }
}
BENCHMARK(BM_OpenToAllLevels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
