// Helpers of the graphics-layer tests: shader files, a full-screen quad, half floats.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gfx/gfx.h"

namespace gfx_test {

// Gives graphics tests their common steps: shader sources are read from the source tree and turned
// into programs, a quad supplies geometry to draw, and a texture is read back to memory, where
// half floats can be widened for comparison. Handles are plain values with no automatic release,
// so whoever creates them must destroy them.
inline std::string shader_path(const char *name) {
  return std::string(PM_SOURCE_DIR) + "/res/corvane/shaders/glsl/" + name;
}

inline gfx::ShaderHandle load_shader(const char *name) {
  std::ifstream in(shader_path(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  if (s.empty()) return {};
  return gfx::createShader(gfx::copy(s.data(), uint32_t(s.size())));
}

inline gfx::ProgramHandle load_program(const char *vs, const char *fs) {
  return gfx::createProgram(load_shader(vs), load_shader(fs), true);
}

inline gfx::ProgramHandle load_compute(const char *cs) {
  return gfx::createProgram(load_shader(cs), true);
}

// Clip-space quad; texture coordinate (0,0) at the top-left corner (clip y = +1).
struct Quad {
  gfx::VertexBufferHandle vb;
  gfx::IndexBufferHandle ib;

  static Quad make() {
    // Each vertex is x, y, u, v, in the order the layout declares. The arrays are static so that
    // they outlive this call, as makeRef is handed their address.
    static const float vertices[] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};
    // Both triangles run clockwise with y up and share the diagonal from vertex 1 to vertex 2.
    static const uint16_t indices[] = {0, 1, 2, 1, 3, 2};
    gfx::VertexLayout layout;
    layout.begin()
        .add(gfx::Attrib::Position, 2, gfx::AttribType::Float)
        .add(gfx::Attrib::TexCoord0, 2, gfx::AttribType::Float)
        .end();
    return {gfx::createVertexBuffer(gfx::makeRef(vertices, sizeof vertices), layout),
            gfx::createIndexBuffer(gfx::makeRef(indices, sizeof indices))};
  }
  void set() const {
    gfx::setVertexBuffer(0, vb);
    gfx::setIndexBuffer(ib);
  }
  void destroy() const {
    gfx::destroy(vb);
    gfx::destroy(ib);
  }
};

inline float half_to_float(uint16_t h) {
  const uint32_t sign = uint32_t(h >> 15) << 31;
  const int exp = (h >> 10) & 0x1F;
  const uint32_t mant = h & 0x3FF;
  float f;
  // Zero and subnormals have no implicit leading bit: 0x0001 is 2^-24. Otherwise 0x400 adds it:
  // 0x3C00 has exponent 15 and mantissa 0, giving 1024 * 2^-10 = 1.
  if (exp == 0)
    f = std::ldexp(float(mant), -24);
  else if (exp == 31)
    f = mant ? NAN : INFINITY;
  else
    f = std::ldexp(float(mant | 0x400), exp - 25);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  // Setting the sign bit directly also keeps negative zero: 0x8000 becomes -0.0.
  bits |= sign;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Reads a texture back through frame(), as callers do.
template <typename T>
void read_back(gfx::TextureHandle tex, T *dst) {
  const uint32_t ready = gfx::readTexture(tex, dst);
  // The request finishes only at the frame number it returned, so dst must stay alive and hold the
  // whole texture until this loop ends.
  while (gfx::frame() < ready) {
  }
}

}  // namespace gfx_test
