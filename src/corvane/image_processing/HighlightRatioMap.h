// corvane::image_processing::compute_highlight_ratio_map: the log ratios between a photo's
// colour channels where they are measured, carried into clipped areas by an edge-aware
// multigrid relaxation, with a confidence.
#pragma once

#include <array>
#include <cstdint>

#include "corvane/common/halide_buffer.h"
#include "base/result.h"

namespace corvane::image_processing {

// How the relaxation runs for an image whose shorter side has `short_side` pixels.
struct HighlightRatioSchedule {
  int32_t log2_short_side = 0;  // L, truncated
  int32_t steps = 0;            // halvings of the pyramid
  int32_t levels = 1;
};
HighlightRatioSchedule highlight_ratio_schedule(int32_t short_side);

// Threshold of sweep s (0..40) of the upward pass at f = (j + 1) / levels.
uint8_t highlight_ratio_threshold(int32_t sweep, float f);

// W x H x 4 floats, planar: ln r - ln g, ln g - ln b, ln b - ln r (NaN where nothing is
// known) and a confidence. `coefficients` are the camera channels' luminance weights.
Result<HalideBuffer<float, 3>> compute_highlight_ratio_map(const HalideBuffer<uint16_t, 3> &image,
                                                           const std::array<float, 4> &coefficients,
                                                           float expansion_factor);

}  // namespace corvane::image_processing
