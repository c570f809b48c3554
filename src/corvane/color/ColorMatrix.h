// Fixed-capacity colour matrices and vectors of a camera (up to 4 channels).
#pragma once

#include <Eigen/Core>

namespace corvane {

// XYZ to camera: one row per camera channel (at most 4), columns X, Y, Z.
// Unaligned so that the stored record keeps its byte layout.
using ColorMatrix = Eigen::Matrix<float, Eigen::Dynamic, 3, Eigen::ColMajor | Eigen::DontAlign, 4, 3>;
// Camera to XYZ: three rows, one column per camera channel.
using CameraToXYZMatrix =
    Eigen::Matrix<float, 3, Eigen::Dynamic, Eigen::ColMajor | Eigen::DontAlign, 3, 4>;
// One value per camera channel.
using ColorVector = Eigen::Matrix<float, Eigen::Dynamic, 1, Eigen::ColMajor | Eigen::DontAlign, 4, 1>;

}  // namespace corvane
