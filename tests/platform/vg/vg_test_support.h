// Helpers of the vector-graphics tests: a headless GL canvas with a stencil, and the fonts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/vg/vg.h"

namespace vg_test {

inline std::string font_path(const char *name) {
  return std::string(PM_SOURCE_DIR) + "/res/pelmora/font/" + name;
}
inline std::string shader_dir() { return std::string(PM_SOURCE_DIR) + "/res/pelmora/shaders/glsl"; }

// An RGBA8 target with depth and stencil, drawn on view 0; pixels read back top row first.
class Canvas {
 public:
  bool init(uint16_t w, uint16_t h) {
    w_ = w, h_ = h;
    const uint64_t flags = gfx::TEXTURE_RT | gfx::SAMPLER_POINT | gfx::SAMPLER_U_CLAMP | gfx::SAMPLER_V_CLAMP;
    color_ = gfx::createTexture2D(w, h, false, 1, gfx::TextureFormat::RGBA8, flags);
    depth_ = gfx::createTexture2D(w, h, false, 1, gfx::TextureFormat::D24S8, flags);
    gfx::TextureHandle both[] = {color_, depth_};
    fb_ = gfx::createFrameBuffer(2, both);
    return gfx::isValid(fb_);
  }
  void destroy() {
    gfx::destroy(fb_);
    gfx::destroy(color_);
    gfx::destroy(depth_);
  }
  // Clears to `background` (0xRRGGBBAA), runs `draw` inside a vg frame, returns RGBA bytes.
  std::vector<uint8_t> render(vg::Context *ctx, float dpr, uint32_t background,
                              const std::function<void(vg::CommandListHandle)> &draw) {
    gfx::setViewFrameBuffer(0, fb_);
    gfx::setViewRect(0, 0, 0, w_, h_);
    gfx::setViewClear(0, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH | gfx::CLEAR_STENCIL, background, 1.0f, 0);
    gfx::touch(0);
    vg::CommandListHandle cl = vg::createCommandList(ctx);
    draw(cl);
    vg::begin(ctx, 0, uint16_t(w_ / dpr), uint16_t(h_ / dpr), dpr);
    vg::submitCommandList(ctx, cl);
    vg::end(ctx);
    vg::frame(ctx);
    vg::destroyCommandList(ctx, cl);
    std::vector<uint8_t> out(size_t(w_) * h_ * 4);
    const uint32_t ready = gfx::readTexture(color_, out.data());
    while (gfx::frame() < ready) {
    }
    return out;
  }

 private:
  uint16_t w_ = 0, h_ = 0;
  gfx::TextureHandle color_, depth_;
  gfx::FrameBufferHandle fb_;
};

// Initialises the graphics layer headless (EGL) for a test; false when there is no GL 4.5.
inline bool init_gl() {
  gfx::Init init;
  init.type = gfx::RendererType::OpenGL;
  init.resolution.width = 64;
  init.resolution.height = 64;
  return gfx::init(init);
}

}  // namespace vg_test
