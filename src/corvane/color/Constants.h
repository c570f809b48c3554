// Standard whites, primaries and RGB-to-XYZ matrices of the colour library.
#pragma once

#include <array>

#include <Eigen/Core>

namespace color {

// Three xy chromaticities: red, green, blue.
using Primaries = std::array<Eigen::Vector2d, 3>;

Eigen::Vector3d whitepointD65XYZ();
Eigen::Vector2d whitepointD65xy();
Primaries primariesSRGB();
Primaries primariesProPhoto();
Eigen::Matrix3d sRGBToXYZMatrix();

// Columns are the primaries as XYZ with Y = 1, scaled so that RGB (1, 1, 1)
// maps to the given white.
Eigen::Matrix3d rgbToXYZMatrix(const Primaries &primaries, const Eigen::Vector3d &white_XYZ);

}  // namespace color
