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
  // The bytes at [offset, offset + length), or null when they are not all inside:
  // the pointer is formed only after the check.
  const uint8_t *at(uint64_t offset, uint64_t length) const {
    return contains(offset, length) ? data_ + offset : nullptr;
  }
  // A reader over [offset, offset + length) with its own offsets, or an empty one.
  ByteReader sub(uint64_t offset, uint64_t length, bool big_endian) const {
    const uint8_t *p = at(offset, length);
    return p ? ByteReader(p, size_t(length), big_endian) : ByteReader(data_, 0, big_endian);
  }
  std::optional<uint8_t> u8(uint64_t offset) const {
    if (!contains(offset, 1)) return std::nullopt;
    return data_[offset];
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
