// iPoint2D: an integer position or size (x, y) of the raw-decoding layer.
#pragma once

#include <cstdint>

namespace rawspeed {

struct iPoint2D {
  int32_t x = 0;
  int32_t y = 0;

  iPoint2D() = default;
  iPoint2D(int32_t x_, int32_t y_) : x(x_), y(y_) {}
  int64_t area() const { return int64_t(x) * y; }
  bool operator==(const iPoint2D &) const = default;
};

}  // namespace rawspeed
