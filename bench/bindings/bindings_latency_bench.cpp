// From a key event to the first frame that shows its result, in the develop workspace of a
// real Application on a photo already prepared: Escape (before/after, with and without the
// fade) and z (the loupe), pressed and let go. The loop runs as the program's does (passes
// until the frame is due, then the frame), the key pushed into SDL's queue. Also the time
// until the fade or the zoom has settled. A synthetic 6000 x 4000 DNG (600 x 400 with
// PM_BENCH_SMALL=1); SDL's dummy video driver, OpenGL through EGL. Goal: the first frame
// within two frames (33 ms at 60 Hz). image_ms tells the bindings' and the render's recording
// apart from the GPU work that the frame then submits.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "pelmora/plugins/bindings/BeforeAfterToggler.h"
#include "pelmora/plugins/bindings/ZoomBindings.h"
#include "pelmora/plugins/develop/Develop.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "support/bench_mode.h"
#include "support/fake_window_system.h"
#include "support/headless_app.h"

namespace {

using Clock = std::chrono::steady_clock;
using pelmora::Application;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Counts the develop images given to the canvas (their GPU work is recorded, not yet done).
struct ImageCounter : pelmora::Plugin {
  explicit ImageCounter(Application *app) : Plugin(app, "bench images") { event_mask = pelmora::EVENT_GROUP_DEVELOP; }
  void e_develop_image_updated() override {
    if (images++ == counted) first_at = Clock::now();
  }
  int images = 0;
  int counted = 0;  // the first image after this count sets `first_at`
  Clock::time_point first_at;
};

struct Latency {
  double image = -1;    // ms to the first new image handed to the canvas
  double first = -1;    // ms to the end of the frame that shows it (its GPU work submitted)
  double settled = -1;  // ms to the frame after which nothing moves any more
};

struct World {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("pm_bench_bindings_" + std::to_string(getpid()));
  corvane::EngineMemoryPools pools;
  pelmora::ApplicationInit init;
  std::unique_ptr<Application> app;
  pelmora::ui::workspaces::DevelopWorkspace *ws = nullptr;
  pelmora::plugins::ui::Develop *view = nullptr;
  pelmora::plugins::bindings::BeforeAfterToggler *toggler = nullptr;
  pelmora::plugins::bindings::ZoomBindings *zoom = nullptr;
  ImageCounter *counter = nullptr;
  test_support::FakeWindowSystem keyboard;  // what the fade polls for Escape
  std::string error;

  World() {
    corvane::memory::lma_init();
    if (!pm_bench::make_home_and_photos(root, 1)) {
      error = "cannot write the DNG";
      return;
    }
    app = pm_bench::start_headless_app(init, pools);
    if (bgfx::getRendererType() == bgfx::RendererType::Noop) {
      error = "no OpenGL";
      return;
    }
    ws = dynamic_cast<pelmora::ui::workspaces::DevelopWorkspace *>(app->main_window->develop_workspace.get());
    for (const auto &p : app->plugins) {
      if (auto *d = dynamic_cast<pelmora::plugins::ui::Develop *>(p.get())) view = d;
      if (auto *t = dynamic_cast<pelmora::plugins::bindings::BeforeAfterToggler *>(p.get())) toggler = t;
      if (auto *z = dynamic_cast<pelmora::plugins::bindings::ZoomBindings *>(p.get())) zoom = z;
    }
    app->plugins.push_back(std::make_unique<ImageCounter>(app.get()));
    counter = static_cast<ImageCounter *>(app->plugins.back().get());
    app->event_bus->subscribe(counter, pelmora::EVENT_GROUP_DEVELOP);
    app->open_path(root / "photos");
    if (!ws || !view || !toggler || !zoom || !app->sequence || app->sequence->filtered.size() != 1) {
      error = "no develop workspace, view, bindings or sequence";
      return;
    }
    toggler->m_keyboard = &keyboard;
    app->main_window->show_develop_workspace();
    ws->set_edit(app->sequence->filtered[0]);
    const int before = counter->images;
    if (!run_until([&] { return counter->images > before && idle(); }, 300)) {
      error = "the photo did not show";
      return;
    }
    // The pointer over the canvas, right of and above its centre.
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    vunt::Event e;
    e.sdl = &motion;
    e.local = {ws->m_canvas->size.x * 0.7f, ws->m_canvas->size.y * 0.3f};
    ws->m_canvas->handle_event(e);
  }
  ~World() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  bool idle() {
    return !view->m_rendering && !view->m_dirty && app->animating_plugins == 0 && !app->needs_redraw();
  }
  // One frame as the program's loop makes it: passes until it is due, then the frame.
  bool frame() {
    Application::PassEnd end = Application::PassEnd::NOT_DUE;
    while (end == Application::PassEnd::NOT_DUE) end = app->run_pass();
    if (end == Application::PassEnd::QUIT) return false;
    app->render_frame();
    return true;
  }
  bool run_until(const std::function<bool()> &done, double seconds = 30) {
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    while (!done() && Clock::now() < end) {
      if (!frame()) return false;
      // The loop sleeps while nothing is due; a finished job wakes it.
      SDL_Event e{};
      e.type = app->user_event_type.load();
      e.user.code = Application::k_event_wake_up;
      SDL_PushEvent(&e);
    }
    return done();
  }
  // Pushes the key and times the frames until the first new image and until all is still.
  Latency press(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.key = key;
    e.key.scancode = SDL_GetScancodeFromKey(key);
    e.key.down = down;
    Latency l;
    const int before = counter->images;
    counter->counted = before;
    const Clock::time_point start = Clock::now();
    SDL_PushEvent(&e);
    if (!run_until([&] { return counter->images > before; })) return l;
    l.first = ms_since(start);
    l.image = std::chrono::duration<double, std::milli>(counter->first_at - start).count();
    if (!run_until([&] { return idle(); })) return l;
    l.settled = ms_since(start);
    return l;
  }
};

// Made at the first benchmark and ended in main: the Application must go before the engine's
// static tables do.
std::unique_ptr<World> g_world;
World &world() {
  if (!g_world) g_world = std::make_unique<World>();
  return *g_world;
}

// Down and up per iteration: the manual time is the first frame's, both ways averaged.
void run(benchmark::State &state, SDL_Keycode key, const std::function<void(World &, bool)> &hold) {
  World &w = world();
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  double image = 0, first = 0, settled = 0, worst = 0;
  int n = 0;
  for (auto _ : state) {
    for (const bool down : {true, false}) {
      if (hold) hold(w, down);
      const Latency l = w.press(key, down);
      if (l.first < 0 || l.settled < 0) return state.SkipWithError("the key showed nothing");
      image += l.image;
      first += l.first;
      settled += l.settled;
      worst = std::max(worst, l.first);
      ++n;
    }
    state.SetIterationTime(first / n / 1000.0);
  }
  state.counters["image_ms"] = image / n;
  state.counters["first_frame_ms"] = first / n;
  state.counters["worst_first_frame_ms"] = worst;
  state.counters["settled_ms"] = settled / n;
}

void BM_BeforeAfterFade(benchmark::State &state) {
  world().toggler->m_enable_animation.set(true);
  run(state, SDLK_ESCAPE, [](World &w, bool down) { w.keyboard.keys[SDL_SCANCODE_ESCAPE] = down; });
}
void BM_BeforeAfterAtOnce(benchmark::State &state) {
  world().toggler->m_enable_animation.set(false);
  run(state, SDLK_ESCAPE, nullptr);
  world().toggler->m_enable_animation.set(true);
}
void BM_ZoomHold(benchmark::State &state) { run(state, SDLK_z, nullptr); }

BENCHMARK(BM_BeforeAfterFade)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_BeforeAfterAtOnce)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ZoomHold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  g_world.reset();
  benchmark::Shutdown();
  return 0;
}
