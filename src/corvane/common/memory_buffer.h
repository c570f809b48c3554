// corvane::MemoryBuffer<T>: an arena block with a small image description, the payload of GPU uploads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "corvane/common/lma.h"
#include "corvane/common/memory_usage.h"

namespace corvane {

template <typename T>
struct MemoryBuffer {
  struct Release {
    void operator()(T *p) const { memory::lma_aligned_free(p); }
  };

  // Length of the data block in bytes.
  uint64_t byte_size = 0;
  // For a volume upload: height, width, depth; for a level-of-detail upload: the
  // two extents and bytes per pixel. The last two differ by builder.
  std::array<int32_t, 5> info{};
  std::unique_ptr<T, Release> data;

  MemoryBuffer() = default;
  MemoryBuffer(MemoryBuffer &&other) noexcept = default;
  MemoryBuffer &operator=(MemoryBuffer &&other) noexcept = default;
  MemoryBuffer(const MemoryBuffer &) = delete;
  MemoryBuffer &operator=(const MemoryBuffer &) = delete;

  // Takes `bytes` from the arena; alignment 16 for level-of-detail uploads, 32 for grids and maps.
  static MemoryBuffer allocate(uint64_t bytes, uint64_t alignment, std::array<int32_t, 5> info = {}) {
    MemoryBuffer b;
    b.data.reset(static_cast<T *>(memory::lma_aligned_alloc(alignment, bytes)));
    b.byte_size = bytes;
    b.info = info;
    return b;
  }

  void reset() {
    data.reset();
    byte_size = 0;
    info = {};
  }
};

template <typename T>
MemoryUsage memory_usage(const MemoryBuffer<T> &buffer) {
  return {buffer.byte_size, 0};
}

}  // namespace corvane
