// One effects render on llvmpipe (EGL): the live canvas after a slider change and a full-size
// export render of a 6000 x 4000 photo, each until its pixels are read back.
#include <benchmark/benchmark.h>

#include <array>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/adjustments/RenderParameters.h"
#include "base/log.h"
#include "corvane/gpu/AuxTextures.h"
#include "corvane/gpu/EffectsRenderer.h"
#include "corvane/gpu/FrameBuffer.h"
#include "corvane/gpu/ShaderFile.h"
#include "corvane/gpu/Texture.h"
#include "corvane/render_geometry.h"
#include "effects_renderer_support.h"

namespace {

using corvane::gpu::Texture;

constexpr int32_t k_width = 6000, k_height = 4000;

struct Session {
  bool ok = false;
  corvane::gpu::EffectsRenderer renderer;
  Session() {
    corvane::log::cv().set_level(spdlog::level::err);
    bgfx::Init init;
    init.type = bgfx::RendererType::OpenGL;
    init.resolution.width = 16;
    init.resolution.height = 16;
    if (!bgfx::init(init)) return;
    corvane::gpu::set_shader_root(getenv("PM_BENCH_SHADERS") ? getenv("PM_BENCH_SHADERS") : std::string(PM_SOURCE_DIR) + "/res/corvane/shaders");
    ok = renderer.init().has_value();
    // PM_BENCH_GENERAL_PROCESS=1 measures the general process program, for comparison.
    const char *general = getenv("PM_BENCH_GENERAL_PROCESS");
    renderer.set_process_variants(!(general != nullptr && std::string(general) == "1"));
  }
  ~Session() {
    if (bgfx::getRendererType() != bgfx::RendererType::Noop) bgfx::shutdown();
  }
};

Session &session() {
  static Session s;
  return s;
}

// Sources of the three chosen levels (finest first, each half the one before), a target and
// the blur textures one level coarser than the finest source.
struct Render {
  int32_t source_width;
  std::array<Texture, 3> src;
  Texture none, target;
  corvane::gpu::FrameBuffer fb;
  corvane::gpu::AuxTextures aux;
  corvane::RenderGeometry geometry;
  corvane::AdjustmentsModel model;
  corvane::RenderParameters params;
  std::vector<uint8_t> pixels;

  Render(int32_t finest_width, int32_t target_width, int32_t target_height, bgfx::TextureFormat::Enum format,
         bgfx::TextureFormat::Enum denoise_format)
      : source_width(finest_width) {
    for (int i = 0; i < 3; ++i) {
      const int32_t w = finest_width >> i, h = (finest_width * k_height / k_width) >> i;
      src[i].allocate_2d(w, h, false, bgfx::TextureFormat::RGBA16, 0);
      src[i].region = {0, 0, w, h};
      std::vector<uint16_t> texels(size_t(w) * h * 4);
      for (size_t p = 0; p < texels.size(); ++p) texels[p] = uint16_t((p * 2654435761u) >> 18);
      src[i].upload_2d(reinterpret_cast<const uint8_t *>(texels.data()));
    }
    target.allocate_2d(target_width, target_height, false, format, bgfx::TEXTURE_RT);
    target.region = {0, 0, target_width, target_height};
    pm_test::allocate_blur_textures(aux, src[1].width, src[1].height, denoise_format);
    geometry = pm_test::whole_image_geometry(k_width, k_height, double(target_width) / k_width);
    pm_test::set_rgba16_to_srgb(params);
    model.compute_render_parameters(params);
    pixels.resize(size_t(target_width) * target_height * 8);
  }

  bool run(corvane::gpu::EffectsRenderer &renderer) {
    const std::array<bgfx::ViewId, 6> views = {0, 1, 2, 3, 4, 5};
    const bool ok = renderer
                        .render(views, {k_width, k_height}, src[0], src[1], src[2], 0.3f, none, none, none, none,
                                -1.5f, fb, aux, aux.gradient_mask_textures, target, params, geometry)
                        .has_value();
    bgfx::frame();
    return ok && target.read_back_now(pixels.data(), pixels.size() * sizeof(pixels[0])).has_value();
  }
};

// The live canvas: 1200 x 800 from the levels of 1500, 750 and 375 pixels; a slider moves
// the exposure, so the cached blurs are kept.
void BM_LiveCanvasAfterSliderChange(benchmark::State &state) {
  Session &s = session();
  if (!s.ok) {
    state.SkipWithError("no OpenGL 4.5 through EGL");
    return;
  }
  Render r(1500, 1200, 800, bgfx::TextureFormat::RGBA8, s.renderer.denoise_texture_format());
  r.run(s.renderer);
  float exposure = 0.0f;
  const std::clock_t start = std::clock();
  for (auto _ : state) {
    exposure += 0.01f;
    r.model.base_exposure.value = exposure;
    r.model.compute_render_parameters(r.params);
    if (!r.run(s.renderer)) state.SkipWithError("render failed");
  }
  // Processor time of every thread (llvmpipe's included): steadier than wall time on a busy machine.
  state.counters["all_threads_ms"] = benchmark::Counter(
      1e3 * double(std::clock() - start) / CLOCKS_PER_SEC / double(state.iterations()));
  state.SetLabel("1200x800 RGBA8, default adjustments, blurs cached");
}
BENCHMARK(BM_LiveCanvasAfterSliderChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same after a zoom change: both blurs run again.
void BM_LiveCanvasAfterZoomChange(benchmark::State &state) {
  Session &s = session();
  if (!s.ok) {
    state.SkipWithError("no OpenGL 4.5 through EGL");
    return;
  }
  Render r(1500, 1200, 800, bgfx::TextureFormat::RGBA8, s.renderer.denoise_texture_format());
  int i = 0;
  for (auto _ : state) {
    r.geometry.zoom = 0.2 + 1e-6 * (++i);
    if (!r.run(s.renderer)) state.SkipWithError("render failed");
  }
  state.SetLabel("1200x800 RGBA8, default adjustments, blurs rerun");
}
BENCHMARK(BM_LiveCanvasAfterZoomChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// Export: the full 6000 x 4000 image into a 16-bit target, blurs included.
void BM_FullSizeRender(benchmark::State &state) {
  Session &s = session();
  if (!s.ok) {
    state.SkipWithError("no OpenGL 4.5 through EGL");
    return;
  }
  Render r(k_width, k_width, k_height, bgfx::TextureFormat::RGBA16, s.renderer.denoise_texture_format());
  int i = 0;
  for (auto _ : state) {
    r.geometry.zoom = 1.0 + 1e-9 * (++i);
    if (!r.run(s.renderer)) state.SkipWithError("render failed");
  }
  state.SetLabel("6000x4000 RGBA16, default adjustments");
}
BENCHMARK(BM_FullSizeRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
