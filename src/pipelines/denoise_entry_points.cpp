/*
 * Exports the two stages of the learned denoiser as C symbols, each forwarding to the function its
 * slot returns and handing back its status. A selection entry writes a filter number per pixel
 * into filter_index; an inference entry then reads that buffer, together with a filter bank, to
 * produce the filtered image. Selection therefore has to run first, with bucket counts that match
 * the layout of the bank. The wrappers keep no results between calls: the caller owns the buffers
 * and carries the index from one stage to the next.
 */
#include "pipelines/denoise_entry_points.h"

#include "pipelines/generated_variants.h"
#include "pipelines/entry_point_macros.h"

// The slot comes before the wrapper because the wrapper's body names it.
PM_SLOT(corvane_blade_filter_selection_2taps, All, PM_ALL);
// With 16 orientations, 5 strengths and 3 coherences, orientation 2, strength 1 and coherence 0
// give filter (2 x 5 + 1) x 3 + 0 = 33, and the highest number is 239, so the bank needs 240
// filters in that order.
extern "C" int corvane_blade_filter_selection_2taps(halide_buffer_t *input, halide_buffer_t *tap_weights,
                                                    int32_t num_orientations, int32_t num_strengths,
                                                    float min_strength, float max_strength, int32_t num_coherences,
                                                    float min_coherence, float max_coherence,
                                                    halide_buffer_t *filter_index) {
  // Passed by position: counts and limits are plain int32_t and float, which convert into each
  // other silently, so a swapped pair would still compile.
  return corvane_blade_filter_selection_2taps_slot.get()(input, tap_weights, num_orientations, num_strengths,
                                                         min_strength, max_strength, num_coherences, min_coherence,
                                                         max_coherence, filter_index);
}

// The members of each family share one argument list.
#define PM_MULTISCALE_SELECTION(fn)                                                                                 \
  PM_SLOT(fn, All, PM_ALL);                                                                                         \
  extern "C" int fn(halide_buffer_t *input, halide_buffer_t *guide, halide_buffer_t *tap_weights,                   \
                    int32_t num_orientations, int32_t num_strengths, float min_strength, float max_strength,        \
                    int32_t num_coherences, float min_coherence, float max_coherence, int32_t num_snrs,             \
                    float min_snr, float max_snr, int32_t num_soes, float max_soe, float noise_amplitude,           \
                    halide_buffer_t *filter_index) {                                                                \
    return fn##_slot.get()(input, guide, tap_weights, num_orientations, num_strengths, min_strength, max_strength,  \
                           num_coherences, min_coherence, max_coherence, num_snrs, min_snr, max_snr, num_soes,      \
                           max_soe, noise_amplitude, filter_index);                                                 \
  }
// The filter size is no argument and shows only in the name, so the caller must pair the bank with
// the right member: fs5 takes 5 x 5 taps per filter and reads two pixels to each side of the
// output pixel.
#define PM_INFERENCE(fn)                                                                                            \
  PM_SLOT(fn, All, PM_ALL);                                                                                         \
  extern "C" int fn(halide_buffer_t *observed_image, halide_buffer_t *filter_index, halide_buffer_t *filter_bank,   \
                    halide_buffer_t *filtered_image) {                                                              \
    return fn##_slot.get()(observed_image, filter_index, filter_bank, filtered_image);                              \
  }
// One filter_index addresses both banks, so filter k of the guide bank has to belong to filter k
// of the input bank. For output pixel (7, 4) the guide taps centre on (3, 2) and cover x 2 to 4
// and y 1 to 3; output pixel (6, 4) uses the same guide pixels.
#define PM_MULTISCALE_INFERENCE(fn)                                                                                 \
  PM_SLOT(fn, All, PM_ALL);                                                                                         \
  extern "C" int fn(halide_buffer_t *input, halide_buffer_t *guide, halide_buffer_t *input_filter_bank,             \
                    halide_buffer_t *guide_filter_bank, halide_buffer_t *filter_index,                              \
                    halide_buffer_t *filtered_image) {                                                              \
    return fn##_slot.get()(input, guide, input_filter_bank, guide_filter_bank, filter_index, filtered_image);       \
  }

// Each name passed here becomes both the exported symbol and the prefix of its slot, so it must
// match the header's declaration exactly. As the signature is shared, a caller can switch between
// these members through one function pointer type.
PM_MULTISCALE_SELECTION(corvane_blade_multiscale_filter_selection_2taps)
PM_MULTISCALE_SELECTION(corvane_blade_multiscale_filter_selection_2taps_quadruple)
PM_MULTISCALE_SELECTION(corvane_blade_multiscale_filter_selection_2taps_snrbuckets)
PM_MULTISCALE_SELECTION(corvane_blade_multiscale_filter_selection_2taps_quadruple_snrbuckets)
PM_MULTISCALE_SELECTION(corvane_blade_multiscale_filter_selection_2taps_quadruple_soebuckets)
PM_MULTISCALE_SELECTION(corvane_blade_multiscale_filter_selection_2taps_quadruple_snrbuckets_soebuckets)

PM_INFERENCE(corvane_blade_inference_with_filter_index_fs3)
PM_INFERENCE(corvane_blade_inference_with_filter_index_fs5)
PM_INFERENCE(corvane_blade_inference_with_filter_index_fs7)
PM_INFERENCE(corvane_blade_inference_with_filter_index_fs9)
PM_INFERENCE(corvane_blade_inference_with_filter_index_fs11)

PM_MULTISCALE_INFERENCE(corvane_blade_multiscale_inference_with_filter_index_ifs3_gfs3)
PM_MULTISCALE_INFERENCE(corvane_blade_multiscale_inference_with_filter_index_ifs5_gfs3)
PM_MULTISCALE_INFERENCE(corvane_blade_multiscale_inference_with_filter_index_ifs7_gfs3)
PM_MULTISCALE_INFERENCE(corvane_blade_multiscale_inference_with_filter_index_ifs9_gfs3)
PM_MULTISCALE_INFERENCE(corvane_blade_multiscale_inference_with_filter_index_ifs11_gfs3)
