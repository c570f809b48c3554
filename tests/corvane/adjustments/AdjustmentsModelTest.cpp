/*
 * Checks the adjustments model and its curve and gradient helpers: defaults and ranges, copying
 * and resetting by group, clamping, crop output, point cleanup, contrast curves and ellipse
 * matrices. The group tests start from changed_model() and compare it with a fresh model, partly
 * through JSON dumps filtered by group bit, so a field that moves with the wrong group shows up.
 * One test walks a single model through a chain of copies and resets, and each step there relies
 * on the state left by the one before. The helper tests mostly run tables of inputs against
 * expected results.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/adjustments/ContrastBezier.h"
#include "corvane/adjustments/PointListCurves.h"
#include "corvane/curves/HorizontalCurve.h"
#include "support/log_capture.h"

#include <nlohmann/json.hpp>

namespace {

using namespace corvane;
namespace g = adjustment_groups;

// Compares exactly, without a tolerance, and also requires that the current value starts at the
// default. T is deduced from the record and from the three numbers, so all four must agree in
// type. The name goes into the failure text because many records are checked from one line in a
// loop.
template <typename T>
void expect_record(const AdjustmentParameter<T> &r, T def, T lo, T hi, const char *name) {
  EXPECT_EQ(r.default_value, def) << name;
  EXPECT_EQ(r.min, lo) << name;
  EXPECT_EQ(r.max, hi) << name;
  EXPECT_EQ(r.value, def) << name;
}

TEST(AdjustmentsModel, DefaultsAndRanges) {
  const AdjustmentsModel m;
  EXPECT_EQ(m.m_modified_groups, 0u);
  expect_record(m.raw_denoise_quality, 0, 0, 2, "raw_denoise_quality");
  expect_record(m.orientation, 0, 0, 8, "orientation");
  expect_record(m.crop_rotation, 0.0, -1.0, 1.0, "crop_rotation");
  expect_record(m.crop_scale, 1.0, 1.0, 4.0, "crop_scale");
  // The table mixes literals such as 0 and 1.5f, from which expect_record could not deduce a
  // single T. Storing them in float members converts them first.
  struct F {
    const AdjustmentParameter<float> &r;
    float def, lo, hi;
    const char *name;
  };
  for (const F &f : {F{m.raw_noise_amplitude, 0, 0, 1.5f, "raw_noise_amplitude"},
                     F{m.sharpening_radius, 1, 0.5f, 2, "sharpening_radius"},
                     F{m.sharpening_strength, 0.2f, 0, 3, "sharpening_strength"},
                     F{m.color_denoise_radius, 4, 0.5f, 10, "color_denoise_radius"},
                     F{m.color_denoise_strength, 0.8f, 0, 1, "color_denoise_strength"},
                     F{m.base_exposure, 0, -5, 8, "base_exposure"},
                     F{m.white_level, 1, 0, 2, "white_level"},
                     F{m.hlrec_clip_threshold, 0.995f, 0.9f, 1.1f, "hlrec_clip_threshold"},
                     F{m.hlrec_smoothness, 0.75f, 0, 1, "hlrec_smoothness"},
                     F{m.hlrec_segment_based, 0.5f, 0, 1, "hlrec_segment_based"},
                     F{m.contrast, 0, -1, 4, "contrast"},
                     F{m.contrast_locality, 0.25f, 0, 1, "contrast_locality"},
                     F{m.contrast_turning_point, 0.5f, 0.05f, 0.95f, "contrast_turning_point"},
                     F{m.saturation, 0, -1, 1, "saturation"},
                     F{m.vibrance, 0, -1, 1, "vibrance"},
                     F{m.hf_texture_boost, 0, -1, 1, "hf_texture_boost"},
                     F{m.hf_denoise, 0, 0, 1, "hf_denoise"},
                     F{m.hf_hist_eq, 0, 0, 1, "hf_hist_eq"},
                     F{m.primary_red_hue, 0, -0.4f, 0.4f, "primary_red_hue"},
                     F{m.primary_green_sat, 0, -3, 3, "primary_green_sat"},
                     F{m.primary_blue_hue, 0, -0.4f, 0.4f, "primary_blue_hue"}})
    expect_record(f.r, f.def, f.lo, f.hi, f.name);

  EXPECT_EQ(m.destination_illuminant, Eigen::Vector2d(0.3127266146810121, 0.32902313032606195));
  EXPECT_EQ(m.cone_domain, color::CIECAM02);
  EXPECT_EQ(m.source_illuminant.mode, SourceIlluminant::Mode::CAMERA_GUESS);
  EXPECT_FALSE(m.source_illuminant.xy);
  EXPECT_EQ(m.crop_aspect_ratio, -1.0);
  EXPECT_EQ(m.bezier, Eigen::Vector4f(1, 0.25f, 1, 0.25f));
  EXPECT_EQ(m.color_balance_midtones, Eigen::Vector3f(1, 0, 0));
  EXPECT_EQ(m.smart_curve, (CurvePoints{{0, 0}, {1, 1}}));
  EXPECT_EQ(m.homomorphic_curve, (CurvePoints{{-2, 0}, {2, 0}}));
  // Neutral is 0 for the hue_hue list and 1 for the other two, the same levels that empty lists
  // yield in the PointListCurves test.
  EXPECT_EQ(m.hsl_hh_curve, curves::HorizontalCurve::flat_control_points(0));
  EXPECT_EQ(m.hsl_hs_curve, curves::HorizontalCurve::flat_control_points(1));
  EXPECT_EQ(m.hsl_hl_curve, curves::HorizontalCurve::flat_control_points(1));
  EXPECT_EQ(m.max_valid_r, 16.0f);
  EXPECT_EQ(m.distortion.terms, (Eigen::Matrix<float, 5, 1>() << 1, 0, 0, 0, 0).finished());
  EXPECT_EQ(m.tca.terms, (Eigen::Matrix<float, 6, 1>() << 1, 0, 0, 1, 0, 0).finished());
}

// A model with every group away from its defaults.
AdjustmentsModel changed_model() {
  // A new group needs a changed field here, or EveryGroupResetsAndCopiesAlone reports it as left
  // at its defaults. A new value has to lie inside its range: group copies clamp, so the copy
  // would otherwise hold a different number than this source and the comparison would fail.
  AdjustmentsModel m;
  m.raw_denoise_quality.value = 2;
  m.color_denoise_radius.value = 6;
  m.sharpening_strength.value = 1.5f;
  m.cone_domain = color::BRADFORD;
  m.source_illuminant = {SourceIlluminant::Mode::MANUAL, Eigen::Vector2d(0.33, 0.34)};
  m.base_exposure.value = 1.25f;
  m.white_level.value = 0.5f;
  m.hlrec_color = {0.1f, 0.2f};
  m.orientation.value = 6;
  m.crop_skew = {0.1, 0.2};
  m.crop_translate = {0.3, -0.1};
  m.contrast.value = 0.75f;
  m.vibrance.value = -0.5f;
  m.color_balance_highlights = {0.9f, 0.1f, -0.1f};
  m.homomorphic_curve = {{-3, 1}, {0, 0.5f}, {3, -1}};
  m.hf_denoise.value = 0.5f;
  m.primary_blue_sat.value = 2;
  m.smart_curve = {{0, 0.1f}, {0.5f, 0.6f}, {1, 0.9f}};
  m.hsl_hh_curve = {{0.2f, 0.1f}};
  m.hsl_hs_curve = {{0.3f, 2}};
  m.hsl_hl_curve = {{0.4f, 1.2f}};
  HealSpot spot;
  spot.pos = {0.5f, 0.5f};
  spot.strength.value = 0.5f;
  spot.seed = 42;
  m.spot_healing = {spot};
  m.linear_gradients.resize(1);
  m.linear_gradients[0].p1 = {1, 1};
  m.linear_gradients[0].delta.exposure = 0.5f;
  // The first ellipse keeps its initial values and only the second is changed, so a copy has to
  // get both the count and the later element right.
  m.elliptical_gradients.resize(2);
  m.elliptical_gradients[1].outside = true;
  m.elliptical_gradients[1].feather = 0.2f;
  m.max_valid_r = 1.5f;
  m.vignetting.terms = {0.1f, 0.2f, 0.3f};
  return m;
}

TEST(AdjustmentsModel, GroupMaskFollowsResetAndCopy) {
  const AdjustmentsModel source = changed_model();
  const AdjustmentsModel fresh;

  AdjustmentsModel m;
  // Copying STYLE_EXPOSURE sets its mask bit, yet base_exposure and smart_curve keep their
  // defaults although the source holds other values.
  m.copy_groups_from(source, g::STYLE_EXPOSURE);
  EXPECT_EQ(m.m_modified_groups, g::STYLE_EXPOSURE);
  EXPECT_EQ(m.base_exposure.value, fresh.base_exposure.value);
  EXPECT_EQ(m.smart_curve, fresh.smart_curve);

  // Group copies add their bits to those already set, so STYLE_EXPOSURE from the step before stays
  // in the mask.
  m.copy_groups_from(source, g::EXPOSURE | g::CURVE);
  EXPECT_EQ(m.m_modified_groups, g::STYLE_EXPOSURE | g::EXPOSURE | g::CURVE);
  EXPECT_EQ(m.base_exposure.value, 1.25f);
  EXPECT_EQ(m.smart_curve, source.smart_curve);
  EXPECT_EQ(m.white_level.value, fresh.white_level.value);  // not asked for

  // The mask is set by hand to a bit that m does not have yet, which lets the next check tell
  // replacing from adding.
  AdjustmentsModel marked = source;
  marked.m_modified_groups = g::SATURATION;
  m.copy_from(marked);
  EXPECT_EQ(m.m_modified_groups, g::SATURATION);  // replaced, not added
  // SATURATION is the only marked group, yet the heal spot arrives too: copy_from does not use the
  // mask to choose what it copies.
  EXPECT_EQ(m.spot_healing.size(), 1u);

  m.reset_groups(g::STYLE_EXPOSURE);
  EXPECT_EQ(m.vibrance.value, -0.5f);
  // WHITE_BALANCE is not in the mask at this point, but its fields came over as MANUAL and
  // BRADFORD with copy_from. A reset therefore has to act on the requested groups and not just on
  // the marked ones.
  m.reset_groups(g::SATURATION | g::WHITE_BALANCE);
  EXPECT_EQ(m.m_modified_groups, 0u);
  EXPECT_EQ(m.vibrance.value, 0.0f);
  EXPECT_EQ(m.source_illuminant.mode, SourceIlluminant::Mode::CAMERA_GUESS);
  EXPECT_FALSE(m.source_illuminant.xy);
  EXPECT_EQ(m.cone_domain, color::CIECAM02);
  EXPECT_EQ(m.base_exposure.value, 1.25f);  // other groups stay

  // The mask is already 0 after the last reset, so a bit is set again to make the clearing by
  // reset() visible.
  m.m_modified_groups = g::CURVE;
  m.reset();
  EXPECT_EQ(m.m_modified_groups, 0u);
  EXPECT_EQ(m.smart_curve, fresh.smart_curve);
  EXPECT_TRUE(m.spot_healing.empty());
}

TEST(AdjustmentsModel, EveryGroupResetsAndCopiesAlone) {
  const AdjustmentsModel source = changed_model();
  const AdjustmentsModel fresh;
  nlohmann::json fresh_json, source_json;
  fresh.to_json(fresh_json, g::ALL_GROUPS);
  source.to_json(source_json, g::ALL_GROUPS);
  // Doubling visits one bit at a time and ends at LENS_CORRECTIONS. A group with a higher bit
  // would not be visited unless this bound moves with it.
  for (AdjustmentGroups bit = 1; bit <= g::LENS_CORRECTIONS; bit <<= 1) {
    // The checks below need a group whose copy changes at least one key, and this bit is left out
    // of them; the mask test covers it.
    if (bit == g::STYLE_EXPOSURE) continue;
    // Copying one group changes exactly that group's keys.
    AdjustmentsModel m;
    m.copy_groups_from(source, bit);
    nlohmann::json got, expected_group, other_groups, fresh_other;
    m.to_json(got, g::ALL_GROUPS);
    source.to_json(expected_group, bit);
    for (auto &[k, v] : expected_group.items()) EXPECT_EQ(got[k], v) << k;
    // The complement of the bit must still equal a fresh model, which catches a copy that touches
    // a field belonging to another group.
    m.to_json(other_groups, g::ALL_GROUPS & ~bit);
    fresh.to_json(fresh_other, g::ALL_GROUPS & ~bit);
    EXPECT_EQ(other_groups, fresh_other) << std::hex << bit;
    // Guards the fixture: for a group left at its defaults, the checks above would pass even if
    // the copy did nothing.
    EXPECT_NE(got, fresh_json) << "fixture leaves group " << std::hex << bit << " at defaults";

    // Resetting it brings back exactly the defaults of that group.
    AdjustmentsModel r = source;
    r.reset_groups(bit);
    nlohmann::json reset_group, kept;
    r.to_json(reset_group, bit);
    // Assigning nullptr empties the reused JSON value before it is filled again, so keys of the
    // earlier dump cannot linger and distort the comparison. The same is done with other_groups
    // below.
    fresh.to_json(expected_group = nullptr, bit);
    EXPECT_EQ(reset_group, expected_group) << std::hex << bit;
    r.to_json(kept, g::ALL_GROUPS & ~bit);
    source.to_json(other_groups = nullptr, g::ALL_GROUPS & ~bit);
    EXPECT_EQ(kept, other_groups) << std::hex << bit;
  }
}

TEST(AdjustmentsModel, CopiesClampIntoTheRange) {
  AdjustmentsModel out_of_range;
  // Writing to value directly bypasses the clamp, which is how 9 gets past the maximum of 8. The
  // limits apply when a record is assigned from another one.
  out_of_range.base_exposure.value = 9;
  out_of_range.orientation.value = -3;
  out_of_range.crop_scale.value = 0.5;
  HealSpot spot;
  spot.strength.value = 3;
  out_of_range.spot_healing = {spot};

  AdjustmentsModel m;
  m.copy_groups_from(out_of_range, g::ALL_GROUPS);
  EXPECT_EQ(m.base_exposure.value, 8.0f);
  EXPECT_EQ(m.orientation.value, 0);
  EXPECT_EQ(m.crop_scale.value, 1.0);

  // Declaration and assignment are kept apart on purpose. Written as one statement with an
  // initializer, this would be copy construction, which keeps 9 and does not clamp to 8.
  AdjustmentsModel assigned;
  assigned = out_of_range;
  EXPECT_EQ(assigned.base_exposure.value, 8.0f);

  // A heal spot assigned over an existing one is clamped by its record.
  AdjustmentsModel with_spot;
  // The existing element matters. Vector assignment assigns over elements it already has but copy
  // constructs those it lacks, and only the former clamps, here from 3 to 1.
  with_spot.spot_healing.resize(1);
  with_spot.copy_groups_from(out_of_range, g::SPOT_HEALING);
  EXPECT_EQ(with_spot.spot_healing[0].strength.value, 1.0f);

  // Copy construction keeps everything as it is.
  const AdjustmentsModel copy(out_of_range);
  EXPECT_EQ(copy.base_exposure.value, 9.0f);
}

TEST(AdjustmentsModel, CropParameters) {
  struct Case {
    double in, out;
  };
  // The ratio 1.5 passes, -2 and -1 are kept as they are, and 0, -5 and NaN become -1, which is
  // also the model's default. NaN has its own case because every ordered comparison with it is
  // false, so a test like "ratio <= 0" alone would let it through.
  for (const Case &c : {Case{0, -1}, Case{-5, -1}, Case{-2, -2}, Case{1.5, 1.5}, Case{-1, -1},
                        Case{NAN, -1}}) {
    AdjustmentsModel m;
    m.crop_aspect_ratio = c.in;
    EXPECT_EQ(m.crop_parameters().aspect_ratio, c.out) << c.in;
  }
  AdjustmentsModel m;
  // Each number is used once, so swapped fields or swapped components would be noticed.
  m.crop_translate = {0.1, 0.2};
  m.crop_rotation.value = 0.3;
  m.crop_skew = {0.4, 0.5};
  m.crop_perspective_correction = {0.6, 0.7};
  m.crop_scale.value = 2;
  // Inside this test g now names the geometry and hides the namespace alias g.
  const CropGeometry g = m.crop_parameters();
  EXPECT_EQ(g.translate, Eigen::Vector2d(0.1, 0.2));
  EXPECT_EQ(g.rotation, 0.3);
  EXPECT_EQ(g.skew, Eigen::Vector2d(0.4, 0.5));
  EXPECT_EQ(g.perspective, Eigen::Vector2d(0.6, 0.7));
  EXPECT_EQ(g.scale, 2.0);
}

TEST(AdjustmentsModel, PointCleanupAfterReading) {
  struct Case {
    CurvePoints in, out;
  };
  for (const Case &c : {
           // A point stays only if its x advances past the last kept one. Here the second 0.5 is a
           // duplicate and 0.4 lies behind 0.5, so both go, while 1 is still accepted. The next
           // case shows that a step of 0.000005 is too small to count, and the last one that a
           // backward point is dropped rather than sorted.
           Case{{{0, 0}, {0.5f, 0.2f}, {0.5f, 0.3f}, {0.4f, 0.6f}, {1, 1}}, {{0, 0}, {0.5f, 0.2f}, {1, 1}}},
           Case{{{0, 0}, {0.5f, 0.5f}, {0.500005f, 0.6f}, {1, 1}}, {{0, 0}, {0.5f, 0.5f}, {1, 1}}},
           Case{{{0.7f, 0}}, {{0.7f, 0}}},
           Case{{{0.9f, 0}, {0.1f, 1}}, {{0.9f, 0}}},
       }) {
    CurvePoints p = c.in;
    remove_non_advancing_points(p);
    EXPECT_EQ(p, c.out);
  }
}

TEST(ContrastBezier, ControlPoints) {
  struct Case {
    float c;
    curves::Point p1, p2;
  };
  for (const Case &k : {Case{0, {0, 0}, {1, 1}}, Case{1, {0.4f, 0.05f}, {0.1f, 0.7f}},
                        Case{-1, {0.3f, 0.5f}, {0.6f, 0.4f}}, Case{4, {1.6f, 0.1f}, {-2.6f, -0.2f}}}) {
    curves::BezierCurve b;
    set_contrast_bezier(b, k.c);
    // isApprox scales its tolerance by the smaller norm, so nothing is left of it for the point
    // (0, 0) at c = 0, where only exact equality can pass.
    EXPECT_TRUE(b.m_points[0].isApprox(k.p1, 1e-6f) || b.m_points[0] == k.p1) << k.c;
    EXPECT_TRUE(b.m_points[1].isApprox(k.p2, 1e-6f)) << k.c;
  }
  // Across the slider, including the two values whose cubic term vanishes,
  // the contrast table stays finite with nothing logged; up to where the
  // control points leave the unit square (about 1.45) it is monotone.
  pm_test::LogCapture log;
  // For positive c the control points have x1 = 0.4c and x2 = 1 - 0.9c, as the table above shows
  // for 1 and 4. The cubic coefficient of x is 3*x1 - 3*x2 + 1 = 3.9c - 2, which is zero at c =
  // 2/3.9. For negative c, x1 = -0.3c and x2 = 1 + 0.4c give -2.1c - 2, zero at -2/2.1. Solving
  // for the curve parameter by dividing by that coefficient would not stay finite there.
  for (float c : {-1.0f, -2.0f / 2.1f, -0.5f, 0.0f, 0.5f, 2.0f / 3.9f, 1.0f, 1.4f, 2.0f, 4.0f}) {
    curves::BezierCurve b;
    set_contrast_bezier(b, c);
    std::vector<float> t(256);
    b.sample(t.data(), t.size());
    for (float v : t) ASSERT_TRUE(std::isfinite(v)) << c;
    EXPECT_NEAR(t.front(), 0.0f, 1e-3f) << c;
    EXPECT_NEAR(t.back(), 1.0f, 1e-3f) << c;
    if (c <= 1.4f) {
      // The slack of 1e-6 allows for float rounding between neighbouring samples. Contrasts 2 and
      // 4 skip this check.
      for (size_t i = 1; i < t.size(); ++i) ASSERT_GE(t[i], t[i - 1] - 1e-6f) << c << " at " << i;
    }
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST(PointListCurves, ConfiguredAsTheModelEvaluatesThem) {
  auto hh = make_point_list_curve(PointList::HUE_HUE, AdjustmentsModel().hsl_hh_curve);
  // The factory returns a base pointer, so the cast checks the concrete type and gives access to
  // its settings. The assertion stops the test before a null pointer is used.
  auto *h = dynamic_cast<curves::HorizontalCurve *>(hh.get());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->m_compiled_lut_size, 300);
  EXPECT_TRUE(h->m_wrapping);
  EXPECT_FLOAT_EQ(h->get_function()(0.9f), 0.0f);

  auto homo = make_point_list_curve(PointList::HOMOMORPHIC, AdjustmentsModel().homomorphic_curve);
  auto *hm = dynamic_cast<curves::HorizontalCurve *>(homo.get());
  ASSERT_NE(hm, nullptr);
  EXPECT_EQ(hm->m_compiled_lut_size, 136);
  EXPECT_FALSE(hm->m_wrapping);

  // An empty hue list is its neutral level.
  for (auto [list, neutral] : {std::pair{PointList::HUE_SAT, 1.0f}, std::pair{PointList::HUE_LUM, 1.0f},
                               std::pair{PointList::HUE_HUE, 0.0f}}) {
    auto c = make_point_list_curve(list, {});
    std::vector<float> t(256);
    c->sample(t.data(), t.size());
    for (float v : t) EXPECT_EQ(v, neutral);
  }
  auto smart = make_point_list_curve(PointList::SMART, {{0, 0}, {0.5f, 0.8f}, {1, 1}});
  // A straight line would give 0.4 here. This is the value of a natural cubic spline: its second
  // derivative at the middle point is -3.6, which lifts the centre of the first span by 3.6 * 0.5
  // * 0.5 / 16 = 0.05625.
  EXPECT_FLOAT_EQ(smart->get_function()(0.25f), 0.45625f);
}

TEST(EllipticalGradient, InverseShapeStaysFinite) {
  EllipticalGradient e;
  // With perpendicular axes the diagonal holds the inverse squared lengths: 1 / 0.04 = 25 and 1 /
  // 0.01 = 100. The tip of the first axis then gives 25 * 0.2 * 0.2 = 1, the edge of the ellipse.
  e.control_vec_0 = {0.2f, 0};
  e.control_vec_1 = {0, 0.1f};
  const auto inv = elliptical_gradient_inverse_shape(e);
  EXPECT_NEAR(inv[0], 25.0f, 1e-4f);
  EXPECT_NEAR(inv[3], 100.0f, 1e-3f);
  EXPECT_EQ(inv[1], 0.0f);

  // Both vectors of each pair are parallel or zero, so they span no area. The shape matrix then
  // has determinant zero and a plain inverse would divide by it. The last pair adds very large
  // numbers, whose squares and products come close to the limits of float.
  for (const auto &[u, v] : {std::pair{Eigen::Vector2f(0, 0), Eigen::Vector2f(0, 0)},
                             std::pair{Eigen::Vector2f(0.2f, 0.1f), Eigen::Vector2f(0.4f, 0.2f)},
                             std::pair{Eigen::Vector2f(0.3f, 0), Eigen::Vector2f(0, 0)},
                             std::pair{Eigen::Vector2f(1e9f, 1e9f), Eigen::Vector2f(2e9f, 2e9f)}}) {
    EllipticalGradient d;
    d.control_vec_0 = u;
    d.control_vec_1 = v;
    const auto m = elliptical_gradient_inverse_shape(d);
    for (float x : m) EXPECT_TRUE(std::isfinite(x));
    // Positive definite: the ellipse test is large away from the centre.
    EXPECT_GT(m[0], 0.0f);
    // For a symmetric 2x2 matrix, a positive first entry and a positive determinant together are
    // enough to prove it positive definite.
    EXPECT_GT(m[0] * m[3] - m[1] * m[2], 0.0f);
  }
}

}  // namespace
