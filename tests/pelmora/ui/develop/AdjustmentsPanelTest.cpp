// The panel's controls: ranges, defaults, decimals and the group each one reports; the
// white-balance, Advanced and lens-block rules.
#include "pelmora/ui/develop/AdjustmentsPanel.h"

#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/color/Temperature.h"

namespace pelmora::ui::components {
namespace {

using Calls = std::vector<std::pair<bool, uint64_t>>;

// GoogleTest creates a new fixture object for each test, so every test starts with an unedited
// panel and an empty list. The callback stores the final flag and the group mask of each report in
// the order they arrive.
struct PanelFixture : ::testing::Test {
  AdjustmentsPanel panel;
  Calls calls;
  PanelFixture() {
    panel.m_on_change = [this](bool final, uint64_t groups) { calls.emplace_back(final, groups); };
  }
};

// One expected slider. The name is used for failure messages, value is what a new panel shows, and
// reset is the default the slider returns to.
struct SliderRow {
  const char *what;
  // A pointer to member names the slider without needing a panel, so the table can be a constant
  // that is built before any fixture exists.
  vunt::Slider *AdjustmentsPanel::*member;
  float min, max, value, reset;
  int decimals;
  const char *suffix;
  uint64_t group;
};

// The last column is the group mask, a single bit shared by sliders that are edited together. Crop
// x, crop y and crop scale report 0x200, while rotation and both perspective sliders report 0x100.
const SliderRow k_sliders[] = {
    {"denoise", &AdjustmentsPanel::m_noise_amplitude, 0, 1.5f, 0, 0, 4, "", 0x1},
    {"sharpen strength", &AdjustmentsPanel::m_sharpen_strength, 0, 3, 0.2f, 0.2f, 2, "", 0x4},
    {"sharpen radius", &AdjustmentsPanel::m_sharpen_radius, 0.5f, 2, 1, 1, 3, "", 0x4},
    {"cd strength", &AdjustmentsPanel::m_color_denoise_strength, 0, 1, 0.8f, 0.8f, 2, "", 0x2},
    {"cd radius", &AdjustmentsPanel::m_color_denoise_radius, 0.5f, 10, 4, 4, 2, "", 0x2},
    {"crop x", &AdjustmentsPanel::m_crop_x, -0.5f, 0.5f, 0, 0, 5, "", 0x200},
    {"crop y", &AdjustmentsPanel::m_crop_y, -0.5f, 0.5f, 0, 0, 5, "", 0x200},
    {"rotation", &AdjustmentsPanel::m_crop_rotation, -1, 1, 0, 0, 4, "", 0x100},
    {"persp x", &AdjustmentsPanel::m_perspective_x, -0.4f, 0.4f, 0, 0, 4, "", 0x100},
    {"persp y", &AdjustmentsPanel::m_perspective_y, -0.4f, 0.4f, 0, 0, 4, "", 0x100},
    {"crop scale", &AdjustmentsPanel::m_crop_scale, 1, 4, 1, 1, 2, "", 0x200},
    {"destination", &AdjustmentsPanel::m_destination_temperature, 5000, 7000, 6500, 6500, 0, " K", 0x8},
    {"source temp", &AdjustmentsPanel::m_source_temperature, 1000, 50000, 6000, 6000, 0, " K \U000F18D6", 0x8},
    {"tint", &AdjustmentsPanel::m_source_tint, -1, 1, 0, 0, 3, "", 0x8},
    {"white level", &AdjustmentsPanel::m_white_level, 0, 2, 1, 1, 4, "", 0x20},
    {"exposure", &AdjustmentsPanel::m_exposure, -5, 8, 0, 0, 1, " EV \U000F05A8", 0x10},
    {"hl threshold", &AdjustmentsPanel::m_highlight_threshold, 0.9f, 1.1f, 0.995f, 0.995f, 3, " threshold", 0x40},
    {"hl smooth", &AdjustmentsPanel::m_highlight_smoothness, 0, 1, 0.75f, 0.75f, 1, " smooth", 0x40},
    {"hl segment", &AdjustmentsPanel::m_highlight_segment, 0, 1, 0.5f, 0.5f, 1, " segment", 0x40},
    {"texture", &AdjustmentsPanel::m_texture_boost, -1, 1, 0, 0, 2, "", 0x8000},
    {"quick denoise", &AdjustmentsPanel::m_quick_denoise, 0, 1, 0, 0, 2, "", 0x8000},
    {"hist eq", &AdjustmentsPanel::m_histogram_equalization, 0, 1, 0, 0, 2, "", 0x8000},
    {"contrast", &AdjustmentsPanel::m_contrast, -1, 4, 0, 0, 2, " \U000F0197", 0x800},
    {"locality", &AdjustmentsPanel::m_contrast_locality, 0, 1, 0.25f, 0.25f, 2, "", 0x800},
    {"turning point", &AdjustmentsPanel::m_contrast_turning_point, 0.05f, 0.95f, 0.5f, 0.5f, 2, "", 0x800},
    {"saturation", &AdjustmentsPanel::m_saturation, -1, 1, 0, 0, 3, "", 0x1000},
};

TEST_F(PanelFixture, SlidersAreBuiltWithRangeDefaultDecimalsAndGroup) {
  for (const SliderRow &row : k_sliders) {
    // Adds the row's name to any failure inside the loop, which would otherwise not tell which
    // slider was meant.
    SCOPED_TRACE(row.what);
    // Member access binds tighter than .*, so this reads row.member first and then applies it to
    // the panel.
    vunt::Slider *s = panel.*row.member;
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->min, row.min);
    EXPECT_FLOAT_EQ(s->max, row.max);
    EXPECT_FLOAT_EQ(s->value, row.value);
    EXPECT_FLOAT_EQ(s->default_value, row.reset);
    EXPECT_EQ(s->decimals, row.decimals);
    EXPECT_EQ(s->suffix, row.suffix);
    calls.clear();
    // Calls the handler with the current value, so nothing moves and only the report is tested.
    // The first flag stands for a change still in progress, the second for a finished one.
    s->on_change(false, s->value);
    s->on_change(true, s->value);
    // Exactly two reports are expected, so a slider that notified twice for one change would fail.
    // ASSERT also protects the indexing below.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(false, row.group));
    EXPECT_EQ(calls[1], std::make_pair(true, row.group));
  }
}

// The three primaries have one hue and one saturation slider each, and all six report the same
// group, 0x10000.
TEST_F(PanelFixture, PrimaryCalibrationSlidersShareRangesAndGroup) {
  for (int i = 0; i < 3; ++i) {
    vunt::Slider *hue = panel.m_primary_hue[size_t(i)], *sat = panel.m_primary_saturation[size_t(i)];
    EXPECT_FLOAT_EQ(hue->min, -0.4f);
    EXPECT_FLOAT_EQ(hue->max, 0.4f);
    EXPECT_FLOAT_EQ(sat->min, -3);
    EXPECT_FLOAT_EQ(sat->max, 3);
    EXPECT_EQ(hue->decimals, 3);
    // Speed differs between the two kinds: 0.4 for hue over a range of 0.8, and 0.8 for saturation
    // over a range of 6.
    EXPECT_FLOAT_EQ(hue->speed, 0.4f);
    EXPECT_FLOAT_EQ(sat->speed, 0.8f);
    calls.clear();
    hue->on_change(true, 0.1f);
    sat->on_change(false, 0.1f);
    EXPECT_EQ(calls, (Calls{{true, 0x10000}, {false, 0x10000}}));
  }
}

TEST_F(PanelFixture, OtherControlsReportTheirGroups) {
  const vunt::CurveEditor *editors[] = {panel.m_contrast_curve, panel.m_homomorphic_editor, panel.m_hue_hue_editor,
                                        panel.m_hue_sat_editor, panel.m_hue_lum_editor};
  // Runs parallel to the editors above: entry i is the group that editor i has to report, so both
  // arrays must keep the same order.
  const uint64_t editor_groups[] = {0x20000, 0x4000, 0x40000, 0x80000, 0x100000};
  for (int i = 0; i < 5; ++i) {
    calls.clear();
    editors[i]->on_change(false);
    EXPECT_EQ(calls, (Calls{{false, editor_groups[i]}}));
  }
  // All the colour wheels share one group, so the report alone does not tell which of them moved.
  for (vunt::ColorWheel *w : panel.m_color_balance) {
    calls.clear();
    w->on_change(false, 0.1f, 0.2f);
    EXPECT_EQ(calls, (Calls{{false, 0x2000}}));
  }
  calls.clear();
  // From here on the list is not cleared between calls, so the comparison below checks the order
  // of the seven reports as well as their groups.
  panel.m_highlight_color->on_change(true, 0, 0);
  panel.m_aspect_ratio->on_change(panel.m_aspect_item_ids[2]);
  panel.m_aspect_flip->on_click();
  panel.m_eye_domain_buttons[2]->on_click();
  // The handlers are called without changing the checked state. The three lens corrections share
  // one group, so three equal entries are expected.
  for (vunt::Checkbox *c : {panel.m_distortion, panel.m_vignetting, panel.m_tca}) c->on_change(false);
  EXPECT_EQ(calls, (Calls{{true, 0x40}, {true, 0x80}, {true, 0x80}, {true, 0x8}, {true, 0x800000}, {true, 0x800000},
                          {true, 0x800000}}));
  calls.clear();
  // These two switches rearrange what the panel shows and edit nothing, so they must not report a
  // change. Calling each with true and then false also puts the blocks back.
  panel.m_advanced->on_change(true);
  panel.m_advanced->on_change(false);
  panel.m_show_all_lenses->on_change(true);
  panel.m_show_all_lenses->on_change(false);
  EXPECT_TRUE(calls.empty());
}

TEST_F(PanelFixture, FreshPanelState) {
  // -1 means that no aspect is selected yet. In this state writing the panel into a model leaves
  // the model's ratio alone.
  EXPECT_EQ(panel.m_aspect_ratio->selected_id(), -1);
  EXPECT_FALSE(panel.m_aspect_flip->selected);
  EXPECT_EQ(panel.m_eye_domain->selected_index(), 0);
  EXPECT_FALSE(panel.m_advanced->checked);
  EXPECT_EQ(panel.m_homomorphic_curve->m_points.size(), 2u);
  EXPECT_TRUE(panel.m_hue_hue_curve->m_points.empty());
  // The default points are kept apart from the current ones, so this curve can have eight of them
  // regardless of what is being edited.
  EXPECT_EQ(panel.m_hue_sat_curve->m_default_points.size(), 8u);
  EXPECT_EQ(panel.m_hue_hue_curve->m_max_points, 16u);
  // Hue is circular, so the curve's right end continues at its left end.
  EXPECT_TRUE(panel.m_hue_lum_curve->m_wrapping);
  // The picker shows the sliders' white: 6000 K, tint 0, destination 6500 K.
  const Eigen::Vector2d xy = color::cctTintToXy(6000, 0);
  EXPECT_DOUBLE_EQ(panel.m_source_picker->value.x, xy[0]);
  EXPECT_DOUBLE_EQ(panel.m_source_picker->destination.x, color::cctToXy(6500)[0]);
  AdjustmentsPanel unwired;  // no callback: changes go nowhere
  // No expectation follows: the test passes if the handler returns normally although there is
  // nobody to notify.
  unwired.m_exposure->on_change(true, 1);
}

TEST_F(PanelFixture, PickerAndTemperatureSlidersShowTheSameWhite) {
  // Sets the value and then calls the handler, in place of a drag. The sliders have to follow the
  // picker's chromaticity as temperature and tint.
  panel.m_source_picker->value = {0.40, 0.38};
  panel.m_source_picker->on_change(false);
  const Eigen::Vector2d ct = color::xyToCctTint({0.40, 0.38});
  EXPECT_FLOAT_EQ(panel.m_source_temperature->value, float(ct[0]));
  EXPECT_FLOAT_EQ(panel.m_source_tint->value, float(ct[1]));
  // The picker moved two sliders, yet one report is expected, so updating them must not trigger
  // reports of their own.
  EXPECT_EQ(calls, (Calls{{false, 0x8}}));

  calls.clear();
  panel.m_destination_temperature->value = 5500;
  panel.m_destination_temperature->on_change(true, 5500);
  EXPECT_DOUBLE_EQ(panel.m_source_picker->destination.x, color::cctToXy(5500)[0]);
  // Moving the destination must leave the source white where it was. The tolerance leaves room for
  // a conversion from chromaticity to the sliders' float values and back.
  EXPECT_NEAR(panel.m_source_picker->value.x, 0.40, 1e-4);
  EXPECT_EQ(calls, (Calls{{true, 0x8}}));

  // A reset of the source temperature moves the picker back.
  calls.clear();
  // The earlier pick left a tint behind. It is cleared first so that the expected white is exactly
  // 6000 K with no tint.
  panel.m_source_tint->value = 0;
  panel.m_source_temperature->value = panel.m_source_temperature->default_value;
  panel.m_source_temperature->on_change(true, 6000);
  EXPECT_DOUBLE_EQ(panel.m_source_picker->value.x, color::cctTintToXy(6000, 0)[0]);
  EXPECT_EQ(calls, (Calls{{true, 0x8}}));
}

TEST_F(PanelFixture, AdvancedBlockComesAndGoesUnchanged) {
  vunt::Container *cc = panel.m_color_correction;
  const size_t children = cc->children.size();
  // Both values differ from a new panel's, index 2 instead of 0 and 5800 K instead of 6500 K, so
  // controls that were rebuilt on the way would be noticed.
  panel.m_eye_domain->select_index(2);
  panel.m_destination_temperature->value = 5800;
  // The second round shows that the block survives its removal and can be inserted again without
  // leaving a duplicate.
  for (int round = 0; round < 2; ++round) {
    panel.m_advanced->on_change(true);
    ASSERT_EQ(cc->children.size(), children + 1);
    EXPECT_EQ(cc->children[1]->name, "Advanced CC");
    // The grid's row count has to follow the number of children in both directions, here one more
    // and then back again.
    EXPECT_EQ(static_cast<vunt::GridLayout *>(cc->layout_object.get())->n_rows, int(children + 1));
    panel.m_advanced->on_change(false);
    EXPECT_EQ(cc->children.size(), children);
    EXPECT_EQ(static_cast<vunt::GridLayout *>(cc->layout_object.get())->n_rows, int(children));
  }
  // The panel's pointers are read after the block has left the container, so the removed block and
  // its controls have to stay alive.
  EXPECT_EQ(panel.m_eye_domain->selected_index(), 2);
  EXPECT_FLOAT_EQ(panel.m_destination_temperature->value, 5800);
}

TEST_F(PanelFixture, ShowAllLensesSwapsTheBlocksInPlace) {
  // The parent is read before any swap, since afterwards the suggestions block no longer sits in
  // the section.
  vunt::Container *section = panel.m_lens_suggestions->parent;
  // Finds a component by address and returns its position, or -1 when it is not in the section at
  // the moment.
  auto index_of = [&](vunt::Component *c) {
    for (size_t i = 0; i < section->children.size(); ++i)
      if (section->children[i].get() == c) return int(i);
    return -1;
  };
  const int at = index_of(panel.m_lens_suggestions);
  // The index of the checkbox block is remembered to prove that the swap neither shifts nor
  // reorders its neighbours.
  const int checks = index_of(panel.m_distortion->parent);
  panel.m_show_all_lenses->on_change(true);
  // The browser has to take over the position of the suggestions. Appending it at the end would
  // change the order of the section.
  EXPECT_EQ(index_of(panel.m_lens_browser), at);
  EXPECT_EQ(index_of(panel.m_lens_suggestions), -1);
  // While it is out of the section, the hidden block is held by its parked pointer, which is what
  // makes it possible to bring the same block back.
  EXPECT_NE(panel.m_lens_suggestions_parked, nullptr);
  EXPECT_EQ(index_of(panel.m_distortion->parent), checks);
  panel.m_show_all_lenses->on_change(false);
  // Swapping back restores the original position, and now the browser is the block that is parked.
  EXPECT_EQ(index_of(panel.m_lens_suggestions), at);
  EXPECT_NE(panel.m_lens_browser_parked, nullptr);
}

}  // namespace
}  // namespace pelmora::ui::components
