// Preparing a 6000 x 4000 photo for the develop view (packing and upload of levels 0 to 5, the
// bilateral grid, the highlight-ratio map) beside decoding it, in one run, on OpenGL through
// EGL; and the steps one by one. PM_BENCH_SMALL=1: a 600 x 400 photo, one iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "corvane/common/lma.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/engine.h"
#include "corvane/image_processing/BilateralGrid.h"
#include "corvane/image_processing/HighlightRatioMap.h"
#include "corvane/pipeline/fast_pipeline.h"
#include "corvane/pipeline/source_upload.h"
#include "platform/gfx/gfx.h"
#include "support/bench_mode.h"
#include "support/scene_dng.h"

namespace {

namespace cp = corvane::pipeline;
using Clock = std::chrono::steady_clock;

const std::filesystem::path &photo() {
  static const pm_bench::SceneDng photo("pm_develop_bench", pm_bench::pick(6000u, 600u), pm_bench::pick(4000u, 400u));
  return photo.path;
}

// The graphics layer, then the engine with its pipeline, on this (the GPU) thread.
struct Setup {
  Setup() {
    // Large blocks come from the arena, as in the program: freed ones are reused as they are.
    corvane::memory::lma_activate();
    corvane::memory::lma_init();
    bgfx::Init init;
    init.type = bgfx::RendererType::OpenGL;
    gl = bgfx::init(init);
    engine.set_pipeline(&pipeline);
    engine.init_gpu();
    corvane::select_compute_api(corvane::ComputeAPI::None);
  }
  bool gl = false;
  corvane::EngineMemoryPools pools;
  cp::FastPipeline pipeline;
  corvane::Engine engine{pools, {std::filesystem::path(PM_SOURCE_DIR) / "res/corvane/cameras.xml",
                                 std::filesystem::path(PM_SOURCE_DIR) / "res/corvane/phase5_ms_denoise_sfb_ifs7_gfs3_2taps_quadruple_snrbuckets_soebucket.blade"}};
};

Setup &setup() {
  static Setup *s = new Setup();  // the graphics layer stays up to the end
  return *s;
}

std::shared_ptr<corvane::jrs::SemaphoreToken> token(corvane::Engine &e) {
  return e.job_system.make_semaphore_token(uint8_t(e.photo_semaphore));
}

std::shared_ptr<corvane::EngineDataFrame> open_photo(corvane::Engine &e) {
  auto meta = e.get_camera_metadata();
  return std::shared_ptr<corvane::EngineDataFrame>(
      e.create_data_frame(corvane::ds::DataSource(meta.has_value() ? meta.value() : nullptr, photo())));
}

// Runs GPU jobs on this thread meanwhile.
template <typename Done>
void pump_until(corvane::Engine &e, Done done) {
  while (!done())
    if (e.job_system.run_gpu_thread_jobs(1.1f).jobs_run == 0) std::this_thread::yield();
}

bool all_ready(const std::vector<corvane::LodRef> &chain) {
  for (const corvane::LodRef &l : chain)
    if (l.state() != corvane::jrs::ResourceState::READY) return false;
  return true;
}

// As the application's next frame after a photo is let go: the graphics layer destroys
// what the photo's handles released.
void end_photo() { bgfx::frame(); }

constexpr cp::PrepareFlags k_everything =
    cp::PREPARE_RAW_GPU_MEMORY | cp::PREPARE_SRC_TEXTURES | cp::PREPARE_MAP_GPU_MEMORY | cp::PREPARE_MAP_TEXTURES;

// Open to all ten levels, as the engine's own benchmark does.
void BM_Decode(benchmark::State &state) {
  Setup &s = setup();
  photo();
  for (auto _ : state) {
    auto data = open_photo(s.engine);
    auto chain = s.engine.get_lod_chain(data, 0, token(s.engine));
    pump_until(s.engine, [&] { return all_ready(chain); });
  }
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(pm_bench::pick(5, 1));

// With every level decoded: from prepare to a handle whose resources are all there.
void BM_Prepare(benchmark::State &state) {
  Setup &s = setup();
  if (!s.gl) return state.SkipWithError("no OpenGL");
  photo();
  double first_ms = -1;
  for (auto _ : state) {
    auto data = open_photo(s.engine);
    auto chain = s.engine.get_lod_chain(data, 0, token(s.engine));
    pump_until(s.engine, [&] { return all_ready(chain); });
    auto frame = std::shared_ptr<corvane::EngineFrame>(s.engine.create_frame(std::shared_ptr(data), 0, "bench"));
    const auto start = Clock::now();
    auto handle = s.engine.prepare(frame, k_everything, token(s.engine));
    pump_until(s.engine, [&] { return handle->is_ready(); });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (first_ms < 0) first_ms = seconds * 1000.0;
    if (handle->failure()) state.SkipWithError("preparation failed");
    handle.reset();
    end_photo();
  }
  // The first preparation finds no storage of an earlier photo to reuse.
  state.counters["first_ms"] = first_ms;
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(pm_bench::pick(5, 1));

// Opening and preparing at once, as the develop view does: decode and preparation overlap.
void BM_DecodeAndPrepare(benchmark::State &state) {
  Setup &s = setup();
  if (!s.gl) return state.SkipWithError("no OpenGL");
  photo();
  for (auto _ : state) {
    auto data = open_photo(s.engine);
    auto frame = std::shared_ptr<corvane::EngineFrame>(s.engine.create_frame(std::shared_ptr(data), 0, "bench"));
    auto chain = s.engine.get_lod_chain(data, 0, token(s.engine));
    auto handle = s.engine.prepare(frame, k_everything, token(s.engine));
    pump_until(s.engine, [&] { return all_ready(chain) && handle->is_ready(); });
    if (handle->failure()) state.SkipWithError("preparation failed");
    state.PauseTiming();
    handle.reset();
    end_photo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DecodeAndPrepare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(pm_bench::pick(5, 1));

// The steps on their own: level 0 packed and uploaded, the maps of level 3 (750 x 500).
corvane::HalideBuffer<uint16_t, 3> level(int w, int h) {
  corvane::HalideBuffer<uint16_t, 3> img(w, h, 3);
  img.allocate_host();
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.data()[x + w * (y + h * c)] = uint16_t((x * 7 + y * 13 + c * 5000) % 65536);
  return img;
}

// As the packing job does it: a new arena block, then the pipeline.
void BM_PackLevel0(benchmark::State &state) {
  setup();
  const auto img = level(6000, 4000);
  for (auto _ : state) {
    auto packed = corvane::MemoryBuffer<uint8_t>::allocate(6000ull * 4000 * 8, 16);
    benchmark::DoNotOptimize(cp::pack_RGBa16(img, packed.data.get()));
  }
}
BENCHMARK(BM_PackLevel0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new texture, then the bytes; and as the upload job makes one for the next photo.
void BM_UploadLevel0(benchmark::State &state) {
  Setup &s = setup();
  if (!s.gl) return state.SkipWithError("no OpenGL");
  auto packed = std::make_shared<corvane::MemoryBuffer<uint8_t>>(
      corvane::MemoryBuffer<uint8_t>::allocate(6000ull * 4000 * 8, 16));
  std::memset(packed->data.get(), 1, packed->byte_size);
  double allocating = 0, uploading = 0, reusing = 0;
  for (auto _ : state) {
    corvane::gpu::Texture texture;
    const auto t0 = Clock::now();
    texture.allocate_2d(6000, 4000, false, bgfx::TextureFormat::RGBA16, 0);
    bgfx::frame();
    const auto t1 = Clock::now();
    texture.upload_2d(packed);
    bgfx::frame();
    allocating += std::chrono::duration<double, std::milli>(t1 - t0).count();
    uploading += std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
    texture.destroy();
    bgfx::frame();
    // The next photo of that size: made with its bytes, on the storage just let go.
    const auto t2 = Clock::now();
    texture.allocate_2d_with(6000, 4000, false, bgfx::TextureFormat::RGBA16, 0, packed);
    bgfx::frame();
    reusing += std::chrono::duration<double, std::milli>(Clock::now() - t2).count();
    texture.destroy();
    bgfx::frame();
  }
  state.counters["allocate_ms"] = allocating / double(state.iterations());
  state.counters["upload_ms"] = uploading / double(state.iterations());
  state.counters["reuse_and_upload_ms"] = reusing / double(state.iterations());
}
BENCHMARK(BM_UploadLevel0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(pm_bench::pick(5, 1));

void BM_BilateralGridLevel3(benchmark::State &state) {
  setup();
  const auto img = level(750, 500);
  for (auto _ : state)
    benchmark::DoNotOptimize(corvane::image_processing::construct_bilateral_grid(img, 0.2f, 0.7f, 0.1f, 1.0f, 0.02f));
}
BENCHMARK(BM_BilateralGridLevel3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HighlightMapLevel3(benchmark::State &state) {
  Setup &s = setup();
  const auto img = level(750, 500);
  for (auto _ : state) {
    s.engine.job_system.cpu_pipeline_jobs.fetch_add(1);
    benchmark::DoNotOptimize(corvane::image_processing::compute_highlight_ratio_map(img, {0.2f, 0.7f, 0.1f, 0}, 1.0f));
    s.engine.job_system.cpu_pipeline_jobs.fetch_sub(1);
  }
}
BENCHMARK(BM_HighlightMapLevel3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
