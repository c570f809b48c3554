// The corvane_<name> entry points of histograms and colour transforms.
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

// Image statistics and detector inputs.
// histogram_u16: planar uint16 RGB (c = 0..2), at least 17 x 17 (requirement), to
//   uint32 (c, bin) with c = 0..3 (R, G, B, weighted luminance) interleaved (stride of c
//   1, of bin 4) and bin = 0..1023 (value >> 6).
// normalize_histogram_u32_u16: uint32 (c = 0..3, bin) of a multiple of 256 bins, stride of
//   c 1, to uint16 of the same bins, each channel scaled so that its fullest bin is 65535
//   or 65534 (an empty channel stays 0).
// linear_color_transform_sqrt: planar (x, y, c = 0..2), matrix float (9) stored by
//   columns; the clamped result's square root. _f32: float to planar float; at least 8 wide
//   on the processor, 16 x 16 on a GPU. _interleaved_u16_to_u8: uint16 to interleaved uint8
//   (strides 3, 3 x width, 1), 255 for 1.0.
int corvane_histogram_u16(halide_buffer_t *input, float lum_coeffs_0, float lum_coeffs_1, float lum_coeffs_2,
                          halide_buffer_t *histogram);
int corvane_normalize_histogram_u32_u16(halide_buffer_t *input_histogram, halide_buffer_t *output_histogram);
int corvane_linear_color_transform_sqrt_f32(halide_buffer_t *buffer, halide_buffer_t *matrix,
                                            halide_buffer_t *output);
int corvane_linear_color_transform_sqrt_interleaved_u16_to_u8(halide_buffer_t *buffer, halide_buffer_t *matrix,
                                                              halide_buffer_t *output);

}  // extern "C"
