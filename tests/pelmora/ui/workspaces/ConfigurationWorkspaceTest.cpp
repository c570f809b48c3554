// The help pane: the introduction, a setting's title, chips in the order their tags appeared,
// the help text or its stand-in, and the default with every possible value.
#include "pelmora/ui/workspaces/ConfigurationWorkspace.h"

#include <gtest/gtest.h>

#include "pelmora/setting.h"
#include "vunt/Button.h"
#include "vunt/GridLayout.h"
#include "vunt/Label.h"
#include "window_fixture.h"

namespace {

using namespace pelmora;
using pelmora::ui::workspaces::ConfigurationWorkspace;
using pelmora_test::WindowFixture;

// Numeric order is DARK, LIGHT, AUTO; the options are later added as AUTO, then LIGHT, so the
// expected text shows the order of the add_option calls.
enum class Scheme : uint32_t { DARK = 0, LIGHT = 1, AUTO = 2 };

// Reads the texts in child order, so comparing the result checks the order of the chips as well as
// their content. The cast is unchecked: every child of chip_row must be a vunt::Button.
std::vector<std::string> chip_texts(const ConfigurationWorkspace &ws) {
  std::vector<std::string> out;
  for (const auto &c : ws.chip_row->children) out.push_back(static_cast<vunt::Button *>(c.get())->text_layout.text);
  return out;
}

TEST(ConfigurationWorkspace, StartsWithTheIntroductionAtHalfOpacity) {
  WindowFixture f;
  ConfigurationWorkspace &ws = *f.window->configuration_workspace;
  EXPECT_EQ(ws.root->name, "Configuration Workspace Root Container");
  EXPECT_EQ(ws.title_label->text(), "\U000F02FC Hover any option to see more information");
  EXPECT_EQ(ws.help_label->text(), "\U000F0315 Settings are organized per category.");
  EXPECT_FLOAT_EQ(ws.title_label->opacity, 0.5f);
  EXPECT_FLOAT_EQ(ws.help_label->opacity, 0.5f);
  EXPECT_EQ(ws.details_label->text(), "");
  EXPECT_TRUE(ws.chip_row->children.empty());
}

TEST(ConfigurationWorkspace, ChipsKeepTheOrderInWhichTheirTagsAppeared) {
  WindowFixture f;
  ConfigurationWorkspace &ws = *f.window->configuration_workspace;
  BoolSetting first("a_first", false), second("a_second", false);
  // The two settings share TAG_ANIMATION. Going from the first to the second, "ui" leaves,
  // "animation" keeps its place and "debug" joins behind it.
  first.m_tags = TAG_UI | TAG_ANIMATION;
  second.m_tags = TAG_ANIMATION | TAG_DEBUG;
  ws.describe(&first);
  EXPECT_EQ(chip_texts(ws), (std::vector<std::string>{"ui", "animation"}));
  // The column count follows the number of chips: 2 for either setting, 0 once the row is empty.
  EXPECT_EQ(ws.chip_grid->n_cols, 2);
  ws.describe(&second);
  EXPECT_EQ(chip_texts(ws), (std::vector<std::string>{"animation", "debug"}));
  EXPECT_EQ(ws.chip_grid->n_cols, 2);
  auto *debug = static_cast<vunt::Button *>(ws.chip_row->children[1].get());
  EXPECT_EQ(debug->kind, vunt::Button::TAG);
  EXPECT_TRUE(debug->has_color);
  EXPECT_EQ(debug->color, 0xff3d3d99u);
  ws.describe(nullptr);
  EXPECT_TRUE(ws.chip_row->children.empty());
  EXPECT_EQ(ws.chip_grid->n_cols, 0);
  f.frame();  // the chips held aside come back whole
  // The same setting gave animation, debug before. With the row emptied in between, no chip is
  // left to hold its place, so the order no longer depends on what was shown earlier.
  ws.describe(&second);
  EXPECT_EQ(chip_texts(ws), (std::vector<std::string>{"debug", "animation"}));  // the fixed update order
}

TEST(ConfigurationWorkspace, TitleHelpAndDetailsOfASetting) {
  WindowFixture f;
  ConfigurationWorkspace &ws = *f.window->configuration_workspace;
  FloatSetting contrast("ui_theme_contrast", 0.2f, -0.5f, 0.5f);
  contrast.m_icon = "\U000F0607";
  contrast.m_help = "Contrast between panels.";
  ws.describe(&contrast);
  EXPECT_EQ(ws.title_label->text(), "\U000F0607 ui_theme_contrast");
  EXPECT_FLOAT_EQ(ws.title_label->opacity, 0.9f);
  EXPECT_EQ(ws.help_label->text(), "Contrast between panels.");
  EXPECT_FLOAT_EQ(ws.help_label->opacity, 1.0f);
  // The number comes from the setting's own display string, so this pins the prefix and not how a
  // float is written.
  EXPECT_EQ(ws.details_label->text(), "Default: " + contrast.default_display_string());

  EnumSettingT<Scheme> scheme("ui_colorscheme", Scheme::AUTO);
  scheme.add_option(Scheme::AUTO, "Auto", "Auto", "Follows System Settings.", "\U000F050E");
  // With an empty icon the line starts at the name. The help text's leading space is kept, hence
  // the two spaces after "Light:" in the expected text.
  scheme.add_option(Scheme::LIGHT, "Light", "Light", " A light color scheme.", "");
  ws.describe(&scheme);
  EXPECT_EQ(ws.title_label->text(), "ui_colorscheme");
  EXPECT_EQ(ws.help_label->text(), "No description available for this setting.");
  EXPECT_FLOAT_EQ(ws.help_label->opacity, 0.6f);
  EXPECT_EQ(ws.details_label->text(),
            "Possible values:\n\n  - \U000F050E Auto: Follows System Settings.\n\n  - Light:  A light color scheme."
            "\n\nDefault: Auto");
}

}  // namespace
