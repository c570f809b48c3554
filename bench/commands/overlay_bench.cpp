// The debug overlay's cost per UI frame in the real Application (SDL's dummy driver, OpenGL
// through EGL on llvmpipe): frames with the overlay shown minus frames without, alternated in
// rounds so that a busy machine weighs on both alike; once with the short overlay (debug bits
// and view stats) and once with its resources section. Goal: at most 2 ms per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "pelmora/application.h"
#include "pelmora/plugins/commands/DebugCommands.h"
#include "support/headless_app.h"
#include "support/scratch_home.h"

namespace {

using Clock = std::chrono::steady_clock;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_DebugOverlayCostPerFrame(benchmark::State &state) {
  const bool resources = state.range(0) != 0;
  pm_bench::ScratchHome scratch("pm_overlay_bench");
  corvane::EngineMemoryPools pools;
  pelmora::ApplicationInit init;
  std::unique_ptr<pelmora::Application> app = pm_bench::start_headless_app(init, pools);
  pelmora::plugins::commands::DebugCommands *debug = nullptr;
  for (const std::unique_ptr<pelmora::Plugin> &p : app->plugins)
    if (auto *d = dynamic_cast<pelmora::plugins::commands::DebugCommands *>(p.get())) debug = d;
  if (!debug) {
    state.SkipWithError("no DebugCommands plugin");
    return;
  }
  // Wall time of a frame, and the main thread's own processor time of it (which a busy
  // machine disturbs less, but which leaves out llvmpipe's rasterizing threads).
  double cpu = 0;
  auto frame_ms = [&] {
    app->request_redraw();
    const double c0 = thread_cpu_ms();
    const Clock::time_point t0 = Clock::now();
    app->render_frame();
    cpu = thread_cpu_ms() - c0;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  auto show = [&](bool on) {
    pelmora::plugins::commands::app_debug_bits() = on ? 1u : 0u;
    debug->render_resources = on && resources;
  };
  for (int i = 0; i < 30; ++i) frame_ms();  // fonts, glyph atlas, pipelines
  // Mean per round of frames, so that work the GPU finishes a frame later is counted too.
  constexpr int k_rounds = 60, k_frames = 10;
  std::vector<double> off, on, diff, cpu_diff;
  for (auto _ : state) {
    for (int r = 0; r < k_rounds; ++r) {
      double sum[2] = {0, 0}, cpu_sum[2] = {0, 0};
      for (int shown = 0; shown < 2; ++shown) {
        show(shown != 0);
        frame_ms();  // the switch itself
        for (int f = 0; f < k_frames; ++f) {
          sum[shown] += frame_ms();
          cpu_sum[shown] += cpu;
        }
      }
      off.push_back(sum[0] / k_frames);
      on.push_back(sum[1] / k_frames);
      diff.push_back((sum[1] - sum[0]) / k_frames);
      cpu_diff.push_back((cpu_sum[1] - cpu_sum[0]) / k_frames);
    }
  }
  show(false);
  state.counters["frame_without_ms"] = median(off);
  state.counters["frame_with_ms"] = median(on);
  state.counters["overlay_ms"] = median(diff);
  state.counters["overlay_cpu_ms"] = median(cpu_diff);
}
BENCHMARK(BM_DebugOverlayCostPerFrame)->ArgName("resources")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
