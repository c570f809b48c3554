// Closed-form 3x3 inverse (cofactors), used where results must match to the last bit.
#pragma once

#include <Eigen/Core>

namespace color {

Eigen::Matrix3d inverse3x3(const Eigen::Matrix3d &m);

}  // namespace color
