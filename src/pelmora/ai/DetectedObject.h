// pelmora::ai::DetectedObject: one box a detector found, with the colours of the photo inside it.
#pragma once

#include <string>

#include <Eigen/Core>

namespace pelmora::ai {

struct DetectedObject {
  Eigen::Vector2f center = Eigen::Vector2f::Zero();  // relative to the image width and height
  Eigen::Vector2f extent = Eigen::Vector2f::Zero();  // half width and half height, relative
  std::string what;                                  // a line of the class-name file
  float confidence = 0.0f;
  Eigen::Vector3d mean_color = Eigen::Vector3d::Zero();   // XYZ, filled by the extraction
  Eigen::Matrix3d covar_color = Eigen::Matrix3d::Zero();  // XYZ

  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
};

}  // namespace pelmora::ai
