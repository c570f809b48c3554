// The corvane_<name> demosaic entry points: bilinear Bayer, X-Trans, Nazari.
// Buffers: dimension 0 is x (columns), 1 is y (rows), 2 the channel; planar unless said
// otherwise. Each returns 0, or a negative halide_error_code_t: bad_type (-3) or
// bad_dimensions (-43) for a buffer of another type or rank, constraint_violated (-8) for a
// fixed min, extent or stride below not met, access_out_of_bounds (-4) for an input that
// does not cover what the output reads, requirement_failed (-27) for a requirement below,
// out_of_memory (-11) or a device error.
// All three: raw mosaic uint16 (x, y); output uint16 (x, y, c) with c = 0..2 (R, G, B)
// and x, y starting at 0. Reads outside the mosaic take the nearest sample (of the same
// colour for the bilinear Bayer form).
#pragma once

#include <cstdint>

#include <HalideRuntime.h>

extern "C" {

// Bilinear Bayer demosaic: CFA phase in the name (of the output's origin), then the
// spare bits k: the output is (sample - black) << bit_shift, computed with k bits below
// the sample; bit_shift >= k. black_levels_0..3: red, green of red rows, blue, green of
// blue rows. Output at least 97 x 97 (requirement).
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

// X-Trans demosaic: (offset_x, offset_y) shifts the 6 x 6 pattern against the output's
// origin; (sample - black of its colour: 0 red, 1 green, 2 blue; 3 unused) x normalize.
// Output at least 97 x 97 (requirement).
int corvane_demosaic_xtrans_naive_uint16(halide_buffer_t *cfa_image, float normalize,
                                         uint16_t black_levels_0, uint16_t black_levels_1,
                                         uint16_t black_levels_2, uint16_t black_levels_3,
                                         int32_t offset_x, int32_t offset_y, halide_buffer_t *rgb);

// Edge-adaptive Bayer demosaic; (offset_x, offset_y) is the green sample of a red row.
// (sample - black of its 2 x 2 site: 0 even x and y, 1 odd x, 2 odd y, 3 both odd) x
// normalize. The mosaic must hold coordinate 0; output at least 16 x 16.
int corvane_demosaic_bayer_nazari_uint16(halide_buffer_t *raw_buffer, float normalize, uint16_t black_levels_0,
                                         uint16_t black_levels_1, uint16_t black_levels_2,
                                         uint16_t black_levels_3, int32_t offset_x, int32_t offset_y,
                                         halide_buffer_t *output);

}  // extern "C"
