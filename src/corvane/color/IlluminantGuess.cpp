#include "corvane/color/IlluminantGuess.h"

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/color/PseudoInverse.h"
#include "base/log.h"

namespace corvane::ds {
namespace {

// Scales the matrix so that its pseudo-inverse maps the equal camera response
// to Y = 1; returns that pseudo-inverse.
CameraToXYZMatrix normalise(ColorMatrix &m) {
  CameraToXYZMatrix p = pseudo_inverse(m);
  const float s = p.row(1).sum();
  m *= s;
  p /= s;
  return p;
}

Eigen::VectorXf neutral_response(const ColorVector &wb_coeffs) {
  return wb_coeffs.cast<float>().cwiseInverse();
}

// A zero or broken multiplier would carry a non-finite white into every render.
Eigen::Vector2d checked_white(const Eigen::Vector2d &xy) {
  if (xy.allFinite()) return xy;
  log::cv().warn("Illuminant guess is not finite, using D65");
  return color::whitepointD65xy();
}

}  // namespace

void guess_illuminant(ColorInfo &info, const ColorMatrix &matrix, uint16_t illuminant,
                      const ColorVector &wb_coeffs) {
  info.color_matrix_1 = matrix;
  info.calibration_illuminant_1 = illuminant;
  info.calibration_illuminant_2 = 0;
  const CameraToXYZMatrix p = normalise(info.color_matrix_1);
  info.wb_coeffs = wb_coeffs;
  const Eigen::Vector3f XYZ = p * neutral_response(info.wb_coeffs);
  const Eigen::Vector2d xy = color::XYZToXy(XYZ.cast<double>());
  log::cv().debug("Illuminant guess: {} {}", xy.x(), xy.y());
  info.illuminant_xy = checked_white(xy);
}

void refine_illuminant_guess(ColorInfo &info, const ColorMatrix &matrix_1, uint16_t illuminant_1,
                             const ColorMatrix &matrix_2, uint16_t illuminant_2,
                             const ColorVector &wb_coeffs) {
  info.color_matrix_1 = matrix_1;
  info.calibration_illuminant_1 = illuminant_1;
  info.color_matrix_2 = matrix_2;
  info.calibration_illuminant_2 = illuminant_2;
  info.wb_coeffs = wb_coeffs;
  // Both matrices get the scale later renders use, before the white is
  // estimated from their mix; otherwise the weights would mean other mixes.
  normalise(info.color_matrix_1);
  normalise(info.color_matrix_2);
  info.illuminant_xy = {0.3333, 0.3333};
  const Eigen::VectorXf r = neutral_response(info.wb_coeffs);
  for (int it = 0; it < 3; ++it) {
    const CameraToXYZMatrix m = info.camera_to_xyz_matrix(info.illuminant_xy);
    const Eigen::Vector3f XYZ = m * r;
    const Eigen::Vector2d xy = color::XYZToXy(XYZ.cast<double>());
    log::cv().debug("Illuminant guess [it {}]: {} {}", it, xy.x(), xy.y());
    info.illuminant_xy = checked_white(xy);
  }
}

}  // namespace corvane::ds
