// The corvane_<name> entry points of the develop pipeline's maps: the bilateral
// grid and the highlight-recovery fields.
// Each returns 0 or a negative Halide error code.
#pragma once

#include <cstdint>

#include <HalideRuntime.h>

extern "C" {

// Log-luminance bilateral grid.
int corvane_bilateral_grid_loglum_constructor_8(halide_buffer_t *input, float r_sigma, float lum_r, float lum_g,
                                                float lum_b, halide_buffer_t *bilateral_grid);
int corvane_bilateral_grid_blurrer_spatially_and_range(halide_buffer_t *input, halide_buffer_t *blurred);
int corvane_bilateral_grid_blurrer_spatially(halide_buffer_t *input, halide_buffer_t *blurred);
int corvane_bilateral_grid_cumsum(halide_buffer_t *input, halide_buffer_t *normalized_cumsum);

// Highlight-recovery fields and their multigrid fill.
int corvane_connectivity_map(halide_buffer_t *input, float norm, halide_buffer_t *connectivity);
int corvane_highlight_ratio_extractor(halide_buffer_t *input, float inverse_max, float lum_r, float lum_g,
                                      float lum_b, halide_buffer_t *ratio_map);
int corvane_field_mipmapper(halide_buffer_t *input, halide_buffer_t *output);
int corvane_connectivity_mipmapper(halide_buffer_t *input, halide_buffer_t *output);
int corvane_field_gauss_seidel(bool use_input, halide_buffer_t *input, halide_buffer_t *knowns, float knowns_lambda,
                               halide_buffer_t *connectivity, uint8_t conn_threshold, halide_buffer_t *output);
// Ten sweeps in a row with use_input true, sweep i at thresholds(i); the
// result of ten corvane_field_gauss_seidel calls into alternating buffers.
// `output` has the input's extents.
int corvane_field_relaxation_10(halide_buffer_t *input, halide_buffer_t *knowns, float knowns_lambda,
                                halide_buffer_t *connectivity, halide_buffer_t *thresholds, halide_buffer_t *output);
int corvane_field_upsampler(halide_buffer_t *input, halide_buffer_t *output);

}  // extern "C"
