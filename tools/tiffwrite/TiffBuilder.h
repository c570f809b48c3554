// TiffBuilder: lays out a TIFF file image (IFDs, their values, data blocks) in either byte order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tiffwrite {

enum Type : uint16_t {
  BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, UNDEFINED = 7, SRATIONAL = 10
};

// IFD 0 is the one the header points to; the others are reached only through
// the entries that name them (SubIFDs, the EXIF IFD). Offsets count from the
// start of the builder's output, so a nested TIFF (a maker note with its own
// header) is built by a builder of its own and embedded as bytes.
class TiffBuilder {
 public:
  explicit TiffBuilder(bool big_endian) : big_(big_endian) {}

  bool big_endian() const { return big_; }

  int add_ifd();
  // Data placed after every IFD, at a multiple of `alignment`.
  int add_block(std::vector<uint8_t> data, uint32_t alignment = 16);
  std::vector<uint8_t> &block(int index) { return blocks_[size_t(index)].data; }

  void shorts(int ifd, uint16_t tag, std::initializer_list<uint16_t> values);
  void longs(int ifd, uint16_t tag, std::initializer_list<uint32_t> values);
  void ascii(int ifd, uint16_t tag, const std::string &text);
  void bytes(int ifd, uint16_t tag, uint16_t type, std::vector<uint8_t> values);
  void rationals(int ifd, uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>> &values);
  void srationals(int ifd, uint16_t tag, const std::vector<std::pair<int32_t, int32_t>> &values);
  // A LONG (type 4) holding the offset of another IFD or of a block.
  void ifd_offset(int ifd, uint16_t tag, int target_ifd);
  void block_offset(int ifd, uint16_t tag, int block);

  // Integers in the builder's byte order, for values built by hand.
  void put16(std::vector<uint8_t> &out, uint16_t v) const;
  void put32(std::vector<uint8_t> &out, uint32_t v) const;

  // Entries are written sorted by tag, as TIFF readers expect.
  std::vector<uint8_t> bytes() const;

 private:
  struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> value;  // already in the builder's byte order
    int ref_ifd = -1;
    int ref_block = -1;
  };
  struct Block {
    std::vector<uint8_t> data;
    uint32_t alignment;
  };

  void add(int ifd, Entry e);

  bool big_;
  std::vector<std::vector<Entry>> ifds_;
  std::vector<Block> blocks_;
};

}  // namespace tiffwrite
