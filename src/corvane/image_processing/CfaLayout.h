// CfaLayout: which mosaic a sensor has and where its pattern starts.
#pragma once

#include <cstdint>

namespace corvane::ds {

struct CfaLayout {
  enum Kind : int32_t { BAYER = 0, XTRANS = 1, OTHER = 2 };
  // Bayer: the red photosite within the 2x2 cell at the origin (RGGB (0, 0),
  // GRBG (1, 0), GBRG (0, 1), BGGR (1, 1)). X-Trans: where the reference
  // 6x6 pattern starts.
  int32_t kind = OTHER;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
};

}  // namespace corvane::ds
