// The settings list: rows sorted by key and grouped under header rows, the untagged warning,
// the refresh's highlight and default button, and the hover reports.
#include "pelmora/ui/components/SimpleConfigurationPanel.h"

#include <gtest/gtest.h>

#include "pelmora/logging.h"
#include "pelmora/ui/workspaces/ConfigurationWorkspace.h"
#include "support/log_capture.h"
#include "vunt/Button.h"
#include "vunt/GridLayout.h"
#include "vunt/Label.h"
#include "vunt/Slider.h"
#include "window_fixture.h"

namespace {

using namespace pelmora;
using pelmora::ui::components::SimpleConfigurationPanel;
using pelmora_test::WindowFixture;

// The icon glyph and the space after it are part of the expected text, so a header row matches
// only when the panel puts this exact prefix before the group word.
std::string header_text(const std::string &group) { return "\U000F0315 " + group; }

// The panel's rows are looked up by the addresses of these members, so a Keys object is declared
// before the panel that uses it. Locals are destroyed in reverse order, which lets the settings
// outlive the rows that point at them.
struct Keys {
  FloatSetting budget{"graphics_flip_budget_ms", 2.0f, 0.0f, 10.0f};
  BoolSetting vsync{"graphics_swapchain_vsync", true};
  FloatSetting contrast{"ui_theme_contrast", 0.2f, -0.5f, 0.5f};
  IntSetting zoom{"zoom", 1, 0, 4};
  Keys() {
    // A setting without tags makes build log a warning, so the shared settings are tagged here and
    // the untagged case gets its own test.
    for (Setting *s : all()) s->m_tags = TAG_UI;
  }
  // Not in key order.
  std::vector<Setting *> all() { return {&contrast, &zoom, &vsync, &budget}; }
};

TEST(SimpleConfigurationPanel, RowsSortedByKeyUnderAHeaderPerFirstWord) {
  Keys k;
  SimpleConfigurationPanel panel(nullptr);
  panel.build(k.all());
  EXPECT_EQ(panel.groups, (std::vector<std::string>{"graphics", "ui", "zoom"}));
  EXPECT_EQ(panel.header_rows, 3);
  // 4 settings and 3 headers give 7 rows of 4 cells, so 28 children. ASSERT stops the test here on
  // a mismatch, because the lookups below index into the vector.
  ASSERT_EQ(panel.children.size(), size_t(4 * (4 + 3)));
  // Children are stored row by row, so column 1 of row 2 is children[2 * 4 + 1], or 9. The cast
  // yields null for a component that is not a label, and that cell then reads as "-".
  auto text_at = [&](size_t row, size_t col) -> std::string {
    auto *l = dynamic_cast<vunt::Label *>(panel.children[row * 4 + col].get());
    return l ? l->text() : std::string("-");
  };
  // A "-" in this table means the cell is not compared; it does not claim that the cell is empty.
  // The key "zoom" has no underscore, so the whole key serves as its group word.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {header_text("graphics"), "-"}, {"-", "graphics_flip_budget_ms"}, {"-", "graphics_swapchain_vsync"},
      {header_text("ui"), "-"},       {"-", "ui_theme_contrast"},       {header_text("zoom"), "-"},
      {"-", "zoom"}};
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].first != "-") {
      EXPECT_EQ(text_at(r, 0), rows[r].first) << r;
    }
    if (rows[r].second != "-") {
      EXPECT_EQ(text_at(r, 1), rows[r].second) << r;
    }
  }
  auto *grid = static_cast<vunt::GridLayout *>(panel.layout_object.get());
  EXPECT_EQ(grid->n_cols, 4);
  EXPECT_EQ(grid->n_rows, 7);
  // Every component of a row carries its setting.
  EXPECT_EQ(panel.children[1 * 4 + 0]->user, &k.budget);
  // Row 1 is the first setting row, since row 0 is the "graphics" header. Checking its first and
  // last cell, children 4 and 7, covers both ends of the row.
  EXPECT_EQ(panel.children[1 * 4 + 3]->user, &k.budget);
  EXPECT_EQ(panel.children[0]->user, nullptr);  // headers carry none
  const auto &row = panel.rows.at(&k.budget);
  EXPECT_EQ(row.default_button->text_layout.text, k.budget.default_display_string());
  // Half opacity marks a value that already equals its default. The refresh test below sees it
  // rise to 1 after a change and fall back after the reset.
  EXPECT_FLOAT_EQ(row.default_button->opacity, 0.5f);
  EXPECT_EQ(row.editor->max_size_request.x, 300.0f);
  EXPECT_EQ(row.icon_label, nullptr);
}

TEST(SimpleConfigurationPanel, UntaggedSettingIsShownAndWarnedAbout) {
  pm_test::LogCapture log(pelmora::log::pm());
  BoolSetting loose("loose_setting", false);
  SimpleConfigurationPanel panel(nullptr);
  panel.build({&loose});
  EXPECT_EQ(panel.rows.size(), 1u);
  int warnings = 0;
  // The comparison adds 0 or 1 for a captured line, so the sum counts exact matches and a repeated
  // warning would fail the test too.
  for (const auto &l : log.lines()) warnings += l.text == "Setting does not have ANY tags: loose_setting";
  EXPECT_EQ(warnings, 1);
}

TEST(SimpleConfigurationPanel, RefreshHighlightsAChangedKeyAndTheDefaultButtonResets) {
  Keys k;
  SimpleConfigurationPanel panel(nullptr);
  panel.build(k.all());
  const auto &row = panel.rows.at(&k.contrast);
  // The static cast does no check at run time. It relies on a FloatSetting getting a slider as its
  // editor.
  auto *slider = static_cast<vunt::Slider *>(row.editor);

  // -0.25 lies inside the setting's range of -0.5 to 0.5, so it is stored as given. The row is
  // compared after the explicit refresh that follows.
  k.contrast.set(-0.25f);  // a command changes it
  panel.refresh_setting(&k.contrast);
  EXPECT_FLOAT_EQ(slider->value, -0.25f);
  // The corners field is a bit mask, so the test looks at the accent bit alone and ignores
  // whatever else is set.
  EXPECT_TRUE(row.key_label->corners & vunt::Component::ACCENT_TEXT);
  EXPECT_FLOAT_EQ(row.default_button->opacity, 1.0f);

  // The click resets the setting itself, here from -0.25 to 0.2. The row's highlight, opacity and
  // slider are compared after another refresh.
  row.default_button->click();
  EXPECT_FLOAT_EQ(k.contrast.get(), 0.2f);
  panel.refresh_setting(&k.contrast);
  EXPECT_FALSE(row.key_label->corners & vunt::Component::ACCENT_TEXT);
  EXPECT_FLOAT_EQ(row.default_button->opacity, 0.5f);
  EXPECT_FLOAT_EQ(slider->value, 0.2f);

  BoolSetting later("later_setting", true);
  panel.refresh_setting(&later);  // registered after the build: no row, nothing happens
  // Uses count because at() would throw for a missing key.
  EXPECT_EQ(panel.rows.count(&later), 0u);
}

// Positions are relative to the parent, so the offsets of all ancestors are added up before half
// the size. A 20 x 10 component at (10, 5) in a root parent at (100, 50) gives (120, 60).
vunt::vec2 centre_in_gui(const vunt::Component *c) {
  vunt::vec2 p = c->pos;
  for (const vunt::Component *q = c->parent; q; q = q->parent) p = {p.x + q->pos.x, p.y + q->pos.y};
  return {p.x + c->size.x / 2, p.y + c->size.y / 2};
}

// The braces zero the event first, so the fields not set here hold 0 rather than leftover memory.
SDL_Event motion_at(vunt::vec2 p) {
  SDL_Event e{};
  e.type = SDL_EVENT_MOUSE_MOTION;
  e.motion.x = p.x;
  e.motion.y = p.y;
  return e;
}

TEST(SimpleConfigurationPanel, HoverReportsEachNewSettingOnceAndNullOnLeaving) {
  WindowFixture f;
  Keys k;
  auto *ws = f.window->configuration_workspace.get();
  // Builds the panel with the four test settings, so the rows looked up below belong to this
  // test's Keys object.
  ws->panel->build(k.all());
  std::vector<Setting *> reported;
  ws->panel->on_hover = [&](Setting *s) { reported.push_back(s); };
  f.window->show_configuration_workspace();
  // The centres below are computed from pos and size, so the workspace is shown and a frame is run
  // before they are read.
  f.frame();

  const auto &row = ws->panel->rows.at(&k.vsync);
  f.gui().handle_event(motion_at(centre_in_gui(row.editor)));
  f.gui().handle_event(motion_at(centre_in_gui(row.key_label)));  // same row: no new report
  ASSERT_EQ(reported, (std::vector<Setting *>{&k.vsync}));
  f.gui().handle_event(motion_at(centre_in_gui(ws->panel->rows.at(&k.zoom).default_button)));
  ASSERT_EQ(reported, (std::vector<Setting *>{&k.vsync, &k.zoom}));
  // The details label belongs to the same workspace but lies outside the panel, so moving onto it
  // ends the hover and reports null once.
  f.gui().handle_event(motion_at(centre_in_gui(ws->details_label)));  // out of the panel
  EXPECT_EQ(reported, (std::vector<Setting *>{&k.vsync, &k.zoom, nullptr}));
}

}  // namespace
