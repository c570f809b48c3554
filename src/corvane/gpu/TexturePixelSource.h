// corvane::gpu::TexturePixelSource: the bytes of an upload, copied from a pointer or lent
// by a shared memory buffer until the graphics layer has consumed them.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "corvane/common/memory_buffer.h"

namespace corvane::gpu {

using TexturePixelSource = std::variant<const uint8_t *, std::shared_ptr<MemoryBuffer<uint8_t>>>;

}  // namespace corvane::gpu
