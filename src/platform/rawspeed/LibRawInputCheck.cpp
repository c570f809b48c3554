#include "platform/rawspeed/LibRawInputCheck.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "taglore/ByteReader.h"

namespace rawspeed {
namespace {

constexpr int MAX_IFDS = 64;

uint32_t type_size(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

struct Walk {
  const taglore::ByteReader &r;
  std::set<uint32_t> seen;
  std::string problem;
  std::optional<uint64_t> maker_note;  // where its bytes start
  uint32_t maker_note_length = 0;

  void ifd(uint32_t offset, int depth) {
    while (offset != 0 && problem.empty() && depth < 4 && seen.size() < MAX_IFDS && seen.insert(offset).second) {
      const auto stated = r.u16(offset);
      if (!stated) return;
      // LibRaw reads the entries that are there, so a cut table is checked as far as it goes.
      const uint32_t n = uint32_t(std::min<uint64_t>(*stated, (r.size() - offset - 2) / 12));
      uint32_t dim_x = 0, dim_y = 0, pattern_count = 0;
      bool has_dims = false;
      std::vector<uint32_t> children;
      for (uint32_t i = 0; i < n; ++i) {
        const uint64_t at = uint64_t(offset) + 2 + 12 * uint64_t(i);
        const uint16_t tag = *r.u16(at), type = *r.u16(at + 2);
        const uint32_t count = *r.u32(at + 4);
        if (tag == 0x828D) {
          // Two SHORTs fit in the entry; any other form makes LibRaw read elsewhere.
          has_dims = type == 3 && count == 2;
          dim_x = *r.u16(at + 8);
          dim_y = *r.u16(at + 10);
        } else if (tag == 0x828E) {
          pattern_count = count;
        } else if ((tag == 0x014A || tag == 0x8769) && count >= 1) {
          children.push_back(*r.u32(at + 8));
        } else if (tag == 0x927C && !maker_note && type_size(type) == 1) {
          maker_note = count > 4 ? r.u32(at + 8).value_or(0) : at + 8;
          maker_note_length = count;
        }
      }
      // LibRaw takes a 36-entry pattern as X-Trans whatever its stated size,
      // and reads out of bounds unless the size is given as 6 x 6.
      if (pattern_count == 36 && !(has_dims && dim_x == 6 && dim_y == 6))
        problem = "CFA pattern of 36 entries without a 6 x 6 repeat size";
      for (uint32_t c : children) ifd(c, depth + 1);
      offset = r.u32(uint64_t(offset) + 2 + 12 * uint64_t(*stated)).value_or(0);
    }
  }
};

// Where LibRaw looks for a Nikon maker note's linearisation table: the value
// of its last tag 0x8C or 0x96.
std::optional<uint64_t> nikon_table(const taglore::ByteReader &r, uint64_t note, uint32_t length) {
  const uint8_t *head = r.at(note, std::min<uint64_t>(length, 18));
  if (head == nullptr) return std::nullopt;
  uint64_t base = 0, ifd = note;
  bool big = r.big_endian();
  if (length >= 18 && std::equal(head, head + 6, "Nikon")) {
    // A TIFF of its own after the 10-byte header; its offsets count from there.
    if (head[10] == 'M' && head[11] == 'M') big = true;
    else if (head[10] == 'I' && head[11] == 'I') big = false;
    else return std::nullopt;
    base = note + 10;
    ifd = base + taglore::ByteReader(head + 10, 8, big).u32(4).value_or(0);
  }
  const taglore::ByteReader n(r.data(), r.size(), big);
  const auto count = n.u16(ifd);
  if (!count) return std::nullopt;
  std::optional<uint64_t> table;
  for (uint32_t i = 0; i < *count && n.contains(ifd + 2 + 12 * uint64_t(i), 12); ++i) {
    const uint64_t at = ifd + 2 + 12 * uint64_t(i);
    const uint16_t tag = *n.u16(at), type = *n.u16(at + 2);
    const uint64_t bytes = uint64_t(*n.u32(at + 4)) * type_size(type);
    if (tag == 0x008C || tag == 0x0096) table = bytes > 4 ? base + *n.u32(at + 8) : at + 8;
  }
  return table;
}

// LibRaw 0.20 spreads the curve of a lossy NEF (table version 0x44 0x20 or
// 0x44 0x40) with a step it never sets when the curve has fewer than two
// points, and writes far outside its curve.
std::string nikon_curve_problem(const taglore::ByteReader &r, uint64_t table) {
  const auto v0 = r.u8(table), v1 = r.u8(table + 1);
  if (!v0 || !v1 || *v0 != 0x44 || (*v1 != 0x20 && *v1 != 0x40)) return {};
  // Past the end of the file LibRaw reads all ones.
  const uint32_t points = r.u16(table + 2 + 8).value_or(0xFFFF);
  if (points <= 1) return "Nikon curve of fewer than two points";
  return {};
}

}  // namespace

std::string libraw_input_problem(const uint8_t *data, size_t size) {
  if (data == nullptr || size < 8) return {};
  bool big;
  if (data[0] == 'I' && data[1] == 'I') big = false;
  else if (data[0] == 'M' && data[1] == 'M') big = true;
  else return {};
  const taglore::ByteReader r(data, size, big);
  Walk walk{r, {}, {}, {}, 0};
  walk.ifd(*r.u32(4), 0);
  if (walk.problem.empty() && walk.maker_note)
    if (const auto table = nikon_table(r, *walk.maker_note, walk.maker_note_length))
      walk.problem = nikon_curve_problem(r, *table);
  return walk.problem;
}

}  // namespace rawspeed
