// vunt::Rectangle: an axis-aligned rectangle by its minimum and maximum corners.
#pragma once

#include "vunt/Vec2.h"

namespace vunt {

struct Rectangle {
  vec2 min, max;
  bool contains_strictly(vec2 p) const { return min.x < p.x && p.x < max.x && min.y < p.y && p.y < max.y; }
  bool contains(vec2 p) const { return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y; }
  vec2 size() const { return max - min; }
};

}  // namespace vunt
