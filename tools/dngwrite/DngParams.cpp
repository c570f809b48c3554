/*
 * Maps a photosite to its colour index by looking up its position in a repeating tile.
 */
#include "DngParams.h"

namespace dngwrite {

const char XTRANS_REFERENCE[6][7] = {"GBRGRB", "RGGBGG", "BGGRGG", "GRBGBR", "BGGRGG", "RGGBGG"};

int cfa_color(const DngParams &params, uint32_t x, uint32_t y) {
  if (params.cfa == Cfa::XTRANS) {
    // The second modulo keeps the index in 0..5 when the offset exceeds x: 0 - 2 gives -2, then 4.
    const int c = ((int(x) - params.xtrans_offset_x) % 6 + 6) % 6;
    const int r = ((int(y) - params.xtrans_offset_y) % 6 + 6) % 6;
    const char ch = XTRANS_REFERENCE[r][c];
    return ch == 'R' ? 0 : ch == 'G' ? 1 : 2;
  }
  // Rows follow the order of the Cfa enumerators, so the two must change together.
  static constexpr int PATTERNS[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
  return PATTERNS[int(params.cfa)][(y & 1) * 2 + (x & 1)];
}

}  // namespace dngwrite
