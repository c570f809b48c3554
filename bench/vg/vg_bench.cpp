// A frame of the vector layer at 1200 x 800 on llvmpipe (headless EGL): 2,000 mixed
// primitives and 5,000 glyphs. Recording and tessellation (with the upload of the frame's
// geometry; every frame differs from the last in one colour, so nothing is kept) are timed in
// CPU time of the thread, the GPU's drawing (the graphics layer's frame until the driver
// finished) in wall time; an empty frame gives the floor, and the last cases time the whole
// frame in wall time: recorded again alike (its geometry kept from the frame before) and
// changed.
// PM_BENCH_SMALL=1: a 300 x 200 frame of 200 primitives and 500 glyphs.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/gfx/gfx.h"
#include "platform/vg/vg.h"

namespace {

struct Scene {
  uint16_t width = 1200, height = 800;
  int primitives = 2000, glyphs = 5000;
};

Scene scene() {
  Scene s;
  if (const char *small = std::getenv("PM_BENCH_SMALL"); small && std::string(small) == "1")
    s = {300, 200, 200, 500};
  return s;
}

// CPU time of this thread: the machine is shared, so waiting for a core is not counted.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Session {
  bool ok = false;
  Scene sc = scene();
  vg::Context *ctx = nullptr;
  vg::CommandListHandle list;
  vg::FontHandle font;
  gfx::TextureHandle color, depth;
  gfx::FrameBufferHandle fb;
  Session() {
    gfx::Init init;
    init.type = gfx::RendererType::OpenGL;
    init.resolution.width = sc.width;
    init.resolution.height = sc.height;
    if (!gfx::init(init)) return;
    vg::ContextConfig config;
    config.shader_dir = std::string(PM_SOURCE_DIR) + "/res/pelmora/shaders/glsl";
    ctx = vg::createContext(config);
    if (!ctx) return;
    font = vg::createFont(ctx, "default", std::string(PM_SOURCE_DIR) + "/res/pelmora/font/FiraSans-Regular.ttf");
    list = vg::createCommandList(ctx);
    const uint64_t flags = gfx::TEXTURE_RT | gfx::SAMPLER_POINT;
    color = gfx::createTexture2D(sc.width, sc.height, false, 1, gfx::TextureFormat::RGBA8, flags);
    depth = gfx::createTexture2D(sc.width, sc.height, false, 1, gfx::TextureFormat::D24S8, flags);
    gfx::TextureHandle both[] = {color, depth};
    fb = gfx::createFrameBuffer(2, both);
    ok = vg::isValid(font) && gfx::isValid(fb);
  }
  ~Session() {
    if (ctx) vg::destroyContext(ctx);
    if (gfx::getCaps()) gfx::shutdown();
  }

  // UI-like content: panels, buttons, rings, strokes, a few concave marks and gradients, and
  // lines of text of about ten glyphs.
  // `variant` changes the colour of the first primitive: frames of two variants differ.
  void record(int variant = 0) {
    vg::resetCommandList(ctx, list);
    const int n = sc.primitives;
    for (int i = 0; i < n; ++i) {
      const float x = float((i * 37) % (sc.width - 60)), y = float((i * 53) % (sc.height - 40));
      const vg::Color c = vg::color_rgba(uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 29), i == 0 ? uint8_t(230 - variant) : 230);
      vg::clBeginPath(ctx, list);
      switch (i % 8) {
        case 0: vg::clRect(ctx, list, x, y, 50, 24); vg::clFillPath(ctx, list, c, vg::FillFlags::ConvexAA); break;
        case 1:
        case 2: vg::clRoundedRect(ctx, list, x, y, 56, 22, 4); vg::clFillPath(ctx, list, c, vg::FillFlags::ConvexAA); break;
        case 3: vg::clCircle(ctx, list, x + 10, y + 10, 8); vg::clFillPath(ctx, list, c, vg::FillFlags::ConvexAA); break;
        case 4:
          vg::clRoundedRect(ctx, list, x, y, 56, 22, 4);
          vg::clStrokePath(ctx, list, c, 1.0f, vg::StrokeFlags::ButtMiterAA);
          break;
        case 5:
          vg::clMoveTo(ctx, list, x, y + 20);
          for (int k = 1; k <= 8; ++k) vg::clLineTo(ctx, list, x + 6.0f * k, y + 20 - 15 * std::sin(k * 0.8f));
          vg::clStrokePath(ctx, list, c, 2.0f, vg::StrokeFlags::ButtRoundAA);
          break;
        case 6:
          if (i % 64 == 6) {  // a concave mark now and then
            vg::clMoveTo(ctx, list, x, y);
            vg::clLineTo(ctx, list, x + 20, y + 8);
            vg::clLineTo(ctx, list, x + 40, y);
            vg::clLineTo(ctx, list, x + 20, y + 30);
            vg::clClosePath(ctx, list);
            vg::clFillPath(ctx, list, c, vg::FillFlags::ConcaveNonZeroAA);
          } else {
            vg::clArc(ctx, list, x + 12, y + 12, 10, -1.57f, 2.0f, vg::Winding::CW);
            vg::clStrokePath(ctx, list, c, 3.0f, vg::StrokeFlags::ButtMiterAA);
          }
          break;
        case 7:
          if (i % 32 == 7) {
            vg::GradientHandle g = vg::clCreateLinearGradient(ctx, list, x, y, x, y + 24, c, 0xFF202020u);
            vg::clRect(ctx, list, x, y, 60, 24);
            vg::clFillPath(ctx, list, g, vg::FillFlags::ConvexAA);
          } else {
            vg::clRect(ctx, list, x, y, 60, 1);
            vg::clFillPath(ctx, list, c, vg::FillFlags::Convex);
          }
          break;
      }
    }
    static const char *const words[] = {"Exposure +0.35", "Highlights", "White bal.", "Temperature", "Shadows -12"};
    vg::TextConfig cfg;
    cfg.font = font;
    cfg.size = 13;
    cfg.color = 0xFFE0E0E0u;
    int glyphs = 0;
    for (int i = 0; glyphs < sc.glyphs; ++i) {
      const char *w = words[i % 5];
      const float x = float((i * 97) % (sc.width - 100)), y = float(14 + (i * 17) % (sc.height - 20));
      vg::clText(ctx, list, cfg, x, y, w);
      for (const char *p = w; *p; ++p) glyphs += *p != ' ';
    }
  }
  void tessellate() {
    gfx::setViewFrameBuffer(0, fb);
    gfx::setViewClear(0, gfx::CLEAR_COLOR | gfx::CLEAR_STENCIL, 0x202020ff, 1.0f, 0);
    gfx::touch(0);
    vg::begin(ctx, 0, sc.width, sc.height, 1.0f);
    const double t0 = thread_seconds();
    vg::submitCommandList(ctx, list);  // paths flattened and tessellated
    const double t1 = thread_seconds();
    vg::end(ctx);  // geometry and glyphs uploaded, draws submitted
    const double t2 = thread_seconds();
    paths_seconds += t1 - t0;
    upload_seconds += t2 - t1;
    vg::frame(ctx);
  }
  double paths_seconds = 0, upload_seconds = 0;
  void gpu() {
    gfx::frame();
    glFinish();
  }
};

Session &session() {
  static Session s;
  return s;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}



#define NEED_SESSION(s)                                                      \
  Session &s = session();                                                    \
  if (!s.ok) {                                                               \
    state.SkipWithError("no OpenGL 4.5 through EGL, or fonts missing");      \
    return;                                                                  \
  }

void BM_Record(benchmark::State &state) {
  NEED_SESSION(s);
  for (auto _ : state) s.record();
  state.counters["primitives"] = s.sc.primitives;
  state.counters["glyphs"] = s.sc.glyphs;
}

void BM_Tessellate(benchmark::State &state) {
  NEED_SESSION(s);
  s.record();
  s.tessellate();
  s.gpu();  // glyphs in the atlas
  s.paths_seconds = s.upload_seconds = 0;
  int variant = 0;
  for (auto _ : state) {
    s.record(variant ^= 1);  // not the last frame's: tessellated anew
    const double t = thread_seconds();
    s.tessellate();
    state.SetIterationTime(thread_seconds() - t);
    s.gpu();
  }
  const vg::FrameStats fs = vg::getFrameStats(s.ctx);
  state.counters["vertices"] = fs.vertices;
  state.counters["triangles"] = fs.indices / 3;
  state.counters["draws"] = fs.draws;
  state.counters["glyphs"] = fs.glyphs;
  state.counters["paths_ms"] = s.paths_seconds * 1e3 / double(state.iterations());
  state.counters["upload_ms"] = s.upload_seconds * 1e3 / double(state.iterations());
}

void BM_Gpu(benchmark::State &state) {
  NEED_SESSION(s);
  s.record();
  double submit = 0;  // CPU time of this thread in the driver's share: vertices, set-up, binning
  for (auto _ : state) {
    s.tessellate();
    const auto t = std::chrono::steady_clock::now();
    const double c = thread_seconds();
    gfx::frame();
    submit += thread_seconds() - c;
    glFinish();
    state.SetIterationTime(seconds_since(t));
  }
  state.counters["submit_ms"] = submit * 1e3 / double(state.iterations());
}

// The floor under every frame: the view's clear of colour and stencil and the wait for the
// driver, with nothing drawn.
void BM_EmptyFrame(benchmark::State &state) {
  NEED_SESSION(s);
  for (auto _ : state) {
    gfx::setViewFrameBuffer(0, s.fb);
    gfx::setViewClear(0, gfx::CLEAR_COLOR | gfx::CLEAR_STENCIL, 0x202020ff, 1.0f, 0);
    gfx::touch(0);
    s.gpu();
  }
}

void BM_WholeFrame(benchmark::State &state) {
  NEED_SESSION(s);
  for (auto _ : state) {
    s.record();
    s.tessellate();
    s.gpu();
  }
  state.counters["kept"] = vg::getFrameStats(s.ctx).kept;
}

void BM_WholeFrameChanged(benchmark::State &state) {
  NEED_SESSION(s);
  int variant = 0;
  for (auto _ : state) {
    s.record(variant ^= 1);
    s.tessellate();
    s.gpu();
  }
  state.counters["kept"] = vg::getFrameStats(s.ctx).kept;
}

const bool small = scene().primitives < 2000;
BENCHMARK(BM_Record)->Unit(benchmark::kMillisecond)->Iterations(small ? 1 : 200);
BENCHMARK(BM_Tessellate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(small ? 1 : 100);
BENCHMARK(BM_Gpu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(small ? 1 : 100);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->Iterations(small ? 1 : 100);
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond)->Iterations(small ? 1 : 100);
BENCHMARK(BM_WholeFrameChanged)->Unit(benchmark::kMillisecond)->Iterations(small ? 1 : 100);

}  // namespace
