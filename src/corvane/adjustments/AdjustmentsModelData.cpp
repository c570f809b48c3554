#include "corvane/adjustments/AdjustmentsModelData.h"

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/curves/HorizontalCurve.h"

namespace corvane {

namespace g = adjustment_groups;

AdjustmentsModelData::AdjustmentsModelData()
    : destination_illuminant(color::XYZToXy(color::whitepointD65XYZ())),
      smart_curve{{0.0f, 0.0f}, {1.0f, 1.0f}},
      homomorphic_curve{{-2.0f, 0.0f}, {2.0f, 0.0f}},
      hsl_hh_curve(curves::HorizontalCurve::flat_control_points(0.0f)),
      hsl_hs_curve(curves::HorizontalCurve::flat_control_points(1.0f)),
      hsl_hl_curve(curves::HorizontalCurve::flat_control_points(1.0f)) {}

// Every default lies inside its range, so copying from a fresh record is a reset.
void AdjustmentsModelData::reset_groups(AdjustmentGroups groups) {
  copy_groups_from(AdjustmentsModelData(), groups);
}

void AdjustmentsModelData::copy_groups_from(const AdjustmentsModelData &o, AdjustmentGroups groups) {
  if (&o == this) return;
  if (groups & g::DENOISE) {
    raw_denoise_quality = o.raw_denoise_quality;
    raw_noise_amplitude = o.raw_noise_amplitude;
  }
  if (groups & g::COLOR_DENOISE) {
    color_denoise_radius = o.color_denoise_radius;
    color_denoise_strength = o.color_denoise_strength;
  }
  if (groups & g::SHARPENING) {
    sharpening_radius = o.sharpening_radius;
    sharpening_strength = o.sharpening_strength;
  }
  if (groups & g::WHITE_BALANCE) {
    cone_domain = o.cone_domain;
    source_illuminant = o.source_illuminant;
    destination_illuminant = o.destination_illuminant;
  }
  if (groups & g::EXPOSURE) base_exposure = o.base_exposure;
  if (groups & g::WHITE_LEVEL) white_level = o.white_level;
  if (groups & g::HIGHLIGHT_RECOVERY) {
    hlrec_color = o.hlrec_color;
    hlrec_clip_threshold = o.hlrec_clip_threshold;
    hlrec_smoothness = o.hlrec_smoothness;
    hlrec_segment_based = o.hlrec_segment_based;
  }
  if (groups & g::ORIENTATION) {
    orientation = o.orientation;
    crop_aspect_ratio = o.crop_aspect_ratio;
  }
  if (groups & g::STRAIGHTEN) {
    crop_rotation = o.crop_rotation;
    crop_skew = o.crop_skew;
    crop_perspective_correction = o.crop_perspective_correction;
  }
  if (groups & g::COMPOSITION) {
    crop_translate = o.crop_translate;
    crop_scale = o.crop_scale;
  }
  if (groups & g::CONTRAST) {
    contrast = o.contrast;
    contrast_locality = o.contrast_locality;
    contrast_turning_point = o.contrast_turning_point;
    bezier = o.bezier;
  }
  if (groups & g::SATURATION) {
    saturation = o.saturation;
    vibrance = o.vibrance;
  }
  if (groups & g::COLOR_WHEELS) {
    color_balance_shadows = o.color_balance_shadows;
    color_balance_midtones = o.color_balance_midtones;
    color_balance_highlights = o.color_balance_highlights;
  }
  if (groups & g::HOMOMORPHIC_CURVE) homomorphic_curve = o.homomorphic_curve;
  if (groups & g::HOMOMORPHIC_OTHER) {
    hf_texture_boost = o.hf_texture_boost;
    hf_denoise = o.hf_denoise;
    hf_hist_eq = o.hf_hist_eq;
  }
  if (groups & g::PRIMARY_CALIBRATION) {
    primary_red_hue = o.primary_red_hue;
    primary_red_sat = o.primary_red_sat;
    primary_green_hue = o.primary_green_hue;
    primary_green_sat = o.primary_green_sat;
    primary_blue_hue = o.primary_blue_hue;
    primary_blue_sat = o.primary_blue_sat;
  }
  if (groups & g::CURVE) smart_curve = o.smart_curve;
  if (groups & g::HUE_HUE_CURVE) hsl_hh_curve = o.hsl_hh_curve;
  if (groups & g::HUE_SAT_CURVE) hsl_hs_curve = o.hsl_hs_curve;
  if (groups & g::HUE_LUM_CURVE) hsl_hl_curve = o.hsl_hl_curve;
  if (groups & g::SPOT_HEALING) spot_healing = o.spot_healing;
  if (groups & g::GRADIENTS) {
    linear_gradients = o.linear_gradients;
    elliptical_gradients = o.elliptical_gradients;
  }
  if (groups & g::LENS_CORRECTIONS) {
    max_valid_r = o.max_valid_r;
    distortion = o.distortion;
    vignetting = o.vignetting;
    tca = o.tca;
  }
}

}  // namespace corvane
