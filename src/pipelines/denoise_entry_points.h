// The corvane_blade_<name> entry points of the learned denoiser: filter
// selection (single-scale and the multiscale family) and inference with a
// filter index (single-scale and with a 3 x 3 guide filter).
// Buffers: dimension 0 is x (columns), 1 is y (rows), 2 the channel; planar unless said
// otherwise. Each returns 0, or a negative halide_error_code_t: bad_type (-3) or
// bad_dimensions (-43) for a buffer of another type or rank, constraint_violated (-8) for a
// fixed min, extent or stride below not met, access_out_of_bounds (-4) for an input that
// does not cover what the output reads, requirement_failed (-27) for a requirement below,
// out_of_memory (-11) or a device error.
// Images are uint16 (x, y, c) with c = 0..2 and the stride of x 1; the filter index is
// uint16 (x, y), stride of x 1; a bank is float (i, j, k): fs x fs taps (stride of i 1)
// of filters k = 0.., and a filter number outside the bank reads the nearest filter. Reads
// outside an image take the nearest pixel.
#pragma once

#include <cstdint>

#include <HalideRuntime.h>

extern "C" {

// Per pixel the number of a filter of a bank of num_orientations x
// num_strengths x num_coherences filters, from the image's structure tensor:
// (orientation x num_strengths + strength) x num_coherences + coherence. tap_weights:
// float (2), stride 1.
int corvane_blade_filter_selection_2taps(halide_buffer_t *input, halide_buffer_t *tap_weights, int32_t num_orientations,
                                         int32_t num_strengths, float min_strength, float max_strength,
                                         int32_t num_coherences, float min_coherence, float max_coherence,
                                         halide_buffer_t *filter_index);

// The multiscale family: the same with the half-resolution guide's gradient and
// brightness, and the options of the name; every member takes every argument. The guide
// is the half-resolution image (c = 0..2, stride of x 1).
int corvane_blade_multiscale_filter_selection_2taps(halide_buffer_t *input, halide_buffer_t *guide,
                                                    halide_buffer_t *tap_weights, int32_t num_orientations,
                                                    int32_t num_strengths, float min_strength, float max_strength,
                                                    int32_t num_coherences, float min_coherence,
                                                    float max_coherence, int32_t num_snrs, float min_snr,
                                                    float max_snr, int32_t num_soes, float max_soe,
                                                    float noise_amplitude, halide_buffer_t *filter_index);
int corvane_blade_multiscale_filter_selection_2taps_quadruple(halide_buffer_t *input, halide_buffer_t *guide,
                                                              halide_buffer_t *tap_weights,
                                                              int32_t num_orientations, int32_t num_strengths,
                                                              float min_strength, float max_strength,
                                                              int32_t num_coherences, float min_coherence,
                                                              float max_coherence, int32_t num_snrs, float min_snr,
                                                              float max_snr, int32_t num_soes, float max_soe,
                                                              float noise_amplitude, halide_buffer_t *filter_index);
int corvane_blade_multiscale_filter_selection_2taps_snrbuckets(halide_buffer_t *input, halide_buffer_t *guide,
                                                               halide_buffer_t *tap_weights,
                                                               int32_t num_orientations, int32_t num_strengths,
                                                               float min_strength, float max_strength,
                                                               int32_t num_coherences, float min_coherence,
                                                               float max_coherence, int32_t num_snrs, float min_snr,
                                                               float max_snr, int32_t num_soes, float max_soe,
                                                               float noise_amplitude,
                                                               halide_buffer_t *filter_index);
int corvane_blade_multiscale_filter_selection_2taps_quadruple_snrbuckets(halide_buffer_t *input,
                                                                         halide_buffer_t *guide,
                                                                         halide_buffer_t *tap_weights,
                                                                         int32_t num_orientations,
                                                                         int32_t num_strengths, float min_strength,
                                                                         float max_strength, int32_t num_coherences,
                                                                         float min_coherence, float max_coherence,
                                                                         int32_t num_snrs, float min_snr,
                                                                         float max_snr, int32_t num_soes,
                                                                         float max_soe, float noise_amplitude,
                                                                         halide_buffer_t *filter_index);
int corvane_blade_multiscale_filter_selection_2taps_quadruple_soebuckets(halide_buffer_t *input,
                                                                         halide_buffer_t *guide,
                                                                         halide_buffer_t *tap_weights,
                                                                         int32_t num_orientations,
                                                                         int32_t num_strengths, float min_strength,
                                                                         float max_strength, int32_t num_coherences,
                                                                         float min_coherence, float max_coherence,
                                                                         int32_t num_snrs, float min_snr,
                                                                         float max_snr, int32_t num_soes,
                                                                         float max_soe, float noise_amplitude,
                                                                         halide_buffer_t *filter_index);
int corvane_blade_multiscale_filter_selection_2taps_quadruple_snrbuckets_soebuckets(halide_buffer_t *input,
                                                                                    halide_buffer_t *guide,
                                                                                    halide_buffer_t *tap_weights,
                                                                                    int32_t num_orientations,
                                                                                    int32_t num_strengths,
                                                                                    float min_strength,
                                                                                    float max_strength,
                                                                                    int32_t num_coherences,
                                                                                    float min_coherence,
                                                                                    float max_coherence,
                                                                                    int32_t num_snrs, float min_snr,
                                                                                    float max_snr, int32_t num_soes,
                                                                                    float max_soe,
                                                                                    float noise_amplitude,
                                                                                    halide_buffer_t *filter_index);

// out(x, y, c) = trunc(clamp(Σ bank(i, j, k) · image(x + i - r, y + j - r, c))), k = filter_index(x, y).
int corvane_blade_inference_with_filter_index_fs3(halide_buffer_t *observed_image, halide_buffer_t *filter_index,
                                                  halide_buffer_t *filter_bank, halide_buffer_t *filtered_image);
int corvane_blade_inference_with_filter_index_fs5(halide_buffer_t *observed_image, halide_buffer_t *filter_index,
                                                  halide_buffer_t *filter_bank, halide_buffer_t *filtered_image);
int corvane_blade_inference_with_filter_index_fs7(halide_buffer_t *observed_image, halide_buffer_t *filter_index,
                                                  halide_buffer_t *filter_bank, halide_buffer_t *filtered_image);
int corvane_blade_inference_with_filter_index_fs9(halide_buffer_t *observed_image, halide_buffer_t *filter_index,
                                                  halide_buffer_t *filter_bank, halide_buffer_t *filtered_image);
int corvane_blade_inference_with_filter_index_fs11(halide_buffer_t *observed_image, halide_buffer_t *filter_index,
                                                   halide_buffer_t *filter_bank, halide_buffer_t *filtered_image);

// The same plus a 3 x 3 guide filter around guide pixel (x >> 1, y >> 1); the guide bank
// is 3 x 3 taps with as many filters as the input bank.
int corvane_blade_multiscale_inference_with_filter_index_ifs3_gfs3(halide_buffer_t *input, halide_buffer_t *guide,
                                                                   halide_buffer_t *input_filter_bank,
                                                                   halide_buffer_t *guide_filter_bank,
                                                                   halide_buffer_t *filter_index,
                                                                   halide_buffer_t *filtered_image);
int corvane_blade_multiscale_inference_with_filter_index_ifs5_gfs3(halide_buffer_t *input, halide_buffer_t *guide,
                                                                   halide_buffer_t *input_filter_bank,
                                                                   halide_buffer_t *guide_filter_bank,
                                                                   halide_buffer_t *filter_index,
                                                                   halide_buffer_t *filtered_image);
int corvane_blade_multiscale_inference_with_filter_index_ifs7_gfs3(halide_buffer_t *input, halide_buffer_t *guide,
                                                                   halide_buffer_t *input_filter_bank,
                                                                   halide_buffer_t *guide_filter_bank,
                                                                   halide_buffer_t *filter_index,
                                                                   halide_buffer_t *filtered_image);
int corvane_blade_multiscale_inference_with_filter_index_ifs9_gfs3(halide_buffer_t *input, halide_buffer_t *guide,
                                                                   halide_buffer_t *input_filter_bank,
                                                                   halide_buffer_t *guide_filter_bank,
                                                                   halide_buffer_t *filter_index,
                                                                   halide_buffer_t *filtered_image);
int corvane_blade_multiscale_inference_with_filter_index_ifs11_gfs3(halide_buffer_t *input, halide_buffer_t *guide,
                                                                    halide_buffer_t *input_filter_bank,
                                                                    halide_buffer_t *guide_filter_bank,
                                                                    halide_buffer_t *filter_index,
                                                                    halide_buffer_t *filtered_image);

}  // extern "C"
