/*
 * Inverts a 3x3 matrix as its transposed cofactors divided by the determinant, which must not be
 * zero.
 */
#include "corvane/color/MatrixInverse.h"

namespace color {

Eigen::Matrix3d inverse3x3(const Eigen::Matrix3d &m) {
  const double a = m(0, 0), b = m(0, 1), c = m(0, 2);
  const double d = m(1, 0), e = m(1, 1), f = m(1, 2);
  const double g = m(2, 0), h = m(2, 1), i = m(2, 2);
  // The first row's cofactors serve twice: for the determinant and as the result's first column.
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  Eigen::Matrix3d r;
  r << A, -(b * i - c * h), b * f - c * e,  //
      B, a * i - c * g, -(a * f - c * d),   //
      C, -(a * h - b * g), a * e - b * d;
  return r / det;
}

}  // namespace color
