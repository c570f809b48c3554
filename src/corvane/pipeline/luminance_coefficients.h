// corvane::pipeline::luminance_coefficients: the weights of a camera's channels in the luminance
// from which the bilateral grid and the highlight-ratio map are built.
#pragma once

#include <array>

#include "corvane/color/ColorInfo.h"

namespace corvane::pipeline {

// The Y row of the camera-to-XYZ matrix at D65; a weight of 0.05 or less stands for an
// unusable matrix, replaced by (0.2, 0.7, 0.1) for three channels, else 1/n each. Unused
// places are 0.
std::array<float, 4> luminance_coefficients(const ds::ColorInfo &color_info);

}  // namespace corvane::pipeline
