/*
 * Moves edit values between the panel's controls and the adjustments model, and fades controls by
 * strength. Plain numeric sliders go through the panel's slider table, whose rows know how to get
 * and set their model field; the other controls are copied by hand, so a new one needs a line in
 * both directions. Curves are assigned only when their points differ. Both directions use the same
 * aspect table and the same shadows, midtones, highlights order for the three wheels.
 */
#include "pelmora/ui/develop/AdjustmentsBinding.h"

#include <algorithm>
#include <cmath>

#include "corvane/color/Temperature.h"

namespace pelmora::ui::components {

namespace {

struct AspectRow {
  double plain, flipped;
};
// The row index is the combobox item index. Row 0 holds the negative markers -1 and -2, which are
// not real ratios; the other rows pair a ratio with its reciprocal, such as 1.5 and 2/3.
constexpr AspectRow k_aspects[7] = {
    {-1.0, -2.0}, {1.0, 1.0}, {1.5, 2.0 / 3.0}, {4.0 / 3.0, 0.75}, {1.25, 0.8}, {16.0 / 9.0, 0.5625}, {7.0 / 3.0, 3.0 / 7.0},
};

template <typename T>
T clamp_into(T v, T lo, T hi) {
  v = std::min(v, hi);
  return std::max(v, lo);
}

void copy_points(const std::vector<vunt::CurvePoint> &from, corvane::CurvePoints &to) {
  if (from != to) to = from;
}

// The curve is marked dirty even when the points already match, so it gets refreshed after every
// load.
void load_points(const corvane::CurvePoints &from, corvane::curves::Curve &curve) {
  if (curve.m_points != from) curve.m_points = from;
  curve.m_dirty = true;
}

// The reference is mutable although the editor is const, because the points sit behind pointers.
// Both pointers must be set.
std::vector<vunt::CurvePoint> &points_of(const vunt::CurveEditor *editor) { return *editor->curve->points; }

}  // namespace

// For 0.75 the loop reaches row 3, misses 4/3, matches the second column and returns item 3,
// flipped. The markers are compared exactly, real ratios within 1e-4. A ratio outside the table,
// such as 2.0, yields item 0 unflipped.
AspectChoice aspect_choice_of(double r) {
  if (r == -1.0) return {0, false};
  if (r == -2.0) return {0, true};
  // In the order 1, 1.5, 2/3, 4/3, 0.75, ... : the plain ratio of an item before its flipped one.
  for (int i = 1; i < 7; ++i) {
    if (std::fabs(r - k_aspects[i].plain) < 1e-4) return {i, false};
    // Row 1 has the same value in both columns, so a square is never reported as flipped.
    if (std::fabs(r - k_aspects[i].flipped) < 1e-4) return {i, i != 1};
  }
  return {0, false};
}

double aspect_ratio_of(AspectChoice c) {
  // Clamping keeps the index inside the table: item 9 reads row 6, item -1 reads row 0.
  const AspectRow &row = k_aspects[std::clamp(c.item, 0, 6)];
  return c.flipped ? row.flipped : row.plain;
}

bool write_panel_into_model(const AdjustmentsPanel &p, corvane::AdjustmentsModel &m) {
  for (const AdjustmentsPanel::ScalarSlider &s : p.m_scalar_sliders) s.row->set(m, s.slider->value);

  m.crop_translate = Eigen::Vector2d(p.m_crop_x->value, p.m_crop_y->value);
  m.crop_perspective_correction = Eigen::Vector2d(p.m_perspective_x->value, p.m_perspective_y->value);

  bool aspect_known = false;
  const int32_t selected = p.m_aspect_ratio->selected_id();
  for (int i = 0; i < 7; ++i) {
    // A negative id means no selection, the state the panel starts in, and must not match an item.
    if (selected >= 0 && selected == p.m_aspect_item_ids[size_t(i)]) {
      m.crop_aspect_ratio = aspect_ratio_of({i, p.m_aspect_flip->selected});
      aspect_known = true;
    }
  }

  // A negative index, when no button is selected, becomes the first domain.
  m.cone_domain = color::ResponseDomain(std::max(0, p.m_eye_domain->selected_index()));

  const Eigen::Vector2d picked(p.m_source_picker->value.x, p.m_source_picker->value.y);
  corvane::SourceIlluminant &source = m.source_illuminant;
  // The mode turns MANUAL only if the picker's point differs exactly from the stored one or none
  // is stored. An untouched picker therefore keeps the mode it was loaded with.
  if (!source.xy || (*source.xy)[0] != picked[0] || (*source.xy)[1] != picked[1])
    source.mode = corvane::SourceIlluminant::Mode::MANUAL;
  source.xy = picked;
  m.destination_illuminant = color::cctToXy(p.m_destination_temperature->value);

  const vunt::vec2 hl = p.m_highlight_color->get_position();
  m.hlrec_color = Eigen::Vector2f(hl.x, hl.y);
  copy_points(points_of(p.m_contrast_curve), m.smart_curve);
  // The wheel supplies two components and the first is fixed at 1, which is why loading reads back
  // only indices 1 and 2.
  Eigen::Vector3f *balance[3] = {&m.color_balance_shadows, &m.color_balance_midtones, &m.color_balance_highlights};
  for (int i = 0; i < 3; ++i) {
    const vunt::vec2 w = p.m_color_balance[size_t(i)]->get_position();
    *balance[i] = Eigen::Vector3f(1.0f, w.x, w.y);
  }
  copy_points(p.m_homomorphic_curve->m_points, m.homomorphic_curve);
  copy_points(p.m_hue_hue_curve->m_points, m.hsl_hh_curve);
  copy_points(p.m_hue_sat_curve->m_points, m.hsl_hs_curve);
  copy_points(p.m_hue_lum_curve->m_points, m.hsl_hl_curve);
  return aspect_known;
}

void read_model_into_panel(const corvane::AdjustmentsModel &m, AdjustmentsPanel &p, LensSwitches lens,
                           std::optional<Eigen::Vector2d> fallback_white) {
  for (AdjustmentsPanel::ScalarSlider &s : p.m_scalar_sliders) s.slider->value = float(s.row->get(m));
  p.m_crop_x->value = float(m.crop_translate[0]);
  p.m_crop_y->value = float(m.crop_translate[1]);
  p.m_perspective_x->value = float(m.crop_perspective_correction[0]);
  p.m_perspective_y->value = float(m.crop_perspective_correction[1]);

  const AspectChoice aspect = aspect_choice_of(m.crop_aspect_ratio);
  p.m_aspect_ratio->set_selected_id(p.m_aspect_item_ids[size_t(aspect.item)]);
  p.m_aspect_flip->selected = aspect.flipped;
  p.m_eye_domain->select_index(int32_t(m.cone_domain));

  std::optional<Eigen::Vector2d> white = m.source_illuminant.xy;
  if (!white) white = fallback_white;
  // Temperature and tint are derived from the white, so a missing or non-finite one leaves the
  // picker and both sliders as they were.
  if (white && std::isfinite((*white)[0]) && std::isfinite((*white)[1])) {
    p.m_source_picker->value = {(*white)[0], (*white)[1]};
    const Eigen::Vector2d ct = color::xyToCctTint(*white);
    p.m_source_temperature->value = float(ct[0]);
    p.m_source_tint->value = float(ct[1]);
  }
  p.m_destination_temperature->value = float(color::xyToCctTint(m.destination_illuminant)[0]);
  p.m_source_picker->destination = {m.destination_illuminant[0], m.destination_illuminant[1]};

  p.m_highlight_color->set_position(m.hlrec_color[0], m.hlrec_color[1]);
  {
    vunt::Curve &c = *p.m_contrast_curve->curve;
    // The points are changed behind the curve's back, so its changed flag, if it has one, is
    // raised as well.
    if (*c.points != m.smart_curve) *c.points = m.smart_curve;
    if (c.changed) *c.changed = true;
  }
  const Eigen::Vector3f *balance[3] = {&m.color_balance_shadows, &m.color_balance_midtones,
                                       &m.color_balance_highlights};
  for (int i = 0; i < 3; ++i) p.m_color_balance[size_t(i)]->set_position((*balance[i])[1], (*balance[i])[2]);
  load_points(m.homomorphic_curve, *p.m_homomorphic_curve);
  load_points(m.hsl_hh_curve, *p.m_hue_hue_curve);
  load_points(m.hsl_hs_curve, *p.m_hue_sat_curve);
  load_points(m.hsl_hl_curve, *p.m_hue_lum_curve);

  p.m_distortion->checked = lens.distortion;
  p.m_vignetting->checked = lens.vignetting;
  p.m_tca->checked = lens.tca;
}

void dim_by_strengths(AdjustmentsPanel &p, const std::array<float, 14> &strengths) {
  // Strength 0 gives opacity 0.3, 0.5 gives 0.65 and 1 gives 1.0, so a control stays visible at
  // zero. Indices 2, 7 and 13 have no call below and dim nothing.
  auto set = [&](size_t i, std::initializer_list<vunt::Component *> controls) {
    const float opacity = 0.3f + 0.7f * strengths[i];
    for (vunt::Component *c : controls) c->opacity = opacity;
  };
  set(0, {p.m_sharpen_radius, p.m_sharpen_strength, p.m_color_denoise_radius, p.m_color_denoise_strength});
  set(1, {p.m_exposure, p.m_white_level});
  set(3, {p.m_source_picker, p.m_source_temperature, p.m_source_tint});
  set(4, {p.m_color_balance[0], p.m_color_balance[1], p.m_color_balance[2]});
  set(5, {p.m_contrast, p.m_contrast_locality, p.m_contrast_turning_point});
  set(6, {p.m_contrast_curve});
  set(8, {p.m_homomorphic_editor});
  set(9, {p.m_primary_hue[0], p.m_primary_hue[1], p.m_primary_hue[2], p.m_primary_saturation[0],
          p.m_primary_saturation[1], p.m_primary_saturation[2]});
  set(10, {p.m_saturation});
  set(11, {p.m_texture_boost, p.m_quick_denoise, p.m_histogram_equalization});
  set(12, {p.m_hue_hue_editor, p.m_hue_sat_editor, p.m_hue_lum_editor});
}

}  // namespace pelmora::ui::components
