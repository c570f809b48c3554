/*
 * Collects IFD entries and data blocks, and turns them into a TIFF file in bytes(). Values are
 * encoded in the chosen byte order as they are added, while references to IFDs and blocks stay
 * indices until the layout is known. That lets an entry point to an IFD that is still being
 * filled. bytes() first computes all offsets and then writes; both passes must count sizes alike,
 * or the offsets would miss their targets.
 */
#include "TiffBuilder.h"

#include <algorithm>
#include <stdexcept>

namespace tiffwrite {

// Returns the index the other methods take. The header points to index 0; further IFDs aren't
// chained and need an ifd_offset() entry to be found.
int TiffBuilder::add_ifd() {
  ifds_.emplace_back();
  return int(ifds_.size() - 1);
}

int TiffBuilder::add_block(std::vector<uint8_t> data, uint32_t alignment) {
  // An alignment of 0 becomes 1, because bytes() divides by it.
  blocks_.push_back({std::move(data), std::max<uint32_t>(alignment, 1)});
  return int(blocks_.size() - 1);
}

void TiffBuilder::put16(std::vector<uint8_t> &out, uint16_t v) const {
  if (big_) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
  } else {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
}

void TiffBuilder::put32(std::vector<uint8_t> &out, uint32_t v) const {
  // Big-endian shifts by 24, 16, 8, 0 and little-endian by 0, 8, 16, 24.
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (big_ ? 24 - 8 * i : 8 * i)));
}

void TiffBuilder::add(int ifd, Entry e) {
  // Checks the IFD that receives the entry; the target of a reference is checked later, in
  // bytes().
  if (ifd < 0 || size_t(ifd) >= ifds_.size()) throw std::out_of_range("no such IFD");
  ifds_[size_t(ifd)].push_back(std::move(e));
}

void TiffBuilder::shorts(int ifd, uint16_t tag, std::initializer_list<uint16_t> values) {
  Entry e{tag, SHORT, uint32_t(values.size()), {}};
  for (uint16_t v : values) put16(e.value, v);
  add(ifd, std::move(e));
}

void TiffBuilder::longs(int ifd, uint16_t tag, std::initializer_list<uint32_t> values) {
  Entry e{tag, LONG, uint32_t(values.size()), {}};
  for (uint32_t v : values) put32(e.value, v);
  add(ifd, std::move(e));
}

void TiffBuilder::ascii(int ifd, uint16_t tag, const std::string &text) {
  // The count includes the terminating zero: "NIKON D850" has 10 characters and a count of 11.
  Entry e{tag, ASCII, uint32_t(text.size() + 1), {text.begin(), text.end()}};
  e.value.push_back(0);
  add(ifd, std::move(e));
}

void TiffBuilder::bytes(int ifd, uint16_t tag, uint16_t type, std::vector<uint8_t> values) {
  // The count equals the number of bytes, which fits one-byte types such as BYTE and UNDEFINED.
  const uint32_t n = uint32_t(values.size());
  add(ifd, Entry{tag, type, n, std::move(values)});
}

void TiffBuilder::rationals(int ifd, uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>> &values) {
  Entry e{tag, RATIONAL, uint32_t(values.size()), {}};
  for (const auto &[n, d] : values) {
    put32(e.value, n);
    put32(e.value, d);
  }
  add(ifd, std::move(e));
}

void TiffBuilder::srationals(int ifd, uint16_t tag, const std::vector<std::pair<int32_t, int32_t>> &values) {
  Entry e{tag, SRATIONAL, uint32_t(values.size()), {}};
  for (const auto &[n, d] : values) {
    // The cast keeps the two's complement bits, so -1 is stored as 0xFFFFFFFF.
    put32(e.value, uint32_t(n));
    put32(e.value, uint32_t(d));
  }
  add(ifd, std::move(e));
}

void TiffBuilder::ifd_offset(int ifd, uint16_t tag, int target_ifd) {
  // Four placeholder bytes keep the entry within the inline limit, so the layout pass reserves no
  // extra space for it.
  Entry e{tag, LONG, 1, std::vector<uint8_t>(4, 0)};
  e.ref_ifd = target_ifd;
  add(ifd, std::move(e));
}

void TiffBuilder::block_offset(int ifd, uint16_t tag, int block) {
  Entry e{tag, LONG, 1, std::vector<uint8_t>(4, 0)};
  e.ref_block = block;
  add(ifd, std::move(e));
}

std::vector<uint8_t> TiffBuilder::bytes() const {
  // Works on a copy, so the builder stays unchanged. TIFF wants entries in ascending tag order;
  // the stable sort leaves equal tags in the order they were added.
  std::vector<std::vector<Entry>> ifds = ifds_;
  for (auto &entries : ifds)
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.tag < b.tag; });

  // Each IFD, then its out-of-line values (at even offsets); the blocks after all IFDs.
  std::vector<uint32_t> ifd_at(ifds.size());
  uint32_t at = 8;
  for (size_t i = 0; i < ifds.size(); ++i) {
    ifd_at[i] = at;
    // Two bytes of entry count, twelve per entry and four for the next-IFD offset: 10 entries take
    // 126 bytes.
    at += 2 + 12 * uint32_t(ifds[i].size()) + 4;
    for (const Entry &e : ifds[i])
      if (e.value.size() > 4) at += uint32_t((e.value.size() + 1) & ~size_t(1));
  }
  std::vector<uint32_t> block_at(blocks_.size());
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const uint32_t a = blocks_[i].alignment;
    // Rounds up to a multiple of the alignment: 13 with alignment 4 becomes 16.
    at = (at + a - 1) / a * a;
    block_at[i] = at;
    at += uint32_t(blocks_[i].data.size());
  }

  std::vector<uint8_t> out;
  out.reserve(at);
  if (big_) out.insert(out.end(), {'M', 'M'});
  else out.insert(out.end(), {'I', 'I'});
  put16(out, 42);
  put32(out, ifds.empty() ? 0 : ifd_at[0]);
  for (size_t i = 0; i < ifds.size(); ++i) {
    uint32_t values_at = ifd_at[i] + 2 + 12 * uint32_t(ifds[i].size()) + 4;
    std::vector<uint8_t> values;
    put16(out, uint16_t(ifds[i].size()));
    for (const Entry &e : ifds[i]) {
      put16(out, e.tag);
      put16(out, e.type);
      put32(out, e.count);
      if (e.ref_ifd >= 0) {
        // at() throws std::out_of_range if the reference names an IFD that was never added.
        put32(out, ifd_at.at(size_t(e.ref_ifd)));
      } else if (e.ref_block >= 0) {
        put32(out, block_at.at(size_t(e.ref_block)));
      } else if (e.value.size() <= 4) {
        // Short values sit at the front of the four-byte field: a big-endian SHORT of 1 is written
        // as 00 01 00 00.
        std::vector<uint8_t> v = e.value;
        v.resize(4, 0);
        out.insert(out.end(), v.begin(), v.end());
      } else {
        put32(out, values_at + uint32_t(values.size()));
        values.insert(values.end(), e.value.begin(), e.value.end());
        // Matches the rounding in the layout pass: a 5-byte value takes 6 bytes, so the next one
        // starts at an even offset.
        if (values.size() & 1) values.push_back(0);
      }
    }
    put32(out, 0);
    out.insert(out.end(), values.begin(), values.end());
  }
  for (size_t i = 0; i < blocks_.size(); ++i) {
    // Fills the alignment gap with zeros. Nothing follows the last block, so it ends exactly at
    // the end of the file.
    out.resize(block_at[i], 0);
    out.insert(out.end(), blocks_[i].data.begin(), blocks_[i].data.end());
  }
  return out;
}

}  // namespace tiffwrite
