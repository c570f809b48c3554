#include "platform/rawspeed/LibRawInputCheck.h"

#include <algorithm>
#include <set>
#include <vector>

#include "taglore/ByteReader.h"

namespace rawspeed {
namespace {

constexpr int MAX_IFDS = 64;

struct Walk {
  const taglore::ByteReader &r;
  std::set<uint32_t> seen;
  std::string problem;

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

}  // namespace

std::string libraw_input_problem(const uint8_t *data, size_t size) {
  if (data == nullptr || size < 8) return {};
  bool big;
  if (data[0] == 'I' && data[1] == 'I') big = false;
  else if (data[0] == 'M' && data[1] == 'M') big = true;
  else return {};
  const taglore::ByteReader r(data, size, big);
  Walk walk{r, {}, {}};
  walk.ifd(*r.u32(4), 0);
  return walk.problem;
}

}  // namespace rawspeed
