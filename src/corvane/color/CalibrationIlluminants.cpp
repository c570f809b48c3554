/*
 * Finds a light's chromaticity in a fixed switch where several codes share one light: 1, 9 and 21
 * all give D65. An empty result makes ColorInfo::interpolate_color_matrix fall back to its first
 * matrix.
 */
#include "corvane/color/CalibrationIlluminants.h"

namespace corvane::ds {

std::optional<Eigen::Vector2d> calibration_illuminant_xy(uint16_t code, bool first) {
  const Eigen::Vector2d A{0.44757, 0.40745}, D55{0.33242, 0.34743}, D65{0.31271, 0.32903},
      D75{0.29902, 0.31485}, F1{0.3131, 0.33727}, F2{0.37208, 0.37529};
  switch (code) {
    // As a second illuminant, 0 means there is no second matrix, so only the first gets a white,
    // close to equal energy.
    case 0:
      if (!first) return std::nullopt;
      return Eigen::Vector2d{0.3333, 0.3333};
    case 1: return D65;
    case 2: return F2;
    case 3: return A;
    case 4: return D55;
    case 9: return D65;
    case 10: return D75;
    case 11: return D75;
    case 12: return F1;
    case 13: return F1;
    case 14: return F2;
    case 15: return Eigen::Vector2d{0.4091, 0.3943};
    case 17: return A;
    case 18: return Eigen::Vector2d{0.34842, 0.35161};
    case 19: return Eigen::Vector2d{0.31006, 0.31616};
    case 20: return D55;
    case 21: return D65;
    case 22: return D75;
    case 23: return Eigen::Vector2d{0.34567, 0.3585};
    case 24: return A;
    default: return std::nullopt;
  }
}

}  // namespace corvane::ds
