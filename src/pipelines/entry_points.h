// The corvane_<name> entry points: one per generated pipeline, forwarding to
// the variant chosen for this machine; 0 or a negative Halide error code.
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

// Bilinear Bayer demosaic: CFA phase in the name, then the spare bits.
#define PM_DECLARE_BAYER(phase, k)                                                                \
  int corvane_demosaic_bilinear_##phase##_uint16_##k##_bit_extra(                                 \
      uint16_t bit_shift, uint16_t black_levels_0, uint16_t black_levels_1,                       \
      uint16_t black_levels_2, uint16_t black_levels_3, halide_buffer_t *raw_buffer,              \
      halide_buffer_t *output);
#define PM_DECLARE_BAYER_PHASES(k) \
  PM_DECLARE_BAYER(RGGB, k) PM_DECLARE_BAYER(GRBG, k) PM_DECLARE_BAYER(GBRG, k) PM_DECLARE_BAYER(BGGR, k)
PM_DECLARE_BAYER_PHASES(2)
PM_DECLARE_BAYER_PHASES(1)
PM_DECLARE_BAYER_PHASES(0)
#undef PM_DECLARE_BAYER_PHASES
#undef PM_DECLARE_BAYER

// X-Trans demosaic.
int corvane_demosaic_xtrans_naive_uint16(halide_buffer_t *cfa_image, float normalize,
                                         uint16_t black_levels_0, uint16_t black_levels_1,
                                         uint16_t black_levels_2, uint16_t black_levels_3,
                                         int32_t offset_x, int32_t offset_y, halide_buffer_t *rgb);

}  // extern "C"
