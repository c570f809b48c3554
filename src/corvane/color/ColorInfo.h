// The colour description of a decoded raw image; its bytes are stored as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include <Eigen/Core>

#include "corvane/color/ColorMatrix.h"

namespace corvane::ds {

struct ColorInfo {
  ColorMatrix color_matrix_1 = ColorMatrix(0, 3);
  uint16_t calibration_illuminant_1 = 0;
  ColorMatrix color_matrix_2 = ColorMatrix(0, 3);
  uint16_t calibration_illuminant_2 = 0;  // 0: there is no second matrix
  ColorVector wb_coeffs = ColorVector(0);
  int32_t width = 0;
  int32_t height = 0;
  // As-shot white; unaligned like the matrices, for the stored layout.
  Eigen::Matrix<double, 2, 1, Eigen::DontAlign> illuminant_xy = Eigen::Vector2d::Zero();
  float expansion_factor = 1.0f;
  uint8_t reserved = 0;

  // XYZ to camera for a white: the two matrices mixed by colour temperature.
  ColorMatrix interpolate_color_matrix(const Eigen::Vector2d &white_xy) const;
  // Camera to XYZ for a white, scaled so that the equal camera response has Y = 1.
  CameraToXYZMatrix camera_to_xyz_matrix(const Eigen::Vector2d &white_xy) const;
  // Neutral description of a file without usable colour data.
  void set_identity(int channels);
};

static_assert(offsetof(ColorInfo, calibration_illuminant_1) == 56);
static_assert(offsetof(ColorInfo, color_matrix_2) == 64);
static_assert(offsetof(ColorInfo, calibration_illuminant_2) == 120);
static_assert(offsetof(ColorInfo, wb_coeffs) == 128);
static_assert(offsetof(ColorInfo, width) == 152);
static_assert(offsetof(ColorInfo, illuminant_xy) == 160);
static_assert(offsetof(ColorInfo, expansion_factor) == 176);
static_assert(offsetof(ColorInfo, reserved) == 180);
static_assert(sizeof(ColorInfo) == 184);

}  // namespace corvane::ds
