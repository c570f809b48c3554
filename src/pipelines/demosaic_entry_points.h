// The corvane_<name> demosaic entry points: bilinear Bayer, X-Trans, Nazari.
// Each returns 0 or a negative Halide error code.
#pragma once

#include <cstdint>

#include <HalideRuntime.h>

extern "C" {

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

// Edge-adaptive Bayer demosaic; (offset_x, offset_y) is the green sample of a red row.
int corvane_demosaic_bayer_nazari_uint16(halide_buffer_t *raw_buffer, float normalize, uint16_t black_levels_0,
                                         uint16_t black_levels_1, uint16_t black_levels_2,
                                         uint16_t black_levels_3, int32_t offset_x, int32_t offset_y,
                                         halide_buffer_t *output);

}  // extern "C"
