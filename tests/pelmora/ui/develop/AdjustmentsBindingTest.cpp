// Model → panel → model gives the model back; the aspect, white-balance, skew and dimming rules.
#include "pelmora/ui/develop/AdjustmentsBinding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "corvane/color/Temperature.h"

namespace pelmora::ui::components {
namespace {

// Writes every adjustment group, so two models can be compared as one string and a mismatch shows
// the differing text. The comparison reaches as far as the fields that to_json writes.
nlohmann::json json_of(const corvane::AdjustmentsModel &m) {
  nlohmann::json j = nlohmann::json::object();
  m.to_json(j, corvane::adjustment_groups::ALL_GROUPS);
  return j;
}

// Gives the round-trip tests a model with many values moved off their defaults, so that a control
// that is not carried across shows up as a difference.
corvane::AdjustmentsModel edited_model() {
  corvane::AdjustmentsModel m;
  // Places each scalar 5/16 of the way into its own range, so the value is valid whatever the
  // limits are. A range of 0 to 4 gives 1.25.
  for (const corvane::ScalarAdjustment &row : corvane::scalar_adjustments())
    row.set(m, row.min + (row.max - row.min) * 0.3125);  // exact in float
  // The assignments by hand come after the loop, which would otherwise overwrite any field that
  // the scalar table also covers.
  m.orientation.value = 0;
  m.raw_denoise_quality.value = 0;
  m.crop_translate = {0.125, -0.25};
  m.crop_perspective_correction = {0.0625, -0.125};
  m.crop_skew = {0.03, -0.02};
  // 2/3 is the flipped form of the 1.5 entry, so the round trip has to restore both the chosen
  // item and the flip.
  m.crop_aspect_ratio = 2.0 / 3.0;
  m.cone_domain = color::ResponseDomain(2);
  m.source_illuminant = {corvane::SourceIlluminant::Mode::MANUAL, Eigen::Vector2d(0.34, 0.35)};
  // 6000 K lies within the destination slider's range of 5000 to 7000 K, so the slider can show it
  // without clamping.
  m.destination_illuminant = color::cctToXy(6000);
  m.hlrec_color = {0.25f, -0.5f};
  m.color_balance_shadows = {1, 0.125f, 0.25f};
  m.color_balance_midtones = {1, -0.25f, 0.5f};
  m.color_balance_highlights = {1, 0.5f, -0.125f};
  m.smart_curve = {{0, 0}, {0.25f, 0.375f}, {1, 1}};
  m.homomorphic_curve = {{-2, 0.5f}, {2, -0.25f}};
  m.hsl_hh_curve = {{0.25f, 0.125f}, {0.75f, -0.125f}};
  m.hsl_hs_curve = {{0.5f, 1.5f}};
  m.hsl_hl_curve = {{0.125f, 0.75f}, {0.5f, 1.25f}};
  return m;
}

TEST(AdjustmentsBinding, AModelWrittenThroughThePanelAndReadBackIsUnchanged) {
  AdjustmentsPanel panel;
  const corvane::AdjustmentsModel original = edited_model();
  read_model_into_panel(original, panel, {true, false, true}, std::nullopt);
  corvane::AdjustmentsModel back = original;
  // Resetting first means that whatever matches afterwards came from the panel or from the copies
  // below. Without it, a field the panel forgot to write would still hold its original value.
  back.reset();
  back.orientation = original.orientation;
  back.raw_denoise_quality = original.raw_denoise_quality;
  back.crop_skew = original.crop_skew;  // no control shows these
  back.vibrance = original.vibrance;
  // A picker that has not moved keeps the white already in the model, as the picker test below
  // shows, so that white is put back before the write.
  back.source_illuminant = original.source_illuminant;
  ASSERT_TRUE(write_panel_into_model(panel, back));
  // The destination white goes through its slider's temperature; everything else is exact.
  EXPECT_NEAR(back.destination_illuminant[0], original.destination_illuminant[0], 1e-6);
  // The destination was just compared with a tolerance. Copying the original value lets the JSON
  // comparison be exact for everything else.
  back.destination_illuminant = original.destination_illuminant;
  EXPECT_EQ(json_of(back).dump(1), json_of(original).dump(1));
  // The first two of the three flags passed to the read end up on these two checkboxes.
  EXPECT_TRUE(panel.m_distortion->checked);
  EXPECT_FALSE(panel.m_vignetting->checked);
}

TEST(AdjustmentsBinding, PanelReadAfterAnotherModelRestoresEveryControl) {
  AdjustmentsPanel panel;
  const corvane::AdjustmentsModel own = edited_model();
  read_model_into_panel(own, panel, {}, std::nullopt);
  // The baseline is what the panel writes into a default model, not the edited model itself.
  // Fields without a control, such as the skew, are then equal on both sides and cannot disturb
  // the comparison.
  corvane::AdjustmentsModel first;
  write_panel_into_model(panel, first);
  // Overwrites the controls with a default model and a fallback white. The next read has to undo
  // all of this, or the two written models differ.
  read_model_into_panel(corvane::AdjustmentsModel(), panel, {}, color::cctToXy(5000));  // a hovered preset
  read_model_into_panel(own, panel, {}, std::nullopt);                                 // un-hover
  corvane::AdjustmentsModel second;
  write_panel_into_model(panel, second);
  EXPECT_EQ(json_of(first).dump(), json_of(second).dump());
}

TEST(AdjustmentsBinding, AspectRatiosBothWays) {
  // The ratio goes in, item and flipped are the expected choice, and stored is what that choice
  // turns back into. A flipped item stands for the inverse ratio, while item 0 uses the markers -1
  // and, when flipped, -2.
  struct Row {
    double ratio;
    int item;
    bool flipped;
    double stored;
  } rows[] = {
      {-1, 0, false, -1}, {-2, 0, true, -2}, {1, 1, false, 1}, {1.5, 2, false, 1.5}, {0.6667, 2, true, 2.0 / 3.0},
      {4.0 / 3.0, 3, false, 4.0 / 3.0}, {0.75, 3, true, 0.75}, {1.25, 4, false, 1.25}, {0.8, 4, true, 0.8},
      {16.0 / 9.0, 5, false, 16.0 / 9.0}, {0.5625, 5, true, 0.5625}, {7.0 / 3.0, 6, false, 7.0 / 3.0},
      {3.0 / 7.0, 6, true, 3.0 / 7.0}, {1.9, 0, false, -1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.ratio);
    // Matching is approximate: 0.6667 is taken as item 2 flipped and comes back as exactly 2/3.
    // 1.9 matches no entry, so it falls back to item 0 and comes back as -1.
    const AspectChoice c = aspect_choice_of(r.ratio);
    EXPECT_EQ(c.item, r.item);
    EXPECT_EQ(c.flipped, r.flipped);
    EXPECT_DOUBLE_EQ(aspect_ratio_of(c), r.stored);
  }
}

TEST(AdjustmentsBinding, UnknownAspectItemLeavesTheRatio) {
  AdjustmentsPanel panel;  // nothing selected until a sync
  corvane::AdjustmentsModel m;
  m.crop_aspect_ratio = 1.25;
  // With no item selected the write returns false and the model keeps its 1.25, instead of
  // receiving a ratio nobody chose.
  EXPECT_FALSE(write_panel_into_model(panel, m));
  EXPECT_DOUBLE_EQ(m.crop_aspect_ratio, 1.25);
  // The selector works with its own ids, so the item index goes through m_aspect_item_ids. Item 0
  // together with the flip gives -2.
  panel.m_aspect_ratio->set_selected_id(panel.m_aspect_item_ids[0]);
  panel.m_aspect_flip->selected = true;
  EXPECT_TRUE(write_panel_into_model(panel, m));
  EXPECT_DOUBLE_EQ(m.crop_aspect_ratio, -2);
}

TEST(AdjustmentsBinding, SkewHasNoControlAndIsKept) {
  AdjustmentsPanel panel;
  corvane::AdjustmentsModel m;
  m.crop_skew = {0.1, -0.2};
  read_model_into_panel(m, panel, {}, std::nullopt);
  // The changed exposure proves that the write really took place, so the kept skew is not just the
  // result of a call that did nothing.
  panel.m_exposure->value = 1.5f;
  write_panel_into_model(panel, m);
  EXPECT_EQ(m.crop_skew, Eigen::Vector2d(0.1, -0.2));
  EXPECT_FLOAT_EQ(m.base_exposure.value, 1.5f);
}

TEST(AdjustmentsBinding, ValuesAreClampedIntoTheirRecords) {
  AdjustmentsPanel panel;
  corvane::AdjustmentsModel m;
  // Assigning the field directly lets the value go past the slider's maximum of 8, so the limit
  // has to be applied on the way into the model. No aspect item is selected on this fresh panel,
  // yet both values still reach the model.
  panel.m_exposure->value = 20;
  panel.m_crop_scale->value = 0.5f;
  write_panel_into_model(panel, m);
  EXPECT_FLOAT_EQ(m.base_exposure.value, 8);
  EXPECT_DOUBLE_EQ(m.crop_scale.value, 1);
}

TEST(AdjustmentsBinding, MovedPickerMakesTheWhiteManualAnUnchangedOneKeepsTheMode) {
  using Mode = corvane::SourceIlluminant::Mode;
  AdjustmentsPanel panel;
  for (Mode mode : {Mode::CAMERA_GUESS, Mode::AUTO_EDIT}) {
    corvane::AdjustmentsModel m;
    m.source_illuminant = {mode, Eigen::Vector2d(0.33, 0.34)};
    read_model_into_panel(m, panel, {}, std::nullopt);
    // Nothing has moved since the read, so the mode has to survive. Otherwise an edit of some
    // unrelated slider would turn a camera or automatic white into a manual one.
    write_panel_into_model(panel, m);
    EXPECT_EQ(m.source_illuminant.mode, mode);
    panel.m_source_picker->value = {0.36, 0.35};
    write_panel_into_model(panel, m);
    EXPECT_EQ(m.source_illuminant.mode, Mode::MANUAL);
    // The chromaticity is optional; it is dereferenced here because a moved picker has just
    // supplied one.
    EXPECT_EQ(*m.source_illuminant.xy, Eigen::Vector2d(0.36, 0.35));
  }
}

TEST(AdjustmentsBinding, SourceWhiteWithoutChromaticityShowsTheCameraWhite) {
  AdjustmentsPanel panel;
  corvane::AdjustmentsModel m;
  m.source_illuminant = {corvane::SourceIlluminant::Mode::CAMERA_GUESS, std::nullopt};
  const Eigen::Vector2d camera(0.35, 0.36);
  // The model has a mode but no chromaticity, so the last argument provides the white for the
  // picker and the temperature slider.
  read_model_into_panel(m, panel, {}, camera);
  EXPECT_DOUBLE_EQ(panel.m_source_picker->value.x, 0.35);
  EXPECT_FLOAT_EQ(panel.m_source_temperature->value, float(color::xyToCctTint(camera)[0]));
  // Without any white the picker stays where it was.
  panel.m_source_picker->value = {0.31, 0.32};
  // Now neither the model nor the caller has a white. 0.31 differs from the camera's 0.35, so a
  // picker that was still being set from the earlier white would be noticed.
  read_model_into_panel(m, panel, {}, std::nullopt);
  EXPECT_DOUBLE_EQ(panel.m_source_picker->value.x, 0.31);
}

TEST(AdjustmentsBinding, StrengthsDimTheirControls) {
  AdjustmentsPanel panel;
  std::array<float, 14> strengths;
  strengths.fill(1);
  dim_by_strengths(panel, strengths);
  EXPECT_FLOAT_EQ(panel.m_source_picker->opacity, 1);
  EXPECT_FLOAT_EQ(panel.m_exposure->opacity, 1);
  // Index 3 belongs to white balance, matching bit 3, or 0x8, the group these controls report when
  // they change.
  strengths[3] = 0;
  dim_by_strengths(panel, strengths);
  // The casts give the list one common pointer type, without which its element type could not be
  // deduced. A strength of 0 fades these controls to 0.3, so they stay visible.
  for (vunt::Component *c : {static_cast<vunt::Component *>(panel.m_source_picker),
                             static_cast<vunt::Component *>(panel.m_source_temperature),
                             static_cast<vunt::Component *>(panel.m_source_tint)})
    EXPECT_FLOAT_EQ(c->opacity, 0.3f);
  // Exposure depends on a different strength, which is still 1.
  EXPECT_FLOAT_EQ(panel.m_exposure->opacity, 1);
  EXPECT_FLOAT_EQ(panel.m_noise_amplitude->opacity, 1);  // never dimmed
}

}  // namespace
}  // namespace pelmora::ui::components
