#include "corvane/adjustments/Gradients.h"

#include <algorithm>

namespace corvane {

std::array<float, 4> elliptical_gradient_inverse_shape(const EllipticalGradient &g) {
  const Eigen::Vector2d u = g.control_vec_0.cast<double>(), v = g.control_vec_1.cast<double>();
  double a = u.x() * u.x() + v.x() * v.x();
  double b = u.x() * u.y() + v.x() * v.y();
  double d = u.y() * u.y() + v.y() * v.y();
  double det = a * d - b * b;
  // An ellipse of about a thousandth of the image: far below anything drawn.
  constexpr double kMinDet = 1e-12, kEpsilon = 1e-6;
  if (!(det > kMinDet * std::max(1.0, a * d))) {
    // Relative, so that large parallel control vectors do not absorb it.
    const double e = kEpsilon * std::max(1.0, a + d);
    a += e;
    d += e;
    det = a * d - b * b;
  }
  return {float(d / det), float(-b / det), float(-b / det), float(a / det)};
}

}  // namespace corvane
