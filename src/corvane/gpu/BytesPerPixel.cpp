/*
 * Maps a texture format to the bytes of one texel through a fixed table, with -1 for formats
 * outside it.
 */
#include "corvane/gpu/BytesPerPixel.h"

namespace corvane::gpu {

int32_t bytes_per_pixel(bgfx::TextureFormat::Enum format) {
  using F = bgfx::TextureFormat;
  switch (format) {
    case F::R8: case F::R8I: case F::R8U: case F::R8S:
      return 1;
    case F::R16: case F::R16I: case F::R16U: case F::R16F: case F::R16S: case F::RG8:
      return 2;
    case F::R32I: case F::R32U: case F::R32F: case F::RGB9E5F: case F::RGBA8: case F::RGB10A2:
    case F::RG11B10F:
      return 4;
    case F::RG32F: case F::RGBA16: case F::RGBA16I: case F::RGBA16U: case F::RGBA16F:
    case F::RGBA16S:
      return 8;
    case F::RGBA32I: case F::RGBA32U: case F::RGBA32F:
      return 16;
    default:
      // Callers have to test for -1 before multiplying by a width, or the buffer size comes out
      // negative.
      return -1;
  }
}

}  // namespace corvane::gpu
