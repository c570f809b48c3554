// corvane::gpu::GPUPhotoMemoryFormat: how a level of detail is packed for its source texture; the render record carries it.
#pragma once

#include <cstdint>

namespace corvane::gpu {

enum class GPUPhotoMemoryFormat : uint32_t {
  RGBa16 = 0,     // RGBA16: R, G, B as they are, then 0
  Y16CoCg8 = 1,   // RGBA8 word: Y 31-16, Cg 15-8, Co 7-0
  Y12CoCg10 = 2,  // RGB10A2 word: Y 31-20, Cg 19-10, Co 9-0
  sRGBa8 = 3,     // RGBA8: sRGB-encoded R, G, B, then 0
};

inline constexpr const char *k_gpu_photo_memory_format_names[] = {"RGBa16", "Y16CoCg8", "Y12CoCg10", "sRGBa8"};

inline const char *name_of(GPUPhotoMemoryFormat format) {
  const auto i = uint32_t(format);
  return i < 4 ? k_gpu_photo_memory_format_names[i] : "<invalid>";
}

}  // namespace corvane::gpu
