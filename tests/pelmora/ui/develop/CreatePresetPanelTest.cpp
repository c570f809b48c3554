// The create-preset form: fresh state, validation and what Save hands on.
#include "pelmora/ui/develop/CreatePresetPanel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "pelmora/photo/PresetBitColors.h"

#include "vunt/vunt_test_support.h"

namespace pelmora::ui::components {
namespace {

// Drives the create-preset form without real input: the fixture places a panel under a test Gui,
// writes widget fields, calls their callbacks by hand and records the name and mask that Save
// passes to m_on_save. The ticked boxes, the panel's mask and the bits view have to agree after a
// change. Assigning a field runs no callback, so tick and type set the value first and then call
// the handler, which validates the form again.
bool invalid(const vunt::Component *c) { return (c->flags & vunt::Component::INVALID) != 0; }

struct Form : ::testing::Test {
  vunt_test::GuiFixture ui;  // shaking needs a Gui's clock
  // Initialised from ui.root, so ui must stay declared above it: members are built in declaration
  // order.
  CreatePresetPanel &panel = *ui.root->emplace<CreatePresetPanel>();
  std::vector<std::pair<std::string, uint64_t>> saved;
  Form() {
    panel.m_on_save = [this](const std::string &name, uint64_t mask) { saved.emplace_back(name, mask); };
  }
  // What a click on the box does.
  void tick(const std::string &label) {
    for (const auto &g : panel.m_groups)
      if (g.box->label == label) {
        g.box->checked = !g.box->checked;
        g.box->on_change(g.box->checked);
        return;
      }
    // A misspelt label fails the test here instead of passing as a click with no effect.
    ADD_FAILURE() << "no box " << label;
  }
  void type(const std::string &name) {
    panel.m_name->text = name;
    panel.m_name->on_edit();
  }
};

TEST_F(Form, FreshFormHasTheStyleGroupsAndWantsAName) {
  ASSERT_EQ(panel.m_groups.size(), 19u);
  int checked = 0;
  for (const auto &g : panel.m_groups) checked += g.box->checked;
  EXPECT_EQ(checked, 10);
  EXPECT_EQ(panel.m_bits->mask, corvane::adjustment_groups::STYLE);
  EXPECT_TRUE(invalid(panel.m_name));
  EXPECT_FLOAT_EQ(panel.m_save->opacity, 0.3f);
  EXPECT_EQ(panel.m_groups[6].bit, 0x100u);  // Straighten before Orientation
  EXPECT_EQ(panel.m_groups[7].bit, 0x80u);
}

TEST_F(Form, BitsViewShowsTheTickedGroups) {
  EXPECT_EQ(panel.m_bits->colors, photo::preset_bit_colors.data());
  EXPECT_EQ(panel.m_bits->count, 24);
  EXPECT_EQ(panel.m_bits->rows, 3);
  EXPECT_EQ(panel.m_bits->columns, 8);
  namespace g = corvane::adjustment_groups;
  // The steps run on one form, so each mask builds on the one before: after Uncheck all,
  // Orientation alone gives 0x80, and after Check all, unticking Hue-Lum Curve takes 0x100000 from
  // 0x1FFBBF and leaves 0x0FFBBF.
  struct Step {
    const char *tick;  // a box label, or "+" for Check all and "-" for Uncheck all
    uint64_t mask;
  } steps[] = {
      {"Denoise", g::STYLE | 0x1},
      {"Curve", (g::STYLE | 0x1) & ~uint64_t(0x20000)},
      {"Denoise", g::STYLE & ~uint64_t(0x20000)},
      {"-", 0},
      {"Orientation", 0x80},
      {"+", 0x1FFBBF},
      {"Hue-Lum Curve", 0x0FFBBF},
  };
  for (const Step &s : steps) {
    if (std::string(s.tick) == "+")
      panel.m_check_all->on_click();
    else if (std::string(s.tick) == "-")
      panel.m_uncheck_all->on_click();
    else
      tick(s.tick);
    EXPECT_EQ(panel.m_bits->mask, s.mask) << s.tick;
    EXPECT_EQ(panel.m_bits->mask, panel.mask()) << s.tick;
  }
}

TEST_F(Form, NameAndCheckAllSaveEveryOfferedGroup) {
  type("Warm");
  EXPECT_FALSE(invalid(panel.m_name));
  EXPECT_FLOAT_EQ(panel.m_save->opacity, 1.0f);
  panel.m_check_all->on_click();
  panel.m_save->on_click();
  ASSERT_EQ(saved.size(), 1u);
  // 0x1FFBBF has 19 bits set, as many as there are boxes; 0x40 and 0x400 lie within its range but
  // are not part of it.
  EXPECT_EQ(saved[0], std::make_pair(std::string("Warm"), uint64_t(0x1FFBBF)));
}

TEST_F(Form, NothingCheckedShakesTheBoxesAndSavesNothing) {
  type("Warm");
  panel.m_uncheck_all->on_click();
  EXPECT_TRUE(invalid(panel.m_groups[0].box));
  EXPECT_FLOAT_EQ(panel.m_save->opacity, 0.3f);
  // The dimmed Save still takes the click and answers with a shake of the boxes; the name is
  // valid, so its shake_until stays 0.
  panel.m_save->on_click();
  EXPECT_TRUE(saved.empty());
  EXPECT_GT(panel.m_groups[3].box->shake_until, 0u);
  EXPECT_EQ(panel.m_name->shake_until, 0u);
}

TEST_F(Form, EmptyNameShakesOnlyTheName) {
  panel.m_save->on_click();
  EXPECT_TRUE(saved.empty());
  EXPECT_GT(panel.m_name->shake_until, 0u);
  EXPECT_EQ(panel.m_groups[10].box->shake_until, 0u);
}

TEST_F(Form, SpacesAreANameAndPassAsTyped) {
  type("   ");
  panel.m_save->on_click();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].first, "   ");
  EXPECT_EQ(saved[0].second, corvane::adjustment_groups::STYLE);
}

TEST_F(Form, ValidateWithoutVisualsOnlyRefreshesTheMask) {
  // Writing checked directly skips on_change, so the bits view keeps the old mask until validate
  // runs.
  for (auto &g : panel.m_groups) g.box->checked = false;
  EXPECT_FALSE(panel.validate(false, true));
  EXPECT_EQ(panel.m_bits->mask, 0u);
  EXPECT_FALSE(invalid(panel.m_groups[0].box));
  EXPECT_EQ(panel.m_groups[0].box->shake_until, 0u);
}

// A box whose group holds no setting would save a preset that carries nothing: every offered
// group writes something, and exposure is offered once, under colour correction.
TEST_F(Form, EveryOfferedGroupHoldsSettings) {
  const corvane::AdjustmentsModel model;
  int exposure_boxes = 0;
  for (const auto &g : panel.m_groups) {
    // Starts as an empty object, so anything found in it was written for this one group.
    nlohmann::json stored = nlohmann::json::object();
    model.to_json(stored, g.bit);
    EXPECT_FALSE(stored.empty()) << g.box->label << " (group 0x" << std::hex << g.bit << ")";
    exposure_boxes += g.box->label == "Exposure";
  }
  EXPECT_EQ(exposure_boxes, 1);
}

}  // namespace
}  // namespace pelmora::ui::components
