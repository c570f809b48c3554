// The corvane_<name> entry points of the develop pipeline's maps: the bilateral
// grid and the highlight-recovery fields.
// Buffers: dimension 0 is x (columns), 1 is y (rows), 2 the channel; planar unless said
// otherwise. Each returns 0, or a negative halide_error_code_t: bad_type (-3) or
// bad_dimensions (-43) for a buffer of another type or rank, constraint_violated (-8) for a
// fixed min, extent or stride below not met, access_out_of_bounds (-4) for an input that
// does not cover what the output reads, requirement_failed (-27) for a requirement below,
// out_of_memory (-11) or a device error.
#pragma once

#include <cstdint>

#include <HalideRuntime.h>

extern "C" {

// Log-luminance bilateral grid, float (gx, gy, z, c): one cell per 8 x 8 pixels, z the
// range plane, c = 0 the weighted log-luminance and 1 the weight; grid mins 0.
// constructor: planar uint16 RGB (x, y, c = 0..2, mins 0), 1 / r_sigma planes (1 when
// r_sigma is out of range). blurrers: 5-tap binomial over x and y (and z), input and
// output of the same bounds, c = 0..1. cumsum: (gx, gy, k) for k = 0..planes, the running
// sum of the weights over z divided by their total, 0 past the last plane.
int corvane_bilateral_grid_loglum_constructor_8(halide_buffer_t *input, float r_sigma, float lum_r, float lum_g,
                                                float lum_b, halide_buffer_t *bilateral_grid);
int corvane_bilateral_grid_blurrer_spatially_and_range(halide_buffer_t *input, halide_buffer_t *blurred);
int corvane_bilateral_grid_blurrer_spatially(halide_buffer_t *input, halide_buffer_t *blurred);
int corvane_bilateral_grid_cumsum(halide_buffer_t *input, halide_buffer_t *normalized_cumsum);

// Highlight-recovery fields and their multigrid fill. Missing values are NaN.
// connectivity_map: planar uint16 RGB with rows packed (y stride = width), mins 0; output
//   uint8 (x, y, c = 0..1: to the right, downwards) of the input's size, rows packed; at
//   least 15 x 15.
// ratio_extractor: planar uint16 RGB (c = 0..2) to float (x, y, c = 0..3: three ratios
//   and a weight); lum_r, lum_g, lum_b > 0 (requirements); at least 32 x 8.
// field_mipmapper: float (x, y, c) to half size (2 x 2 means), the input's channels;
//   connectivity_mipmapper: uint8 with c = 0..1 to half size; both at least 16 x 16.
// field_gauss_seidel: one relaxation sweep; input, knowns and output float with c = 0..3,
//   connectivity uint8 with c = 0..1, all of one size; at least 16 x 16.
// field_upsampler: float c = 0..3 to double size (nearest); at least 16 x 16.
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
