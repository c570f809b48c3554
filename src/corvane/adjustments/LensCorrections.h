// Lens-correction terms of an edit: distortion, vignetting and lateral chromatic aberration.
#pragma once

#include <cstdint>

#include <Eigen/Core>

namespace corvane {

struct LensDistortion {
  int32_t kind = 0;
  Eigen::Matrix<float, 5, 1> terms = (Eigen::Matrix<float, 5, 1>() << 1, 0, 0, 0, 0).finished();
};

struct LensVignetting {
  int32_t kind = 0;
  Eigen::Vector3f terms = Eigen::Vector3f::Zero();
};

struct LensTca {
  int32_t kind = 0;
  Eigen::Matrix<float, 6, 1> terms = (Eigen::Matrix<float, 6, 1>() << 1, 0, 0, 1, 0, 0).finished();
};

}  // namespace corvane
