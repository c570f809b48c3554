/*
 * Forwards the C entry points of the bilateral grid and the highlight-recovery fields to one of
 * five builds: baseline, SSE4.1, AVX2, OpenCL or CUDA. A slot holds the five pointers, and get()
 * yields the one to call. The entry point passes its arguments through and returns that variant's
 * code untouched, so bounds and type checks happen in the pipeline and not here.
 */
#include "pipelines/develop_entry_points.h"

#include "pipelines/generated_variants.h"
#include "pipelines/entry_point_macros.h"

PM_SLOT(corvane_bilateral_grid_loglum_constructor_8, All, PM_ALL);
extern "C" int corvane_bilateral_grid_loglum_constructor_8(halide_buffer_t *input, float r_sigma, float lum_r,
                                                           float lum_g, float lum_b,
                                                           halide_buffer_t *bilateral_grid) {
  // The slot takes its function type from the OpenCL variant, so a missing argument fails to
  // compile. The four floats are interchangeable to the compiler, though, and swapping two of them
  // would go unnoticed.
  return corvane_bilateral_grid_loglum_constructor_8_slot.get()(input, r_sigma, lum_r, lum_g, lum_b,
                                                                bilateral_grid);
}
PM_SLOT(corvane_bilateral_grid_blurrer_spatially_and_range, All, PM_ALL);
// The two buffers need separate storage, since a blurred cell reads input cells up to two away on
// each axis.
PM_BUFFER_PAIR(corvane_bilateral_grid_blurrer_spatially_and_range)
PM_SLOT(corvane_bilateral_grid_blurrer_spatially, All, PM_ALL);
PM_BUFFER_PAIR(corvane_bilateral_grid_blurrer_spatially)
PM_SLOT(corvane_bilateral_grid_cumsum, All, PM_ALL);
// The output needs one plane more than the input: 8 planes give k = 0..8, rising from 0 to 1.
PM_BUFFER_PAIR(corvane_bilateral_grid_cumsum)

PM_SLOT(corvane_connectivity_map, All, PM_ALL);
extern "C" int corvane_connectivity_map(halide_buffer_t *input, float norm, halide_buffer_t *connectivity) {
  return corvane_connectivity_map_slot.get()(input, norm, connectivity);
}
PM_SLOT(corvane_highlight_ratio_extractor, All, PM_ALL);
extern "C" int corvane_highlight_ratio_extractor(halide_buffer_t *input, float inverse_max, float lum_r,
                                                 float lum_g, float lum_b, halide_buffer_t *ratio_map) {
  return corvane_highlight_ratio_extractor_slot.get()(input, inverse_max, lum_r, lum_g, lum_b, ratio_map);
}
PM_SLOT(corvane_field_mipmapper, All, PM_ALL);
PM_BUFFER_PAIR(corvane_field_mipmapper)
PM_SLOT(corvane_connectivity_mipmapper, All, PM_ALL);
PM_BUFFER_PAIR(corvane_connectivity_mipmapper)
PM_SLOT(corvane_field_gauss_seidel, All, PM_ALL);
extern "C" int corvane_field_gauss_seidel(bool use_input, halide_buffer_t *input, halide_buffer_t *knowns,
                                          float knowns_lambda, halide_buffer_t *connectivity,
                                          uint8_t conn_threshold, halide_buffer_t *output) {
  return corvane_field_gauss_seidel_slot.get()(use_input, input, knowns, knowns_lambda, connectivity,
                                               conn_threshold, output);
}
PM_SLOT(corvane_field_relaxation_10, All, PM_ALL);
extern "C" int corvane_field_relaxation_10(halide_buffer_t *input, halide_buffer_t *knowns, float knowns_lambda,
                                           halide_buffer_t *connectivity, halide_buffer_t *thresholds,
                                           halide_buffer_t *output) {
  // The thresholds travel as a buffer, one entry per sweep, where the single sweep takes a scalar.
  return corvane_field_relaxation_10_slot.get()(input, knowns, knowns_lambda, connectivity, thresholds, output);
}
PM_SLOT(corvane_field_upsampler, All, PM_ALL);
PM_BUFFER_PAIR(corvane_field_upsampler)
