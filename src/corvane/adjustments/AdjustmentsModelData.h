// Every develop setting of an edit, in 24 groups that reset and copy as units.
#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "corvane/adjustments/AdjustmentParameter.h"
#include "corvane/adjustments/Gradients.h"
#include "corvane/adjustments/HealSpot.h"
#include "corvane/adjustments/LensCorrections.h"
#include "corvane/adjustments/SourceIlluminant.h"
#include "corvane/color/ChromaticAdaptation.h"
#include "corvane/curves/Curve.h"

namespace corvane {

struct RenderParameters;

using CurvePoints = std::vector<curves::Point>;

struct AdjustmentsModelData {
  AdjustmentParameter<int32_t> raw_denoise_quality{0, 0, 2};
  AdjustmentParameter<float> raw_noise_amplitude{0.0f, 0.0f, 1.5f};
  AdjustmentParameter<float> sharpening_radius{1.0f, 0.5f, 2.0f};
  AdjustmentParameter<float> sharpening_strength{0.2f, 0.0f, 3.0f};
  AdjustmentParameter<float> color_denoise_radius{4.0f, 0.5f, 10.0f};
  AdjustmentParameter<float> color_denoise_strength{0.8f, 0.0f, 1.0f};
  AdjustmentParameter<int32_t> orientation{0, 0, 8};
  Eigen::Vector2d crop_translate = Eigen::Vector2d::Zero();
  AdjustmentParameter<double> crop_rotation{0.0, -1.0, 1.0};
  Eigen::Vector2d crop_skew = Eigen::Vector2d::Zero();
  Eigen::Vector2d crop_perspective_correction = Eigen::Vector2d::Zero();
  AdjustmentParameter<double> crop_scale{1.0, 1.0, 4.0};
  double crop_aspect_ratio = -1.0;
  color::ResponseDomain cone_domain = color::CIECAM02;
  SourceIlluminant source_illuminant;
  AdjustmentParameter<float> base_exposure{0.0f, -5.0f, 8.0f};
  AdjustmentParameter<float> white_level{1.0f, 0.0f, 2.0f};
  Eigen::Vector2d destination_illuminant;
  Eigen::Vector2f hlrec_color = Eigen::Vector2f::Zero();
  AdjustmentParameter<float> hlrec_clip_threshold{0.995f, 0.9f, 1.1f};
  AdjustmentParameter<float> hlrec_smoothness{0.75f, 0.0f, 1.0f};
  AdjustmentParameter<float> hlrec_segment_based{0.5f, 0.0f, 1.0f};
  AdjustmentParameter<float> contrast{0.0f, -1.0f, 4.0f};
  AdjustmentParameter<float> contrast_locality{0.25f, 0.0f, 1.0f};
  AdjustmentParameter<float> contrast_turning_point{0.5f, 0.05f, 0.95f};
  AdjustmentParameter<float> saturation{0.0f, -1.0f, 1.0f};
  AdjustmentParameter<float> vibrance{0.0f, -1.0f, 1.0f};
  Eigen::Vector3f color_balance_shadows{1.0f, 0.0f, 0.0f};
  Eigen::Vector3f color_balance_midtones{1.0f, 0.0f, 0.0f};
  Eigen::Vector3f color_balance_highlights{1.0f, 0.0f, 0.0f};
  AdjustmentParameter<float> hf_texture_boost{0.0f, -1.0f, 1.0f};
  AdjustmentParameter<float> hf_denoise{0.0f, 0.0f, 1.0f};
  AdjustmentParameter<float> hf_hist_eq{0.0f, 0.0f, 1.0f};
  Eigen::Vector4f bezier{1.0f, 0.25f, 1.0f, 0.25f};
  AdjustmentParameter<float> primary_red_hue{0.0f, -0.4f, 0.4f};
  AdjustmentParameter<float> primary_red_sat{0.0f, -3.0f, 3.0f};
  AdjustmentParameter<float> primary_green_hue{0.0f, -0.4f, 0.4f};
  AdjustmentParameter<float> primary_green_sat{0.0f, -3.0f, 3.0f};
  AdjustmentParameter<float> primary_blue_hue{0.0f, -0.4f, 0.4f};
  AdjustmentParameter<float> primary_blue_sat{0.0f, -3.0f, 3.0f};
  CurvePoints smart_curve;
  CurvePoints homomorphic_curve;
  CurvePoints hsl_hh_curve;
  CurvePoints hsl_hs_curve;
  CurvePoints hsl_hl_curve;
  std::vector<HealSpot> spot_healing;
  std::vector<LinearGradient> linear_gradients;
  std::vector<EllipticalGradient> elliptical_gradients;
  float max_valid_r = 16.0f;
  LensDistortion distortion;
  LensVignetting vignetting;
  LensTca tca;

  AdjustmentsModelData();

  // Members of the groups in the mask return to their defaults.
  void reset_groups(AdjustmentGroups groups);
  // Members of the groups in the mask are taken from other; records clamp.
  void copy_groups_from(const AdjustmentsModelData &other, AdjustmentGroups groups);
  // The members the renderer reads, values as they stand, and the five point lists
  // sampled into their tables; not the source white nor the gradients.
  void copy_to_render_parameters(RenderParameters &params) const;
};

}  // namespace corvane
