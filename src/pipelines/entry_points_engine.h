// The corvane_<name> entry points of the Nazari demosaic, the histograms and
// colour transforms, the bilateral grid and the highlight-recovery fields.
#pragma once

#include <cstdint>

#include <HalideRuntime.h>

extern "C" {

// Edge-adaptive Bayer demosaic; (offset_x, offset_y) is the green sample of a red row.
int corvane_demosaic_bayer_nazari_uint16(halide_buffer_t *raw_buffer, float normalize, uint16_t black_levels_0,
                                         uint16_t black_levels_1, uint16_t black_levels_2,
                                         uint16_t black_levels_3, int32_t offset_x, int32_t offset_y,
                                         halide_buffer_t *output);

// Image statistics and detector inputs.
int corvane_histogram_u16(halide_buffer_t *input, float lum_coeffs_0, float lum_coeffs_1, float lum_coeffs_2,
                          halide_buffer_t *histogram);
int corvane_normalize_histogram_u32_u16(halide_buffer_t *input_histogram, halide_buffer_t *output_histogram);
int corvane_linear_color_transform_sqrt_f32(halide_buffer_t *buffer, halide_buffer_t *matrix,
                                            halide_buffer_t *output);
int corvane_linear_color_transform_sqrt_interleaved_u16_to_u8(halide_buffer_t *buffer, halide_buffer_t *matrix,
                                                              halide_buffer_t *output);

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
int corvane_field_upsampler(halide_buffer_t *input, halide_buffer_t *output);

}  // extern "C"
