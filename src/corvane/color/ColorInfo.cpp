/*
 * Derives the matrices between camera and XYZ for a given white. The stored XYZ-to-camera matrices
 * are mixed by colour temperature, and the mix is then inverted and scaled for
 * camera_to_xyz_matrix.
 */
#include "corvane/color/ColorInfo.h"

#include <algorithm>

#include "corvane/color/CalibrationIlluminants.h"
#include "corvane/color/Constants.h"
#include "corvane/color/PseudoInverse.h"
#include "corvane/color/Temperature.h"

namespace corvane::ds {

ColorMatrix ColorInfo::interpolate_color_matrix(const Eigen::Vector2d &white_xy) const {
  if (calibration_illuminant_2 == 0) return color_matrix_1;
  const auto c1 = calibration_illuminant_xy(calibration_illuminant_1, true);
  const auto c2 = calibration_illuminant_xy(calibration_illuminant_2, false);
  // A code without a known light, or two lights of one temperature, leave no
  // meaningful weight: the first matrix stands alone.
  if (!c1 || !c2 || color_matrix_2.rows() != color_matrix_1.rows()) return color_matrix_1;
  const double T1 = color::xyToCctTint(*c1).x();
  const double T2 = color::xyToCctTint(*c2).x();
  // Equal temperatures would make the divisor below zero.
  if (T1 == T2) return color_matrix_1;
  const double Tw = color::xyToCctTint(white_xy).x();
  // For lights at 2800 and 6500, a white at 4650 gives 0.5. The formula holds in either order of
  // the lights, and whites beyond them use the nearer matrix alone.
  const float t = float(std::clamp((Tw - T1) / (T2 - T1), 0.0, 1.0));
  // Every row: four-channel cameras keep their fourth.
  return ((1.0f - t) * color_matrix_1 + t * color_matrix_2).eval();
}

CameraToXYZMatrix ColorInfo::camera_to_xyz_matrix(const Eigen::Vector2d &white_xy) const {
  const CameraToXYZMatrix p = pseudo_inverse(interpolate_color_matrix(white_xy));
  // Row 1 is Y, and its sum is the Y of a camera response of all ones; dividing by it makes that Y
  // equal 1.
  const float s = p.row(1).sum();
  return p / s;
}

void ColorInfo::set_identity(int channels) {
  color_matrix_1 = ColorMatrix::Zero(channels, 3);
  // With four channels the last row stays zero.
  for (int i = 0; i < std::min(channels, 3); ++i) color_matrix_1(i, i) = 1.0f;
  // Code 21 is D65, matching the white set below.
  calibration_illuminant_1 = 21;
  wb_coeffs = ColorVector::Ones(channels);
  illuminant_xy = color::whitepointD65xy();
}

}  // namespace corvane::ds
