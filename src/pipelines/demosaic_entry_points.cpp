/*
 * Gives each demosaic pipeline a C symbol that passes its arguments on unchanged to the function
 * its slot returns, and hands that function's status back to the caller. The bilinear Bayer
 * wrappers come from a macro, one for each pair of CFA phase and spare-bit count; the X-Trans and
 * Nazari wrappers are written out.
 */
#include "pipelines/demosaic_entry_points.h"

#include "pipelines/generated_variants.h"
#include "pipelines/entry_point_macros.h"

PM_SLOT(corvane_demosaic_xtrans_naive_uint16, All, PM_ALL);

// Phase and k exist only in the name: PM_BAYER(RGGB, 2) defines
// corvane_demosaic_bilinear_RGGB_uint16_2_bit_extra. The caller picks the symbol that fits its
// mosaic and bit_shift.
#define PM_BAYER(phase, k)                                                                             \
  PM_SLOT(corvane_demosaic_bilinear_##phase##_uint16_##k##_bit_extra, All, PM_ALL);                    \
  extern "C" int corvane_demosaic_bilinear_##phase##_uint16_##k##_bit_extra(                           \
      uint16_t bit_shift, uint16_t black_levels_0, uint16_t black_levels_1, uint16_t black_levels_2,   \
      uint16_t black_levels_3, halide_buffer_t *raw_buffer, halide_buffer_t *output) {                 \
    return corvane_demosaic_bilinear_##phase##_uint16_##k##_bit_extra_slot.get()(                      \
        bit_shift, black_levels_0, black_levels_1, black_levels_2, black_levels_3, raw_buffer, output); \
  }
// No semicolons between the uses, since each expansion ends with a function body.
#define PM_BAYER_PHASES(k) PM_BAYER(RGGB, k) PM_BAYER(GRBG, k) PM_BAYER(GBRG, k) PM_BAYER(BGGR, k)
PM_BAYER_PHASES(2)
PM_BAYER_PHASES(1)
PM_BAYER_PHASES(0)

extern "C" int corvane_demosaic_xtrans_naive_uint16(halide_buffer_t *cfa_image, float normalize,
                                                    uint16_t black_levels_0, uint16_t black_levels_1,
                                                    uint16_t black_levels_2, uint16_t black_levels_3,
                                                    int32_t offset_x, int32_t offset_y, halide_buffer_t *rgb) {
  return corvane_demosaic_xtrans_naive_uint16_slot.get()(cfa_image, normalize, black_levels_0, black_levels_1,
                                                         black_levels_2, black_levels_3, offset_x, offset_y, rgb);
}

PM_SLOT(corvane_demosaic_bayer_nazari_uint16, All, PM_ALL);
// The argument types and order equal those of the X-Trans entry, so the compiler cannot catch a
// mix-up, yet the black levels go by 2 x 2 site here and by colour there.
extern "C" int corvane_demosaic_bayer_nazari_uint16(halide_buffer_t *raw_buffer, float normalize,
                                                    uint16_t black_levels_0, uint16_t black_levels_1,
                                                    uint16_t black_levels_2, uint16_t black_levels_3,
                                                    int32_t offset_x, int32_t offset_y, halide_buffer_t *output) {
  return corvane_demosaic_bayer_nazari_uint16_slot.get()(raw_buffer, normalize, black_levels_0, black_levels_1,
                                                         black_levels_2, black_levels_3, offset_x, offset_y, output);
}
