/*
 * Reads the luminance weights from a camera's colour matrix, with fallback weights for an unusable
 * one.
 */
#include "corvane/pipeline/luminance_coefficients.h"

#include <algorithm>

#include "corvane/color/Constants.h"

namespace corvane::pipeline {

std::array<float, 4> luminance_coefficients(const ds::ColorInfo &color_info) {
  const CameraToXYZMatrix m = color_info.camera_to_xyz_matrix(color::whitepointD65xy());
  const int n = std::min<int>(int(m.cols()), 4);
  std::array<float, 4> c{};
  bool unusable = false;
  for (int i = 0; i < n; ++i) {
    c[size_t(i)] = m(1, i);
    // Written as a negated test so that NaN is caught too. One bad weight rejects the whole row,
    // as 0.04 does in (0.3, 0.6, 0.04).
    unusable |= !(c[size_t(i)] > 0.05f);
  }
  if (unusable) {
    if (n == 3)
      c = {0.2f, 0.7f, 0.1f, 0.0f};
    else
      for (int i = 0; i < n; ++i) c[size_t(i)] = 1.0f / float(n);
  }
  return c;
}

}  // namespace corvane::pipeline
