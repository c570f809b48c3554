// Builds small TIFF images by hand for the parser tests, in either byte order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taglore_test {

// Collects IFDs, their entries and separate blobs, and lays them out as one TIFF. An IFD is named
// by the index add_ifd returns, so that call comes before its entries, which are written in the
// order added, without sorting. build makes two passes: the first works out where each IFD and
// blob will start, the second writes the bytes. Both must count sizes and padding alike, or the
// stored offsets point to the wrong places.
class TiffBuilder {
 public:
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> value;
    int child = -1;  // IFD index whose offset becomes the value (type LONG)
    int blob = -1;   // index of a blob whose offset becomes the value
  };

  explicit TiffBuilder(bool big_endian) : big_(big_endian) {}

  int add_ifd() {
    ifds_.emplace_back();
    return int(ifds_.size() - 1);
  }
  // The count is written as given and never compared with the value, which lets a test claim far
  // more data than it stores.
  void add(int ifd, uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> value) {
    ifds_[size_t(ifd)].push_back({tag, type, count, std::move(value)});
  }
  void add_short(int ifd, uint16_t tag, uint16_t v) { add(ifd, tag, 3, 1, u16(v)); }
  void add_long(int ifd, uint16_t tag, uint32_t v) { add(ifd, tag, 4, 1, u32(v)); }
  void add_ascii(int ifd, uint16_t tag, const std::string &s) {
    std::vector<uint8_t> v(s.begin(), s.end());
    v.push_back(0);
    add(ifd, tag, 2, uint32_t(v.size()), v);
  }
  void add_pointer(int ifd, uint16_t tag, int child) {
    ifds_[size_t(ifd)].push_back({tag, 4, 1, {}, child});
  }
  // A value stored away from the IFD, e.g. a maker note.
  void add_blob(int ifd, uint16_t tag, uint16_t type, std::vector<uint8_t> bytes) {
    blobs_.push_back(std::move(bytes));
    // The byte length serves as the count, so the type should be one with single-byte items, such
    // as 7. The value is written as an offset whatever its length.
    ifds_[size_t(ifd)].push_back({tag, type, uint32_t(blobs_.back().size()), {}, -1, int(blobs_.size() - 1)});
  }

  // IFD 0 is the first IFD; the others are reached only through pointers.
  std::vector<uint8_t> build() const {
    // The positions are needed before anything is written, since an entry may point to an IFD that
    // comes later.
    std::vector<uint32_t> at(ifds_.size());
    uint32_t pos = 8;
    for (size_t i = 0; i < ifds_.size(); ++i) {
      at[i] = pos;
      pos += 2 + 12 * uint32_t(ifds_[i].size()) + 4;
      for (const Entry &e : ifds_[i])
        if (e.value.size() > 4) pos += uint32_t(e.value.size() + 1) & ~1u;
    }
    std::vector<uint32_t> blob_at;
    for (const auto &b : blobs_) {
      blob_at.push_back(pos);
      pos += uint32_t(b.size() + 1) & ~1u;
    }
    std::vector<uint8_t> out = big_ ? std::vector<uint8_t>{'M', 'M', 0, 42} : std::vector<uint8_t>{'I', 'I', 42, 0};
    append(out, u32(8));
    for (size_t i = 0; i < ifds_.size(); ++i) {
      std::vector<uint8_t> extra;
      uint32_t extra_at = at[i] + 2 + 12 * uint32_t(ifds_[i].size()) + 4;
      append(out, u16(uint16_t(ifds_[i].size())));
      for (const Entry &e : ifds_[i]) {
        append(out, u16(e.tag));
        append(out, u16(e.type));
        append(out, u32(e.count));
        if (e.child >= 0) {
          append(out, u32(at[size_t(e.child)]));
        } else if (e.blob >= 0) {
          append(out, u32(blob_at[size_t(e.blob)]));
        } else if (e.value.size() <= 4) {
          std::vector<uint8_t> v = e.value;
          // Short values sit at the front of the four-byte field in either byte order, with zeros
          // after them.
          v.resize(4, 0);
          append(out, v);
        } else {
          append(out, u32(extra_at + uint32_t(extra.size())));
          append(extra, e.value);
          // Keeps the next value on an even offset, as the first pass assumed: the five bytes of
          // "SONY" and its zero take six.
          if (extra.size() & 1) extra.push_back(0);
        }
      }
      append(out, u32(0));
      append(out, extra);
    }
    for (const auto &b : blobs_) {
      append(out, b);
      if (out.size() & 1) out.push_back(0);
    }
    return out;
  }

  std::vector<uint8_t> u16(uint16_t v) const {
    return big_ ? std::vector<uint8_t>{uint8_t(v >> 8), uint8_t(v)} : std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)};
  }
  std::vector<uint8_t> u32(uint32_t v) const {
    // In little-endian order the halves are swapped as well as the bytes within them: 0x01020304
    // gives 02 01 and 04 03, then 04 03 02 01.
    std::vector<uint8_t> a = u16(uint16_t(v >> 16)), b = u16(uint16_t(v));
    if (!big_) std::swap(a, b);
    append(a, b);
    return a;
  }

 private:
  static void append(std::vector<uint8_t> &a, const std::vector<uint8_t> &b) { a.insert(a.end(), b.begin(), b.end()); }

  bool big_;
  std::vector<std::vector<Entry>> ifds_;
  std::vector<std::vector<uint8_t>> blobs_;
};

}  // namespace taglore_test
