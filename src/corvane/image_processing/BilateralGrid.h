// corvane::image_processing::BilateralGrid: a photo's log luminance in 8 x 8 cells and range
// bins, with its blurred forms and the normalised cumulative histogram the shaders sample.
#pragma once

#include <Eigen/Core>

#include "corvane/common/halide_buffer.h"
#include "base/result.h"

namespace corvane::image_processing {

// Channel 1 of a cell is a weight (a prior plus 1/64 per pixel in the bin), channel 0 the
// weighted log luminance; their ratio is the bin's mean log luminance.
struct BilateralGrid {
  HalideBuffer<float, 4> grid;  // w x h x bins x 2
  float spatial_sigma = 8.0f;
  float range_sigma = 0.0f;     // 1 / bins
  Eigen::Vector2f sample_correction_factor = Eigen::Vector2f(1.0f, 1.0f);  // W / (8 w), H / (8 h)
  HalideBuffer<float, 4> blurred;        // grid blurred along z, x and y
  HalideBuffer<float, 4> blurred_twice;  // blurred, blurred again along x and y
  HalideBuffer<float, 3> cumsum;         // w x h x (bins + 1), 0 to 1 along z

  Result<void> blur_spatially_and_range();
  Result<void> blur_spatially();
  Result<void> compute_cumsum(bool from_blurred);
};

// The complete grid of a planar 16-bit RGB image; `expansion_factor` brings the white level
// to full scale. Errors are the pipelines' codes.
Result<BilateralGrid> construct_bilateral_grid(const HalideBuffer<uint16_t, 3> &image, float lum_r, float lum_g,
                                               float lum_b, float expansion_factor, float range_sigma);

}  // namespace corvane::image_processing
