// The scalar adjustments of an edit, one row each; every place that handles them one by one is made from this list.
#pragma once

// X(key, group, type, default, minimum, maximum, render member)
//   key:    the JSON key of sidecars and presets, and the member's name in AdjustmentsModelData
//   group:  its bit in adjustment_groups
//   render: the member of RenderParameters it is copied into, or nullptr when the renderer
//           does not read it
// From it come the members with their defaults and ranges, the group copy, both JSON
// directions, the copy into the render parameters and the table of ScalarAdjustments.h.
#define CORVANE_SCALAR_ADJUSTMENTS(X)                                                                   \
  X(raw_denoise_quality, DENOISE, int32_t, 0, 0, 2, nullptr)                                            \
  X(raw_noise_amplitude, DENOISE, float, 0.0f, 0.0f, 1.5f, nullptr)                                     \
  X(sharpening_radius, SHARPENING, float, 1.0f, 0.5f, 2.0f, &RenderParameters::sharpening_radius)       \
  X(sharpening_strength, SHARPENING, float, 0.2f, 0.0f, 3.0f, &RenderParameters::sharpening_strength)   \
  X(color_denoise_radius, COLOR_DENOISE, float, 4.0f, 0.5f, 10.0f, &RenderParameters::color_denoise_radius) \
  X(color_denoise_strength, COLOR_DENOISE, float, 0.8f, 0.0f, 1.0f,                                     \
    &RenderParameters::color_denoise_strength)                                                          \
  X(orientation, ORIENTATION, int32_t, 0, 0, 8, &RenderParameters::orientation)                         \
  X(crop_rotation, STRAIGHTEN, double, 0.0, -1.0, 1.0, nullptr)                                         \
  X(crop_scale, COMPOSITION, double, 1.0, 1.0, 4.0, nullptr)                                            \
  X(base_exposure, EXPOSURE, float, 0.0f, -5.0f, 8.0f, &RenderParameters::base_exposure)                \
  X(white_level, WHITE_LEVEL, float, 1.0f, 0.0f, 2.0f, &RenderParameters::white_level)                  \
  X(hlrec_clip_threshold, HIGHLIGHT_RECOVERY, float, 0.995f, 0.9f, 1.1f,                                \
    &RenderParameters::hlrec_clip_threshold)                                                            \
  X(hlrec_smoothness, HIGHLIGHT_RECOVERY, float, 0.75f, 0.0f, 1.0f, &RenderParameters::hlrec_smoothness) \
  X(hlrec_segment_based, HIGHLIGHT_RECOVERY, float, 0.5f, 0.0f, 1.0f,                                   \
    &RenderParameters::hlrec_segment_based)                                                             \
  X(contrast, CONTRAST, float, 0.0f, -1.0f, 4.0f, &RenderParameters::contrast)                          \
  X(contrast_locality, CONTRAST, float, 0.25f, 0.0f, 1.0f, &RenderParameters::contrast_locality)        \
  X(contrast_turning_point, CONTRAST, float, 0.5f, 0.05f, 0.95f, &RenderParameters::contrast_turning_point) \
  X(saturation, SATURATION, float, 0.0f, -1.0f, 1.0f, &RenderParameters::saturation)                    \
  X(vibrance, SATURATION, float, 0.0f, -1.0f, 1.0f, &RenderParameters::vibrance)                        \
  X(hf_texture_boost, HOMOMORPHIC_OTHER, float, 0.0f, -1.0f, 1.0f, &RenderParameters::hf_texture_boost) \
  X(hf_denoise, HOMOMORPHIC_OTHER, float, 0.0f, 0.0f, 1.0f, &RenderParameters::hf_denoise)              \
  X(hf_hist_eq, HOMOMORPHIC_OTHER, float, 0.0f, 0.0f, 1.0f, &RenderParameters::hf_hist_eq)              \
  X(primary_red_hue, PRIMARY_CALIBRATION, float, 0.0f, -0.4f, 0.4f, &RenderParameters::primary_red_hue) \
  X(primary_red_sat, PRIMARY_CALIBRATION, float, 0.0f, -3.0f, 3.0f, &RenderParameters::primary_red_sat) \
  X(primary_green_hue, PRIMARY_CALIBRATION, float, 0.0f, -0.4f, 0.4f, &RenderParameters::primary_green_hue) \
  X(primary_green_sat, PRIMARY_CALIBRATION, float, 0.0f, -3.0f, 3.0f, &RenderParameters::primary_green_sat) \
  X(primary_blue_hue, PRIMARY_CALIBRATION, float, 0.0f, -0.4f, 0.4f, &RenderParameters::primary_blue_hue) \
  X(primary_blue_sat, PRIMARY_CALIBRATION, float, 0.0f, -3.0f, 3.0f, &RenderParameters::primary_blue_sat)
