// Bounds-checked reads of TIFF values in either byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace taglore {

class ByteReader {
 public:
  ByteReader(const uint8_t *data, size_t size, bool big_endian)
      : data_(data), size_(size), big_endian_(big_endian) {}

  size_t size() const { return size_; }
  const uint8_t *data() const { return data_; }
  bool big_endian() const { return big_endian_; }
  bool contains(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  std::optional<uint16_t> u16(uint64_t offset) const {
    if (!contains(offset, 2)) return std::nullopt;
    const uint8_t *p = data_ + offset;
    return big_endian_ ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
  }
  std::optional<uint32_t> u32(uint64_t offset) const {
    if (!contains(offset, 4)) return std::nullopt;
    const uint8_t *p = data_ + offset;
    return big_endian_ ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                       : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }

 private:
  const uint8_t *data_;
  size_t size_;
  bool big_endian_;
};

}  // namespace taglore
