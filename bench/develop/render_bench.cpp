// Rendering a 6000 x 4000 photo on llvmpipe through EGL: the live canvas (1200 x 800) after a
// slider change, once the photo's uploads and maps are there, and a full-size 16-bit render for
// export beside the decode of the same file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "RawRenderer.h"
#include "platform/gfx/gfx.h"
#include "support/scene_dng.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path &photo() {
  static const pm_bench::SceneDng photo("pm_render_bench_6000x4000", 6000, 4000);
  return photo.path;
}

corvane::EngineResources resources() {
  return {std::filesystem::path(PM_SOURCE_DIR) / "res/corvane/cameras.xml",
          std::filesystem::path(PM_SOURCE_DIR) /
              "res/corvane/phase5_ms_denoise_sfb_ifs7_gfs3_2taps_quadruple_snrbuckets_soebucket.blade"};
}

pm::RawRenderer &renderer() {
  static pm::RawRenderer *r = [] {
    auto *made = new pm::RawRenderer(resources());  // the graphics layer stays up to the end
    if (made->graphics_ok()) (void)made->open(photo());
    return made;
  }();
  return *r;
}

// Why the renderer cannot run, or nothing. Only a machine without OpenGL skips; missing
// shaders or an unreadable file are errors.
const char *not_ready(pm::RawRenderer &r) {
  if (!r.graphics_ok()) return "no OpenGL";
  if (!r.engine->effects_renderer.initialized()) return "the effect shaders are missing";
  if (!r.frame) return "the photo could not be opened";
  return nullptr;
}

// A slider moved between renders: exposure alternates, everything else stays. Each iteration
// is the wait of the user: from the request until the drawn pixels can be read.
void BM_LiveCanvasAfterSliderChange(benchmark::State &state) {
  pm::RawRenderer &r = renderer();
  if (const char *why = not_ready(r)) return state.SkipWithError(why);
  corvane::AdjustmentsModel m;
  // The first render uploads what the canvas needs; its maps may come after it, so the loop
  // starts once every upload and map of the prepared edit is there.
  if (!r.render(m, int32_t(state.range(0)), int32_t(state.range(1)), 8, true))
    return state.SkipWithError("render failed");
  if (!r.pump_until([&] { return r.prepared && r.prepared->is_ready(); }))
    return state.SkipWithError("the maps did not arrive");
  (void)r.read_pixels();
  int i = 0;
  double request = 0, finish = 0;
  for (auto _ : state) {
    m.base_exposure.value = (++i % 2) ? 0.5f : 0.0f;
    const auto start = Clock::now();
    // The render's jobs, the recording of its draw and the frame that submits it (render()
    // returns once that frame has run).
    if (!r.render(m, int32_t(state.range(0)), int32_t(state.range(1)), 8, true))
      return state.SkipWithError("render failed");
    const auto submitted = Clock::now();
    // The driver finishing the draw, and the 8-bit read-back that waits for it.
    if (!r.read_pixels()) return state.SkipWithError("read-back failed");
    const auto end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    request += std::chrono::duration<double, std::milli>(submitted - start).count();
    finish += std::chrono::duration<double, std::milli>(end - submitted).count();
  }
  state.counters["request_ms"] = request / double(state.iterations());
  state.counters["finish_and_read_ms"] = finish / double(state.iterations());
}
BENCHMARK(BM_LiveCanvasAfterSliderChange)->Args({1200, 800})->Unit(benchmark::kMillisecond)->UseManualTime();

// The export: full size, 16 bits, waiting for everything the render needs.
void BM_FullSizeRenderForExport(benchmark::State &state) {
  pm::RawRenderer &r = renderer();
  if (const char *why = not_ready(r)) return state.SkipWithError(why);
  corvane::AdjustmentsModel m;
  int i = 0;
  for (auto _ : state) {
    m.base_exposure.value = (++i % 2) ? 0.5f : 0.0f;
    const auto start = Clock::now();
    if (!r.render(m, 0, 0, 16, false)) return state.SkipWithError("render failed");
    if (!r.read_pixels()) return state.SkipWithError("read-back failed");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_FullSizeRenderForExport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The same file decoded to every level, in a renderer of its own.
void BM_DecodeSameFile(benchmark::State &state) {
  renderer();
  for (auto _ : state) {
    pm::RawRenderer fresh(resources(), bgfx::RendererType::Noop);
    const auto start = Clock::now();
    if (!fresh.open(photo())) return state.SkipWithError("open failed");
    const auto all_ready = [&] {
      for (const corvane::LodRef &l : fresh.levels)
        if (l.state() != corvane::jrs::ResourceState::READY) return false;
      return true;
    };
    while (!all_ready()) std::this_thread::yield();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_DecodeSameFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
