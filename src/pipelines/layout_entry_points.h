// The corvane_<name> entry points that resize, rotate, copy between layouts and
// pack for upload.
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

// Resize, bilinear with pixel centres at +0.5: uint16 (x, y, c) of any size to any size,
// the same channels (input channels start at 0 and match the output's); no minimum size.
// The uint16 output rounds to nearest; the float one is value / 65535.
int corvane_bilinear_resizer_u16(halide_buffer_t *input, halide_buffer_t *output);
int corvane_bilinear_resizer_u16_to_f32(halide_buffer_t *input, halide_buffer_t *output);

// Rotations of a planar 3-channel uint16 image; they compute on the host. The output's
// channels are 0..2; cw and ccw: output width = input height and height = input width,
// at least 16 x 16; ud: the input's size, at least 8 wide.
int corvane_rotate_cw(halide_buffer_t *input, halide_buffer_t *output);
int corvane_rotate_ccw(halide_buffer_t *input, halide_buffer_t *output);
int corvane_rotate_ud(halide_buffer_t *input, halide_buffer_t *output);

// Layout copies of uint16 (x, y, c), the same extents on both sides; the _gpu copy is for
// callers that chose a GPU compute API. Interleaved means the stride of x is the channel
// count and that of c is 1. from_interleaved: interleaved input to the output's layout
// (at least 8 x 4 on the processor); to_interleaved: any input layout to an interleaved
// output (at least 8 x 4).
int corvane_copy_u16_3d_from_interleaved_cpu(halide_buffer_t *input, halide_buffer_t *output);
int corvane_copy_u16_3d_from_interleaved_gpu(halide_buffer_t *input, halide_buffer_t *output);
int corvane_copy_u16_3d_to_interleaved_cpu(halide_buffer_t *input, halide_buffer_t *output);

// Upload formats of the develop view, from planar uint16 RGB (channels 0..2).
// Y16CoCg8 / Y12CoCg10: one uint32 word (x, y) per pixel, luminance in the top 16 or 12
// bits, Cg and Co below; at least 16 x 16. insert_alpha: interleaved uint16 (x, y, c),
// four channels, alpha 0; no minimum size.
int corvane_convert_RGB16_to_Y16CoCg8(halide_buffer_t *input, halide_buffer_t *output);
int corvane_convert_RGB16_to_Y12CoCg10(halide_buffer_t *input, halide_buffer_t *output);
int corvane_interleave_rgb16_insert_alpha(halide_buffer_t *input, halide_buffer_t *output);

}  // extern "C"
