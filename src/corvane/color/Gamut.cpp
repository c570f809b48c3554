/*
 * Blends a colour with its weighted luminance just far enough to lift its lowest component to
 * zero.
 */
#include "corvane/color/Gamut.h"

#include <algorithm>

namespace color {

Eigen::Vector3d desaturateIntoGamut(const Eigen::Vector3d &rgb, const Eigen::Vector3d &weights) {
  const double d = weights.dot(rgb);
  if (d <= 0.0) return Eigen::Vector3d::Zero();
  const double m = std::min({rgb.x(), rgb.y(), rgb.z(), 0.0});
  // With d = 0.5 and m = -0.5, t is 0.5 and the lowest component becomes 0.25 - 0.25 = 0.
  const double t = m / (m - d);
  return (t * d + (1.0 - t) * rgb.array()).matrix();
}

}  // namespace color
