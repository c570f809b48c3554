// Filling the colour part of a ColorInfo and estimating its as-shot white.
#pragma once

#include <cstdint>

#include "corvane/color/ColorInfo.h"

namespace corvane::ds {

// One calibration matrix: stores it normalised and the white its neutral maps to.
void guess_illuminant(ColorInfo &info, const ColorMatrix &matrix, uint16_t illuminant,
                      const ColorVector &wb_coeffs);
// Two calibration matrices: stores both normalised and refines the white in
// three rounds of interpolation.
void refine_illuminant_guess(ColorInfo &info, const ColorMatrix &matrix_1, uint16_t illuminant_1,
                             const ColorMatrix &matrix_2, uint16_t illuminant_2,
                             const ColorVector &wb_coeffs);

}  // namespace corvane::ds
