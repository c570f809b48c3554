// The cone transform handed to the effects renderer, and its default.
#pragma once

#include <array>

#include <Eigen/Core>

namespace color {

struct ConeTransform {
  // (amplitude, phase) pairs of a hue harmonic series.
  using Harmonics = std::array<Eigen::Vector2d, 8>;

  Eigen::Matrix3d amcRGB_to_XYZ;
  Eigen::Matrix3d XYZ_to_amcRGB;
  double chroma_scale;
  Harmonics hue_shift;
  Harmonics inverse_hue_shift;
  Harmonics chroma_gain;
};

void initDefaultConeTransform(ConeTransform &transform);

}  // namespace color
