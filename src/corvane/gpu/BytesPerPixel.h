// corvane::gpu::bytes_per_pixel: texel size of the formats the engine uploads and reads back.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

namespace corvane::gpu {

// -1 for formats the engine does not size (RG16, RGB8, BGRA8, depth formats, ...).
int32_t bytes_per_pixel(bgfx::TextureFormat::Enum format);

}  // namespace corvane::gpu
