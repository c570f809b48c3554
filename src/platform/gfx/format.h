// gfx::TextureFormat: the texel formats of the graphics layer and their sizes.
#pragma once

#include <cstdint>

namespace gfx {

struct TextureFormat {
  enum Enum : uint32_t {
    R8, R8I, R8U, R8S,
    R16, R16I, R16U, R16F, R16S,
    RG8, RG16, RG16F,
    R32I, R32U, R32F,
    RG32F,
    RGB8, RGB9E5F, BGRA8, RGBA8, RGB10A2, RG11B10F,
    RGBA16, RGBA16I, RGBA16U, RGBA16F, RGBA16S,
    RGBA32I, RGBA32U, RGBA32F,
    D24S8, D32F,
    Count
  };
};

// Bytes of one texel, 0 for Count.
uint32_t texel_bytes(TextureFormat::Enum format);
bool is_depth_format(TextureFormat::Enum format);
const char *format_name(TextureFormat::Enum format);

}  // namespace gfx
