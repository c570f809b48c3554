/*
 * Uploads a constant quad as two triangles and binds it for a draw; create must come before set.
 */
#include "corvane/gpu/ScreenQuad.h"

namespace corvane::gpu {

namespace {

// Each vertex is x, y, u, v: top left, top right, bottom left, bottom right.
const float k_quad[] = {-1, 1, 0, 1, 1, 1, 1, 1, -1, -1, 0, 0, 1, -1, 1, 0};
// Both triangles wind the same way.
const uint16_t k_quad_indices[] = {0, 1, 2, 1, 3, 2};

}  // namespace

void ScreenQuad::create() {
  destroy();
  bgfx::VertexLayout layout;
  layout.begin()
      .add(bgfx::Attrib::Position, 2, bgfx::AttribType::Float)
      .add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float)
      .end();
  // makeRef does not copy, so the arrays must have static lifetime.
  m_vb = bgfx::createVertexBuffer(bgfx::makeRef(k_quad, sizeof k_quad), layout);
  m_ib = bgfx::createIndexBuffer(bgfx::makeRef(k_quad_indices, sizeof k_quad_indices));
}

void ScreenQuad::destroy() {
  if (bgfx::isValid(m_vb)) bgfx::destroy(m_vb);
  if (bgfx::isValid(m_ib)) bgfx::destroy(m_ib);
  m_vb = {};
  m_ib = {};
}

void ScreenQuad::set() const {
  bgfx::setVertexBuffer(0, m_vb);
  bgfx::setIndexBuffer(m_ib);
}

}  // namespace corvane::gpu
