// Chromaticities of the EXIF light-source codes that calibration matrices name.
#pragma once

#include <cstdint>
#include <optional>

#include <Eigen/Core>

namespace corvane::ds {

// Empty for codes without an entry (5 to 8, 16, above 24); code 0 is valid
// only for the first matrix, so `first` tells which one asks.
std::optional<Eigen::Vector2d> calibration_illuminant_xy(uint16_t code, bool first);

}  // namespace corvane::ds
