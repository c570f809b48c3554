// Stepping to the next photo in the develop workspace of a real Application: from the step to
// the next photo's first develop image on screen, when the preloader had it ready and when it
// did not (photo_preloader_num_next 0). Synthetic 6000 x 4000 DNGs; PM_BENCH_SMALL=1 uses
// 600 x 400. SDL's dummy video driver, OpenGL through EGL. Goal: the preloaded step within
// 200 ms, and at most a third of the cold one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "corvane/common/lma.h"
#include "corvane/engine.h"
#include "corvane/engine_memory_pools.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugin.h"
#include "pelmora/plugins/develop/Develop.h"
#include "pelmora/plugins/photo/PhotoPreloader.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "support/bench_mode.h"
#include "support/headless_app.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int k_photos = 6;

// Counts the develop images put on screen.
struct ImageCounter : pelmora::Plugin {
  explicit ImageCounter(pelmora::Application *app) : Plugin(app, "bench images") {
    event_mask = pelmora::EVENT_GROUP_DEVELOP;
  }
  void e_develop_image_updated() override { ++images; }
  int images = 0;
};

struct World {
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("pm_bench_step_" + std::to_string(getpid()));
  corvane::EngineMemoryPools pools;
  pelmora::ApplicationInit init;
  std::unique_ptr<pelmora::Application> app;
  pelmora::ui::workspaces::DevelopWorkspace *ws = nullptr;
  pelmora::plugins::ui::Develop *view = nullptr;
  pelmora::plugins::photo::PhotoPreloader *preloader = nullptr;
  ImageCounter *counter = nullptr;
  std::string error;

  World() {
    corvane::memory::lma_init();
    if (!pm_bench::make_home_and_photos(root, k_photos)) {
      error = "cannot write the DNGs";
      return;
    }
    app = pm_bench::start_headless_app(init, pools);
    ws = dynamic_cast<pelmora::ui::workspaces::DevelopWorkspace *>(app->main_window->develop_workspace.get());
    for (const auto &p : app->plugins) {
      if (auto *d = dynamic_cast<pelmora::plugins::ui::Develop *>(p.get())) view = d;
      if (auto *d = dynamic_cast<pelmora::plugins::photo::PhotoPreloader *>(p.get())) preloader = d;
    }
    app->plugins.push_back(std::make_unique<ImageCounter>(app.get()));
    counter = static_cast<ImageCounter *>(app->plugins.back().get());
    app->event_bus->subscribe(counter, pelmora::EVENT_GROUP_DEVELOP);
    app->open_path(root / "photos");
    if (!ws || !view || !preloader || !app->sequence || app->sequence->filtered.size() != k_photos) {
      error = "no develop workspace, view, preloader or sequence";
      return;
    }
    app->main_window->show_develop_workspace();
  }
  ~World() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  template <typename Pred>
  bool run_until(Pred done, double seconds = 120) {
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    while (!done() && Clock::now() < end) {
      if (app->run_pass() == pelmora::Application::PassEnd::QUIT) return false;
      app->render_frame();
      SDL_Event e{};
      e.type = app->user_event_type.load();
      e.user.code = pelmora::Application::k_event_wake_up;
      SDL_PushEvent(&e);
    }
    return done();
  }
  const std::shared_ptr<pelmora::photo::Edit> &edit(int i) { return app->sequence->filtered[size_t(i)]; }
  // Opens photo i and waits until it is on screen and its neighbours are prepared.
  bool open(int i) {
    const int before = counter->images;
    ws->set_edit(edit(i));
    if (!run_until([&] { return counter->images > before && !view->m_rendering; })) return false;
    // The nearest next photo is prepared for rendering once this one is on screen.
    return run_until([&] {
      if (preloader->m_preload_next.empty()) return true;
      const pelmora::EditPrepareHandle &h = preloader->m_preload_next.front();
      return h.pipeline_prepare_handle && h.pipeline_prepare_handle->is_ready_to_render();
    });
  }
  // Milliseconds from the step to the next photo's first image on screen.
  double step() {
    const int before = counter->images;
    const std::shared_ptr<pelmora::photo::Edit> from = view->m_current_edit;
    const Clock::time_point start = Clock::now();
    app->event_bus->e_develop_next_photo();
    if (!run_until([&] { return counter->images > before && view->m_current_edit != from; })) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
};

// Made at the first benchmark and ended in main: the Application must go before the engine's
// static tables do.
std::unique_ptr<World> g_world;
World &world() {
  if (!g_world) g_world = std::make_unique<World>();
  return *g_world;
}

void run(benchmark::State &state, int num_next, int first) {
  World &w = world();
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  w.preloader->m_num_next.set(num_next);
  int at = first;
  for (auto _ : state) {
    if (!w.open(at)) return state.SkipWithError("the photo did not open");
    const double ms = w.step();
    if (ms < 0) return state.SkipWithError("the step showed nothing");
    state.SetIterationTime(ms / 1000.0);
    at += 2;
  }
}

// Photos 0 → 1 and 2 → 3 with the next photo preloaded; 4 → 5 without (never opened before).
void BM_StepToPreloadedNext(benchmark::State &state) { run(state, 2, 0); }
void BM_StepToColdNext(benchmark::State &state) { run(state, 0, 4); }
BENCHMARK(BM_StepToPreloadedNext)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_StepToColdNext)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  g_world.reset();
  benchmark::Shutdown();
  return 0;
}
