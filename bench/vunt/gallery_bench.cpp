// Laying out and drawing the widget gallery (every widget) at 1200 x 800 in both themes, into
// recorded command lists: the layout passes, the recording of a frame, both together (goal:
// at most 3 ms), and an idle frame with nothing changed, which must draw nothing. Times are
// CPU time of the thread (the machine is shared). For comparison, a whole frame drawn on
// llvmpipe through headless EGL (tessellation, upload and the GPU's drawing), in wall time.
// PM_BENCH_SMALL=1: a 600 x 400 window and few iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "gallery.h"
#include "platform/gfx/gfx.h"
#include "platform/vg/command.h"
#include "platform/vg/vg.h"
#include "support/offscreen_gl.h"
#include "vunt/DrawContext.h"
#include "vunt/Fonts.h"
#include "vunt/Gui.h"

namespace {

// Each benchmark builds a Session for one theme, which sets up the vector context, fonts, Gui and
// gallery page and draws until the opening animations are over. The timed loop then calls the
// Gui's layout, the Session's frame(), or both. The recording cases pass differences of
// thread_seconds() to the library as manual times, so building the Session is never part of a
// result. The whole-frame case runs the same frame() on the Gpu backend, where it goes on to
// submit the frame, and leaves the timing to the library.
bool small() {
  const char *s = std::getenv("PM_BENCH_SMALL");
  return s && std::string(s) == "1";
}

// Only the difference of two readings means anything: 2 s and 500,000,000 ns read as 2.5. Sleeping
// does not advance this clock.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Session {
  vg::Context *vg = nullptr;
  std::unique_ptr<vunt::DrawContext> ctx;
  std::unique_ptr<vunt::Gui> gui;
  std::shared_ptr<gallery::Gallery> page;
  bool ok = false;

  gfx::FrameBufferHandle fb;
  bool gpu = false;

  // An early return leaves ok false but the object complete, so the destructor still runs and must
  // cope with whatever was not yet made.
  explicit Session(const std::string &theme, bool on_gpu = false) : gpu(on_gpu) {
    const vunt::vec2 size = small() ? vunt::vec2{600, 400} : vunt::vec2{1200, 800};
    vg::ContextConfig config;
    config.backend = vg::Backend::Recording;
    if (gpu) {
      // The graphics layer is started before the context that draws through it.
      if (!pm_bench::start_offscreen_gl(uint16_t(size.x), uint16_t(size.y), fb)) return;
      config.backend = vg::Backend::Gpu;
      config.shader_dir = std::string(PM_SOURCE_DIR) + "/res/pelmora/shaders/glsl";
    }
    vg = vg::createContext(config);
    if (!vg) return;
    const vunt::Fonts fonts = vunt::load_fonts(vg, std::string(PM_SOURCE_DIR) + "/res/pelmora/font/");
    if (!vg::isValid(fonts.ui) || !vg::isValid(fonts.icons) || !vg::isValid(fonts.mono)) return;
    ctx = std::make_unique<vunt::DrawContext>(vg);
    ctx->ui_font = fonts.ui;
    ctx->mono_font = fonts.mono;
    gui = std::make_unique<vunt::Gui>(nullptr);
    // The page gets its size from set_root_size below.
    gui->settings.auto_root_size = false;
    gui->set_theme(gallery::make_theme(theme, "dark"));
    gallery::Options options;
    options.theme = theme;
    page = gallery::build(*gui, options);
    gui->set_root_size(size);
    // Let the opening animations (the file browser's) run out, then settle.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    // The wait goes by the clock, not by a number of frames; with a 10 ms sleep in each pass it
    // draws at most about 40.
    while (std::chrono::steady_clock::now() < until) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop's last frame may have started just before the deadline; this one is drawn after it,
    // so BM_IdleFrame starts from a settled page.
    frame();
    ok = true;
  }
  // Taken down in the reverse order of building: the page and Gui first, then the DrawContext made
  // from vg, then vg itself, and the graphics layer last.
  ~Session() {
    page.reset();
    gui.reset();
    ctx.reset();
    if (vg) vg::destroyContext(vg);
    if (gpu && gfx::getCaps()) gfx::shutdown();
  }
  // A recording session stops after draw, leaving the command lists for commands() to count.
  void frame() {
    ctx->begin_frame();
    gui->draw(*ctx);  // lays out first when a layout is pending
    if (!gpu) return;
    gfx::setViewRect(0, 0, 0, uint16_t(gui->root->size.x), uint16_t(gui->root->size.y));
    gfx::setViewClear(0, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH | gfx::CLEAR_STENCIL, 0x303030ff, 1.0f, 0);
    gfx::touch(0);
    gui->end_frame(*ctx, 0);
    gfx::frame();
  }
  // Sums the lists of every layer as the last frame left them: lists of 30, 20 and 5 commands give
  // 55.
  size_t commands() const {
    size_t n = 0;
    for (const vunt::DrawContext::LayerRecord &l : ctx->layers)
      for (vg::CommandListHandle h : l.lists) n += vg::getCommands(vg, h)->size();
    return n;
  }
};

// Declares the Session in the calling benchmark and returns from that benchmark on failure, so it
// needs a parameter named state and must stand before the loop.
#define NEED_SESSION(s, ...)                                                \
  Session s(__VA_ARGS__);                                                   \
  if (!s.ok) {                                                              \
    state.SkipWithError("fonts or graphics missing: run scripts/setup.sh"); \
    return;                                                                 \
  }

void BM_Layout(benchmark::State &state, const std::string &theme) {
  NEED_SESSION(s, theme);
  for (auto _ : state) {
    const double t = thread_seconds();
    // Asked for in each iteration, so that every pass has a layout to do.
    s.gui->request_relayout();
    s.gui->layout(*s.ctx);
    state.SetIterationTime(thread_seconds() - t);
  }
}

// No relayout is requested here, so the time is that of drawing a page already laid out.
void BM_Record(benchmark::State &state, const std::string &theme) {
  NEED_SESSION(s, theme);
  for (auto _ : state) {
    const double t = thread_seconds();
    s.frame();
    state.SetIterationTime(thread_seconds() - t);
  }
  state.counters["commands"] = double(s.commands());
}

void BM_LayoutAndRecord(benchmark::State &state, const std::string &theme) {
  NEED_SESSION(s, theme);
  for (auto _ : state) {
    const double t = thread_seconds();
    // The pending layout is done inside frame(), so one time covers both steps.
    s.gui->request_relayout();
    s.frame();
    state.SetIterationTime(thread_seconds() - t);
  }
  state.counters["commands"] = double(s.commands());
}

// The frame loop's test before a frame: an idle UI asks for none, so nothing is drawn.
void BM_IdleFrame(benchmark::State &state, const std::string &theme) {
  NEED_SESSION(s, theme);
  int64_t drawn = 0;
  for (auto _ : state) {
    const double t = thread_seconds();
    const vunt::Gui &g = *s.gui;
    // With no redraw pending, a last draw at 5.0 and animations ending at 4.8 ask for nothing; an
    // end at 5.2 would still ask for a frame.
    if (g.redraw_pending || g.last_draw_time < g.animate_until) {
      s.frame();
      ++drawn;
    }
    state.SetIterationTime(thread_seconds() - t);
  }
  // A total over all iterations, not a mean; a single frame makes the case an error.
  state.counters["frames_drawn"] = double(drawn);
  if (drawn != 0) state.SkipWithError("an idle gallery asked for frames");
}

// llvmpipe rasterizes on threads of its own, which this thread's CPU clock would miss.
void BM_WholeFrameOnLlvmpipe(benchmark::State &state, const std::string &theme) {
  NEED_SESSION(s, theme, true);
  for (auto _ : state) {
    s.gui->request_relayout();
    s.frame();
  }
  const vg::FrameStats fs = vg::getFrameStats(s.vg);
  state.counters["draws"] = fs.draws;
  state.counters["vertices"] = fs.vertices;
}

// Defined above the registrations because they read it during static initialisation, which runs in
// order within a file.
const int kIterations = small() ? 1 : 200;

BENCHMARK_CAPTURE(BM_Layout, modern, "modern")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kIterations);
BENCHMARK_CAPTURE(BM_Layout, blender, "blender")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kIterations);
BENCHMARK_CAPTURE(BM_Record, modern, "modern")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kIterations);
BENCHMARK_CAPTURE(BM_Record, blender, "blender")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kIterations);
BENCHMARK_CAPTURE(BM_LayoutAndRecord, modern, "modern")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kIterations);
BENCHMARK_CAPTURE(BM_LayoutAndRecord, blender, "blender")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kIterations);
BENCHMARK_CAPTURE(BM_IdleFrame, modern, "modern")->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(kIterations);
BENCHMARK_CAPTURE(BM_WholeFrameOnLlvmpipe, modern, "modern")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(small() ? 1 : 30);

}  // namespace
