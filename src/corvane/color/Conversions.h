// Conversions between XYZ, xy, xyY, CIELAB (divided by 100) and OKLab.
#pragma once

#include <Eigen/Core>

namespace color {

Eigen::Vector3d xyToXYZ(const Eigen::Vector2d &xy, double Y);
Eigen::Vector2d XYZToXy(const Eigen::Vector3d &XYZ);
Eigen::Vector3d XYZToXyY(const Eigen::Vector3d &XYZ);
Eigen::Vector3d xyYToXYZ(const Eigen::Vector3d &xyY);
// L in [0, 1], a and b are a*/100 and b*/100.
Eigen::Vector3d LabToXYZ(const Eigen::Vector3d &Lab, const Eigen::Vector3d &white_XYZ);
Eigen::Vector3d XYZToOKLab(const Eigen::Vector3d &XYZ);
Eigen::Vector3d OKLabToXYZ(const Eigen::Vector3d &Lab);

}  // namespace color
