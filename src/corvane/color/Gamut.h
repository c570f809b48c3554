// Pulling an RGB colour with negative components back into gamut.
#pragma once

#include <Eigen/Core>

namespace color {

// Moves rgb towards the grey of equal weighted luminance until no component is
// negative; a non-positive luminance gives black.
Eigen::Vector3d desaturateIntoGamut(const Eigen::Vector3d &rgb, const Eigen::Vector3d &weights);

}  // namespace color
