// pelmora::Image: an RGBA image read back from the GPU for export, in a block of the large-memory arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "corvane/common/lma.h"

namespace pelmora {

struct Image {
  struct Release {
    void operator()(uint8_t *p) const { corvane::memory::lma_aligned_free(p); }
  };

  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bits = 8;         // per channel: 8 or 16
  size_t row_stride = 0;    // bytes from one row to the next
  size_t offset = 0;        // bytes from the block's start to the first pixel
  std::unique_ptr<uint8_t, Release> pixels;  // the block: RGBA, rows top first

  Image() = default;
  Image(Image &&) noexcept = default;
  Image &operator=(Image &&) noexcept = default;
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;

  // Rows without gaps; a full-resolution image is hundreds of megabytes, so it comes from the arena.
  static Image allocate(uint32_t width, uint32_t height, uint8_t bits) {
    Image image;
    image.width = width;
    image.height = height;
    image.bits = bits == 16 ? 16 : 8;
    image.row_stride = size_t(width) * 4 * (image.bits / 8);
    if (image.byte_size() > 0)
      image.pixels.reset(static_cast<uint8_t *>(corvane::memory::lma_aligned_alloc(32, image.byte_size())));
    return image;
  }

  // Of the rows, from the first pixel on.
  size_t byte_size() const { return row_stride * height; }
  uint8_t *row(uint32_t y) const { return pixels.get() + offset + size_t(y) * row_stride; }
};

}  // namespace pelmora
