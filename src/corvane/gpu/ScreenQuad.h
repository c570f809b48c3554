// corvane::gpu::ScreenQuad: the full-screen quad the effects renderer and the histogram draw,
// positions -1..1 with texture coordinates 0..1, row 0 at the bottom. Its owner destroys it on
// the GPU thread while the graphics layer is up.
#pragma once

#include "platform/gfx/gfx.h"

namespace corvane::gpu {

class ScreenQuad {
 public:
  ScreenQuad() = default;
  ScreenQuad(const ScreenQuad &) = delete;
  ScreenQuad &operator=(const ScreenQuad &) = delete;

  void create();
  void destroy();
  // Binds the quad's buffers for the next submit.
  void set() const;

 private:
  bgfx::VertexBufferHandle m_vb;
  bgfx::IndexBufferHandle m_ib;
};

}  // namespace corvane::gpu
