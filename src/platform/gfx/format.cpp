#include "platform/gfx/format.h"

namespace gfx {
namespace {

struct FormatInfo {
  const char *name;
  uint8_t bytes;
};

constexpr FormatInfo kFormats[TextureFormat::Count] = {
    {"R8", 1},      {"R8I", 1},      {"R8U", 1},      {"R8S", 1},      {"R16", 2},
    {"R16I", 2},    {"R16U", 2},     {"R16F", 2},     {"R16S", 2},     {"RG8", 2},
    {"RG16", 4},    {"RG16F", 4},    {"R32I", 4},     {"R32U", 4},     {"R32F", 4},
    {"RG32F", 8},   {"RGB8", 3},     {"RGB9E5F", 4},  {"BGRA8", 4},    {"RGBA8", 4},
    {"RGB10A2", 4}, {"RG11B10F", 4}, {"RGBA16", 8},   {"RGBA16I", 8},  {"RGBA16U", 8},
    {"RGBA16F", 8}, {"RGBA16S", 8},  {"RGBA32I", 16}, {"RGBA32U", 16}, {"RGBA32F", 16},
    {"D24S8", 4},   {"D32F", 4},
};

}  // namespace

uint32_t texel_bytes(TextureFormat::Enum format) {
  return format < TextureFormat::Count ? kFormats[format].bytes : 0;
}

bool is_depth_format(TextureFormat::Enum format) {
  return format == TextureFormat::D24S8 || format == TextureFormat::D32F;
}

const char *format_name(TextureFormat::Enum format) {
  return format < TextureFormat::Count ? kFormats[format].name : "Count";
}

}  // namespace gfx
