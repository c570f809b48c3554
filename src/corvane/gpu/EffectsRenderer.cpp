#include "corvane/gpu/EffectsRenderer.h"

namespace corvane::gpu {

EffectsRenderer::~EffectsRenderer() { release(); }
void EffectsRenderer::release() {}
Result<void> EffectsRenderer::init() { return Error("gpu", "not yet"); }
const char *EffectsRenderer::process_shader_name() { return "fs_process_v3.bin"; }

Result<void> EffectsRenderer::render(const std::array<bgfx::ViewId, VIEWS_PER_RENDER> &,
                                     const std::array<int32_t, 2> &, const Texture &, const Texture &,
                                     const Texture &, float, const Texture &, const Texture &,
                                     const Texture &, const Texture &, float, FrameBuffer &, AuxTextures &,
                                     std::array<Texture, 3> &, Texture &, const RenderParameters &,
                                     const RenderGeometry &) {
  return Error("gpu", "EffectsRenderer not initialized");
}

}  // namespace corvane::gpu
