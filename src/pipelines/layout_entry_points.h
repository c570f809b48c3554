// The corvane_<name> entry points that resize, rotate, copy between layouts and
// pack for upload.
// Each returns 0 or a negative Halide error code.
#pragma once

#include <cstdint>

#include <HalideRuntime.h>

extern "C" {

// Resize (any size, bilinear).
int corvane_bilinear_resizer_u16(halide_buffer_t *input, halide_buffer_t *output);
int corvane_bilinear_resizer_u16_to_f32(halide_buffer_t *input, halide_buffer_t *output);

// Rotations of a planar 3-channel image; they compute on the host.
int corvane_rotate_cw(halide_buffer_t *input, halide_buffer_t *output);
int corvane_rotate_ccw(halide_buffer_t *input, halide_buffer_t *output);
int corvane_rotate_ud(halide_buffer_t *input, halide_buffer_t *output);

// Layout copies; the _gpu copy is for callers that chose a GPU compute API.
int corvane_copy_u16_3d_from_interleaved_cpu(halide_buffer_t *input, halide_buffer_t *output);
int corvane_copy_u16_3d_from_interleaved_gpu(halide_buffer_t *input, halide_buffer_t *output);
int corvane_copy_u16_3d_to_interleaved_cpu(halide_buffer_t *input, halide_buffer_t *output);

// Upload formats of the develop view.
int corvane_convert_RGB16_to_Y16CoCg8(halide_buffer_t *input, halide_buffer_t *output);
int corvane_convert_RGB16_to_Y12CoCg10(halide_buffer_t *input, halide_buffer_t *output);
int corvane_interleave_rgb16_insert_alpha(halide_buffer_t *input, halide_buffer_t *output);

}  // extern "C"
