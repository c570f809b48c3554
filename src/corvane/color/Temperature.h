// Colour temperature and tint: the white-balance model, and the CIE daylight locus.
#pragma once

#include <Eigen/Core>

namespace color {

// Chromaticity of the temperature locus; T is clamped to [1000, 40000] K.
Eigen::Vector2d cctToXy(double T);
// Moves the locus point along a fixed OKLab a-b direction; positive tint is greener.
Eigen::Vector2d cctTintToXy(double T, double tint);
// Inverse of cctTintToXy by a damped Newton search: (T in [1000, 50000], tint in [-1, 1]).
// A non-finite chromaticity gives the search's start, (6500, 0).
Eigen::Vector2d xyToCctTint(const Eigen::Vector2d &xy);
// Throws std::out_of_range outside 4000 K to 25000 K.
Eigen::Vector2d daylightCctToXy(double T);

}  // namespace color
