// Filling RenderParameters from the adjustments model.
#include <cmath>
#include <cstddef>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/adjustments/ContrastBezier.h"
#include "corvane/adjustments/PointListCurves.h"
#include "corvane/adjustments/RenderParameters.h"
#include "base/log.h"
#include "corvane/curves/BezierCurve.h"

namespace corvane {
namespace {

// A scalar the renderer reads, and one it does not.
template <typename R, typename T>
void put(RenderParameters &p, R RenderParameters::*member, T value) {
  p.*member = R(value);
}
// Picked for table rows whose render entry is nullptr: R cannot be deduced from it in the other
// overload, so the value is dropped at compile time.
template <typename T>
void put(RenderParameters &, std::nullptr_t, T) {}

// The curve is a temporary; only its samples outlive the call, in the buffer the table already
// owns.
void sample_into(PointList list, const CurvePoints &points, CurveTable &table) {
  make_point_list_curve(list, points)->sample(table.data.get(), table.count);
}

// Fills slots 8 to 18, the part both gradient kinds share. The slot order is not the field order
// of GradientDelta, so a new field needs its slot chosen here.
void put_delta(GradientRecord &r, const GradientDelta &d) {
  auto &v = r.values;
  v[8] = d.exposure;
  v[9] = d.saturation;
  v[10] = d.temperature;
  v[11] = d.tint;
  v[12] = d.contrast;
  v[13] = d.contrast_locality;
  v[14] = d.contrast_turning_point;
  v[15] = d.texture_boost;
  v[16] = d.quick_denoise;
  v[17] = d.chroma_denoising;
  v[18] = d.sharpening;
}

// The shaders get no NaN or infinity from the buffer whatever the model holds.
void make_finite(GradientRecord &r) {
  for (float &v : r.values) {
    if (!std::isfinite(v)) v = 0.0f;
  }
}

}  // namespace

// Copies what the model holds directly: the table's scalars, the members outside the table, then
// five sampled point lists. The contrast table, gradients and source white are left to
// compute_render_parameters.
void AdjustmentsModelData::copy_to_render_parameters(RenderParameters &p) const {
// The contrast row, for example, becomes put(p, &RenderParameters::contrast, contrast.value).
#define CORVANE_COPY_TO_RENDER(key, group, type, def, lo, hi, render) put(p, render, key.value);
  CORVANE_SCALAR_ADJUSTMENTS(CORVANE_COPY_TO_RENDER)
#undef CORVANE_COPY_TO_RENDER
  p.cone_domain = int32_t(cone_domain);
  p.destination_white = destination_illuminant;
  p.hlrec_color = hlrec_color;
  p.color_balance_shadows = color_balance_shadows;
  p.color_balance_midtones = color_balance_midtones;
  p.color_balance_highlights = color_balance_highlights;
  p.bezier = bezier;
  p.max_valid_r = max_valid_r;
  p.distortion = distortion;
  p.vignetting = vignetting;
  p.tca = tca;
  sample_into(PointList::SMART, smart_curve, p.smart_curve_table);
  sample_into(PointList::HOMOMORPHIC, homomorphic_curve, p.homomorphic_table);
  sample_into(PointList::HUE_HUE, hsl_hh_curve, p.hue_hue_table);
  sample_into(PointList::HUE_SAT, hsl_hs_curve, p.hue_sat_table);
  sample_into(PointList::HUE_LUM, hsl_hl_curve, p.hue_lum_table);
}

void AdjustmentsModel::compute_render_parameters(RenderParameters &p) const {
  copy_to_render_parameters(p);
  // Without a known chromaticity, source_white keeps what p already held, which is D65 in a fresh
  // object.
  if (source_illuminant.xy) p.source_white = *source_illuminant.xy;

  curves::BezierCurve contrast_curve;
  // The contrast table has no point list: its curve is derived from the single contrast value.
  set_contrast_bezier(contrast_curve, contrast.value);
  contrast_curve.sample(p.contrast_table.data.get(), p.contrast_table.count);

  // The buffer has room for a fixed number; the rest are dropped rather than overflow it.
  const size_t total = linear_gradients.size() + elliptical_gradients.size();
  if (total > RenderParameters::k_max_gradients) {
    log::pipeline().warn("{} gradients, only the first {} are rendered.", total,
                         RenderParameters::k_max_gradients);
  }
  p.gradient_count = 0;
  // Clears leftovers of an earlier call on the same object, and gives 0 to the slots a gradient
  // kind does not write.
  p.gradients = {};
  // Linear gradients go first, so ellipses are the first to be dropped: with 60 linear and 10
  // elliptical ones, 4 ellipses are kept.
  for (const LinearGradient &g : linear_gradients) {
    if (p.gradient_count == RenderParameters::k_max_gradients) break;
    GradientRecord &r = p.gradients[p.gradient_count++];
    // Slots 4 to 7 stay 0 for a linear gradient, so slot 7 differs from the 1 or -1 an ellipse
    // stores there.
    r.values[0] = g.p0.x();
    r.values[1] = g.p0.y();
    r.values[2] = g.p1.x();
    r.values[3] = g.p1.y();
    put_delta(r, g.delta);
    // Runs last, after every slot is written, so that it covers the geometry as well as the
    // adjustments.
    make_finite(r);
  }
  for (const EllipticalGradient &g : elliptical_gradients) {
    if (p.gradient_count == RenderParameters::k_max_gradients) break;
    GradientRecord &r = p.gradients[p.gradient_count++];
    const std::array<float, 4> inv = elliptical_gradient_inverse_shape(g);
    r.values[0] = g.center.x();
    r.values[1] = g.center.y();
    // Slots 2 to 5 take the inverse shape row by row.
    for (int i = 0; i < 4; ++i) r.values[2 + i] = inv[i];
    r.values[6] = g.feather;
    // The sign carries the side: -1 applies the mask outside the ellipse, 1 inside.
    r.values[7] = g.outside ? -1.0f : 1.0f;
    put_delta(r, g.delta);
    make_finite(r);
  }
}

}  // namespace corvane
