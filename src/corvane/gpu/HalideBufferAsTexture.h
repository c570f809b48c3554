// corvane::gpu::HalideBufferAsTexture<T, N>: a pipeline buffer shaped as one rectangle of a
// texture, so that a pipeline writes the rectangle's pixels in the texture's coordinates.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "corvane/common/assert.h"
#include "corvane/common/halide_buffer.h"
#include "corvane/gpu/Texture.h"

namespace corvane::gpu {

// Channels of a texel, or 0 for a format a tile buffer cannot take.
inline int32_t texture_channel_count(bgfx::TextureFormat::Enum format) {
  using F = bgfx::TextureFormat;
  switch (format) {
    case F::R8: case F::R16: case F::R32F:
      return 1;
    case F::RG8: case F::RG16: case F::RG32F:
      return 2;
    case F::RGB8: case F::RGB9E5F: case F::RG11B10F:
      return 3;
    case F::RGBA8: case F::RGBA16: case F::RGBA32F: case F::RGB10A2:
      return 4;
    default:
      return 0;
  }
}

template <typename T, int N>
struct HalideBufferAsTexture {
  static_assert(N == 2 || N == 3, "interleaved channels (3) or one packed word per pixel (2)");

  enum : int32_t { NOTHING_TO_UPLOAD = 0, UPLOAD = 2 };

  int32_t state = UPLOAD;
  HalideBuffer<T, N> buffer;
  std::shared_ptr<Texture> texture;

  // w = 0 reaches the texture's right edge, h = 0 its bottom edge. No memory is attached.
  HalideBufferAsTexture(std::shared_ptr<Texture> texture_, int32_t x, int32_t y, int32_t w, int32_t h)
      : texture(std::move(texture_)) {
    CV_ASSERT(texture != nullptr, "Texture not valid");
    const int32_t c = texture_channel_count(texture->format);
    CV_ASSERT(c > 0, "Texture format without a channel count");
    if (w == 0) w = texture->width - x;
    if (h == 0) h = texture->height - y;
    if constexpr (N == 3) {
      buffer.reset({w, h, c});
      buffer.dim[0] = halide_dimension_t(x, w, c, 0);
      buffer.dim[1] = halide_dimension_t(y, h, w * c, 0);
      buffer.dim[2] = halide_dimension_t(0, c, 1, 0);
    } else {
      static_assert(sizeof(T) == 4 || N == 3, "packed words are 32 bits");
      buffer.reset({w, h});
      buffer.dim[0] = halide_dimension_t(x, w, 1, 0);
      buffer.dim[1] = halide_dimension_t(y, h, w, 0);
    }
  }

  int32_t x() const { return buffer.dim[0].min; }
  int32_t y() const { return buffer.dim[1].min; }
  int32_t width() const { return buffer.dim[0].extent; }
  int32_t height() const { return buffer.dim[1].extent; }
  // Bytes from one row of the rectangle to the next.
  uint32_t pitch() const { return uint32_t((buffer.type.bits + 7) / 8) * uint32_t(buffer.dim[1].stride); }
};

}  // namespace corvane::gpu
