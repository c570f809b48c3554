// Left pseudo-inverse (AᵀA)⁻¹Aᵀ of a single-precision matrix, computed in double.
#pragma once

#include <Eigen/Core>

#include "corvane/color/ColorMatrix.h"

namespace corvane {

Eigen::MatrixXf pseudo_inverse(const Eigen::MatrixXf &a);
// The least-squares camera-to-XYZ matrix of an XYZ-to-camera matrix.
CameraToXYZMatrix pseudo_inverse(const ColorMatrix &a);

}  // namespace corvane
