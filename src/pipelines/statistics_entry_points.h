// The corvane_<name> entry points of histograms and colour transforms.
// Each returns 0 or a negative Halide error code.
#pragma once

#include <cstdint>

#include <HalideRuntime.h>

extern "C" {

// Image statistics and detector inputs.
int corvane_histogram_u16(halide_buffer_t *input, float lum_coeffs_0, float lum_coeffs_1, float lum_coeffs_2,
                          halide_buffer_t *histogram);
int corvane_normalize_histogram_u32_u16(halide_buffer_t *input_histogram, halide_buffer_t *output_histogram);
int corvane_linear_color_transform_sqrt_f32(halide_buffer_t *buffer, halide_buffer_t *matrix,
                                            halide_buffer_t *output);
int corvane_linear_color_transform_sqrt_interleaved_u16_to_u8(halide_buffer_t *buffer, halide_buffer_t *matrix,
                                                              halide_buffer_t *output);

}  // extern "C"
