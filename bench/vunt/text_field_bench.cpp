// Editing a long text in a text field: one character typed into the middle of a text of n
// characters, then the frame that shows it (the position table, the layout, the recording of
// the field), for n up to 100 000 (goal: within one frame, 16.7 ms), and a paste of 220 000
// characters into an empty field with its frame. Times are CPU time of the thread (the machine
// is shared). For comparison: the positions taken the old way, one measure per prefix, on the
// smaller texts, and the 100 000-character edit drawn whole on llvmpipe through headless EGL
// (tessellation, upload and the GPU's drawing), in wall time.
// PM_BENCH_SMALL=1: texts of at most 10 000 characters and one iteration.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/vg/vg.h"
#include "support/offscreen_gl.h"
#include "vunt/Container.h"
#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"
#include "vunt/ModernTheme.h"
#include "vunt/TextField.h"
#include "vunt/Utf8.h"

namespace {

bool small() {
  const char *s = std::getenv("PM_BENCH_SMALL");
  return s && std::string(s) == "1";
}

double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Words of several lengths with accented letters and a three-byte sign among them.
std::string mixed_text(size_t chars) {
  static const char *words[] = {"Warm ", "\xC3\xA9vening ", "light ", "\xE2\x82\xAC" "5 ", "over ", "the ", "bay, "};
  std::string s;
  size_t n = 0;
  for (size_t i = 0; n < chars; ++i) {
    const std::string w = words[i % 7];
    s += w;
    n += w.size() - (w[0] == '\xC3' ? 1 : w[0] == '\xE2' ? 2 : 0);
  }
  return s;
}

struct Session {
  vg::Context *vg = nullptr;
  std::unique_ptr<vunt::DrawContext> ctx;
  std::unique_ptr<vunt::Gui> gui;
  vunt::TextField *field = nullptr;
  gfx::FrameBufferHandle fb;
  bool gpu = false, ok = false;
  const vunt::vec2 size{800, 200};

  explicit Session(bool on_gpu = false) : gpu(on_gpu) {
    vg::ContextConfig config;
    config.backend = vg::Backend::Recording;
    if (gpu) {
      if (!pm_bench::start_offscreen_gl(uint16_t(size.x), uint16_t(size.y), fb)) return;
      config.backend = vg::Backend::Gpu;
      config.shader_dir = std::string(PM_SOURCE_DIR) + "/res/pelmora/shaders/glsl";
    }
    vg = vg::createContext(config);
    if (!vg) return;
    const vg::FontHandle ui = vg::createFont(vg, "default", std::string(PM_SOURCE_DIR) + "/res/pelmora/font/FiraSans-Regular.ttf");
    if (!vg::isValid(ui)) return;
    ctx = std::make_unique<vunt::DrawContext>(vg);
    ctx->ui_font = ctx->mono_font = ui;
    gui = std::make_unique<vunt::Gui>(nullptr);
    gui->settings.auto_root_size = false;
    gui->set_theme(std::make_unique<vunt::ModernTheme>());
    gui->root = std::make_unique<vunt::Container>();
    gui->root->gui = gui.get();
    auto *root = static_cast<vunt::Container *>(gui->root.get());
    // A field of a fixed width, as a form gives it; its text is far longer.
    field = root->emplace<vunt::TextField>();
    field->max_size_request.x = field->min_size_request.x = 400;
    gui->set_root_size(size);
    field->focus();
    frame();
    ok = true;
  }
  ~Session() {
    gui.reset();
    ctx.reset();
    if (vg) vg::destroyContext(vg);
    if (gpu && gfx::getCaps()) gfx::shutdown();
  }
  void set(std::string text) {
    field->set_text(std::move(text));
    field->cursor = int32_t(vunt::utf8::cut_at_boundary(field->text, field->text.size() / 2));
    frame();
  }
  // One character typed at the caret, through the Gui's event road.
  void type() {
    SDL_Event e{};
    e.type = SDL_EVENT_TEXT_INPUT;
    e.text.text[0] = 'x';
    gui->handle_event(e);
  }
  void frame() {
    ctx->begin_frame();
    gui->draw(*ctx);  // lays out first when a layout is pending
    if (!gpu) return;
    gfx::setViewRect(0, 0, 0, uint16_t(size.x), uint16_t(size.y));
    gfx::setViewClear(0, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH | gfx::CLEAR_STENCIL, 0x303030ff, 1.0f, 0);
    gfx::touch(0);
    gui->end_frame(*ctx, 0);
    gfx::frame();
  }
};

#define NEED_SESSION(s, ...)                                                \
  Session s{__VA_ARGS__};                                                   \
  if (!s.ok) {                                                              \
    state.SkipWithError("fonts or graphics missing: run scripts/setup.sh"); \
    return;                                                                 \
  }

void BM_TypeIntoALongText(benchmark::State &state) {
  NEED_SESSION(s);
  s.set(mixed_text(size_t(state.range(0))));
  for (auto _ : state) {
    const double t = thread_seconds();
    s.type();
    s.gui->request_relayout();  // the field's width follows its text
    s.frame();
    state.SetIterationTime(thread_seconds() - t);
  }
  state.counters["bytes"] = double(s.field->text.size());
}

void BM_PasteALongText(benchmark::State &state) {
  NEED_SESSION(s);
  const std::string clip = mixed_text(size_t(state.range(0)));
  for (auto _ : state) {
    s.set(std::string());
    const double t = thread_seconds();
    s.field->cursor += s.field->insert_at(s.field->cursor, clip);  // what Ctrl+V does
    s.gui->request_relayout();
    s.frame();
    state.SetIterationTime(thread_seconds() - t);
  }
}

// The positions as they were taken before: the width of every prefix, measured alone.
void BM_PositionsPrefixByPrefix(benchmark::State &state) {
  NEED_SESSION(s);
  const std::string text = mixed_text(size_t(state.range(0)));
  vg::TextConfig cfg;
  cfg.font = s.ctx->ui_font;
  cfg.size = 16;
  std::vector<float> positions;
  for (auto _ : state) {
    const double t = thread_seconds();
    positions.assign(1, 0.0f);
    for (size_t i = 0; i < text.size();) {
      const size_t next = vunt::utf8::next_boundary(text, i);
      positions.insert(positions.end(), next - i, vg::measureText(s.vg, cfg, 0, 0, text.data(), text.data() + next));
      i = next;
    }
    state.SetIterationTime(thread_seconds() - t);
  }
}

void BM_TypeIntoALongTextWholeFrameOnLlvmpipe(benchmark::State &state) {
  NEED_SESSION(s, true);
  s.set(mixed_text(size_t(state.range(0))));
  for (auto _ : state) {
    s.type();
    s.gui->request_relayout();
    s.frame();
  }
  state.counters["glyphs"] = vg::getFrameStats(s.vg).glyphs;
}

const int kIterations = small() ? 1 : 30;
const int64_t kLong = small() ? 10000 : 100000;

BENCHMARK(BM_TypeIntoALongText)
    ->Apply([](benchmark::internal::Benchmark *b) {
      for (int64_t n = 1000; n <= kLong; n *= 10) b->Arg(n);
    })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kIterations);
BENCHMARK(BM_PasteALongText)
    ->Arg(small() ? 22000 : 220000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(small() ? 1 : 10);
BENCHMARK(BM_PositionsPrefixByPrefix)
    ->Arg(1000)
    ->Arg(small() ? 2000 : 8000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(small() ? 1 : 3);
BENCHMARK(BM_TypeIntoALongTextWholeFrameOnLlvmpipe)
    ->Arg(kLong)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(small() ? 1 : 20);

}  // namespace
