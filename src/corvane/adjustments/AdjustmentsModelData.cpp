/*
 * Holds defaults of the settings and the one routine that copies them by group. A reset is a copy
 * from a freshly built record, so the constructor and the header's initializers are the single
 * source of defaults. A member left out of copy_groups_from would be neither copied nor reset, and
 * its group there has to agree with the one the JSON writer and reader use.
 */
#include "corvane/adjustments/AdjustmentsModelData.h"

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/curves/HorizontalCurve.h"

namespace corvane {

namespace g = adjustment_groups;

// Eigen leaves a fixed-size vector uninitialised by default, so destination_illuminant has to be
// set here.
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
// The table supplies the group of each scalar, so a new row needs no edit here; the members below
// are listed by hand.
#define CORVANE_COPY_SCALAR(key, group, type, def, lo, hi, render) \
  if (groups & g::group) key = o.key;
  CORVANE_SCALAR_ADJUSTMENTS(CORVANE_COPY_SCALAR)
#undef CORVANE_COPY_SCALAR
  if (groups & g::WHITE_BALANCE) {
    cone_domain = o.cone_domain;
    source_illuminant = o.source_illuminant;
    destination_illuminant = o.destination_illuminant;
  }
  if (groups & g::HIGHLIGHT_RECOVERY) hlrec_color = o.hlrec_color;
  if (groups & g::ORIENTATION) crop_aspect_ratio = o.crop_aspect_ratio;
  if (groups & g::STRAIGHTEN) {
    crop_skew = o.crop_skew;
    crop_perspective_correction = o.crop_perspective_correction;
  }
  if (groups & g::COMPOSITION) crop_translate = o.crop_translate;
  if (groups & g::CONTRAST) bezier = o.bezier;
  if (groups & g::COLOR_WHEELS) {
    color_balance_shadows = o.color_balance_shadows;
    color_balance_midtones = o.color_balance_midtones;
    color_balance_highlights = o.color_balance_highlights;
  }
  if (groups & g::HOMOMORPHIC_CURVE) homomorphic_curve = o.homomorphic_curve;
  if (groups & g::CURVE) smart_curve = o.smart_curve;
  if (groups & g::HUE_HUE_CURVE) hsl_hh_curve = o.hsl_hh_curve;
  if (groups & g::HUE_SAT_CURVE) hsl_hs_curve = o.hsl_hs_curve;
  if (groups & g::HUE_LUM_CURVE) hsl_hl_curve = o.hsl_hl_curve;
  if (groups & g::SPOT_HEALING) spot_healing = o.spot_healing;
  if (groups & g::GRADIENTS) {
    // An empty source list empties the target, unlike a null list in JSON, which leaves it alone.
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
