/*
 * Routes the histogram and colour-transform entry points to the variant their slot picks. On each
 * call get() returns the kept variant or chooses one, and the arguments pass through unchanged, as
 * does the returned code.
 */
#include "pipelines/statistics_entry_points.h"

#include "pipelines/generated_variants.h"
#include "pipelines/entry_point_macros.h"

PM_SLOT(corvane_histogram_u16, All, PM_ALL);
// Written out because its signature is not the plain input and output pair that PM_BUFFER_PAIR
// serves; the colour transforms below are for the same reason. Argument order must match the
// compiled pipeline.
extern "C" int corvane_histogram_u16(halide_buffer_t *input, float lum_coeffs_0, float lum_coeffs_1,
                                     float lum_coeffs_2, halide_buffer_t *histogram) {
  return corvane_histogram_u16_slot.get()(input, lum_coeffs_0, lum_coeffs_1, lum_coeffs_2, histogram);
}
PM_SLOT(corvane_normalize_histogram_u32_u16, All, PM_ALL);
PM_BUFFER_PAIR(corvane_normalize_histogram_u32_u16)

PM_SLOT(corvane_linear_color_transform_sqrt_f32, All, PM_ALL);
extern "C" int corvane_linear_color_transform_sqrt_f32(halide_buffer_t *buffer, halide_buffer_t *matrix,
                                                       halide_buffer_t *output) {
  return corvane_linear_color_transform_sqrt_f32_slot.get()(buffer, matrix, output);
}
PM_SLOT(corvane_linear_color_transform_sqrt_interleaved_u16_to_u8, All, PM_ALL);
extern "C" int corvane_linear_color_transform_sqrt_interleaved_u16_to_u8(halide_buffer_t *buffer,
                                                                         halide_buffer_t *matrix,
                                                                         halide_buffer_t *output) {
  return corvane_linear_color_transform_sqrt_interleaved_u16_to_u8_slot.get()(buffer, matrix, output);
}
