// Rendering a 6000 x 4000 photo on llvmpipe through EGL: the live canvas (1200 x 800) after a
// slider change, with the photo's uploads and maps already there, and a full-size 16-bit render
// for export beside the decode of the same file.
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

// One render until the draw has run on the GPU: recorded, the frame executed, one texel read.
bool render_and_finish(pm::RawRenderer &r, const corvane::AdjustmentsModel &m, int32_t w, int32_t h, int32_t bits,
                       bool realtime) {
  if (!r.render(m, w, h, bits, realtime)) return false;
  bgfx::frame();  // runs the recorded views
  r.engine->reset_view_ids();
  return true;
}

// A slider moved between renders: exposure alternates, everything else stays.
void BM_LiveCanvasAfterSliderChange(benchmark::State &state) {
  pm::RawRenderer &r = renderer();
  if (const char *why = not_ready(r)) return state.SkipWithError(why);
  corvane::AdjustmentsModel m;
  // The first render uploads what the canvas needs; the loop measures the ones after it.
  if (!render_and_finish(r, m, int32_t(state.range(0)), int32_t(state.range(1)), 8, true))
    return state.SkipWithError("render failed");
  (void)r.read_pixels();
  int i = 0;
  double record = 0, draw = 0, read = 0;
  for (auto _ : state) {
    m.base_exposure.value = (++i % 2) ? 0.5f : 0.0f;
    const auto start = Clock::now();
    if (!r.render(m, int32_t(state.range(0)), int32_t(state.range(1)), 8, true))
      return state.SkipWithError("render failed");
    const auto recorded = Clock::now();
    bgfx::frame();  // runs the recorded views
    r.engine->reset_view_ids();
    const auto drawn = Clock::now();
    // Reading back waits for the driver to finish the draw.
    if (!r.read_pixels()) return state.SkipWithError("read-back failed");
    const auto end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    record += std::chrono::duration<double, std::milli>(recorded - start).count();
    draw += std::chrono::duration<double, std::milli>(drawn - recorded).count();
    read += std::chrono::duration<double, std::milli>(end - drawn).count();
  }
  state.counters["record_ms"] = record / double(state.iterations());
  state.counters["frame_ms"] = draw / double(state.iterations());
  state.counters["finish_and_read_ms"] = read / double(state.iterations());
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
    if (!render_and_finish(r, m, 0, 0, 16, false)) return state.SkipWithError("render failed");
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
