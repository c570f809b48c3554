// OpenGL started headless with an RGBA8 + depth-stencil target for view 0, for benchmarks that draw.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

namespace pm_bench {

// False when OpenGL cannot be started; `fb` is then left invalid.
inline bool start_offscreen_gl(uint16_t width, uint16_t height, gfx::FrameBufferHandle &fb) {
  gfx::Init init;
  init.type = gfx::RendererType::OpenGL;
  init.resolution.width = width;
  init.resolution.height = height;
  if (!gfx::init(init)) return false;
  const uint64_t flags = gfx::TEXTURE_RT | gfx::SAMPLER_POINT;
  gfx::TextureHandle both[] = {gfx::createTexture2D(width, height, false, 1, gfx::TextureFormat::RGBA8, flags),
                               gfx::createTexture2D(width, height, false, 1, gfx::TextureFormat::D24S8, flags)};
  fb = gfx::createFrameBuffer(2, both, true);
  gfx::setViewFrameBuffer(0, fb);
  return true;
}

}  // namespace pm_bench
