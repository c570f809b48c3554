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
#include "corvane/adjustments/ScalarAdjustmentTable.h"
#include "corvane/adjustments/SourceIlluminant.h"
#include "corvane/color/ChromaticAdaptation.h"
#include "corvane/curves/Curve.h"

namespace corvane {

struct RenderParameters;

using CurvePoints = std::vector<curves::Point>;

struct AdjustmentsModelData {
  // The scalar adjustments, with their defaults and ranges.
#define CORVANE_DECLARE_SCALAR(key, group, type, def, lo, hi, render) AdjustmentParameter<type> key{def, lo, hi};
  CORVANE_SCALAR_ADJUSTMENTS(CORVANE_DECLARE_SCALAR)
#undef CORVANE_DECLARE_SCALAR

  // The rest, in the order they are read.
  Eigen::Vector2d crop_translate = Eigen::Vector2d::Zero();
  Eigen::Vector2d crop_skew = Eigen::Vector2d::Zero();
  Eigen::Vector2d crop_perspective_correction = Eigen::Vector2d::Zero();
  double crop_aspect_ratio = -1.0;
  color::ResponseDomain cone_domain = color::CIECAM02;
  SourceIlluminant source_illuminant;
  Eigen::Vector2d destination_illuminant;
  Eigen::Vector2f hlrec_color = Eigen::Vector2f::Zero();
  Eigen::Vector3f color_balance_shadows{1.0f, 0.0f, 0.0f};
  Eigen::Vector3f color_balance_midtones{1.0f, 0.0f, 0.0f};
  Eigen::Vector3f color_balance_highlights{1.0f, 0.0f, 0.0f};
  Eigen::Vector4f bezier{1.0f, 0.25f, 1.0f, 0.25f};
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
