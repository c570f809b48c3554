// The "theme" command: which lines install which theme or scheme, its answers, and the
// completions of its argument.
#include "pelmora/plugins/ui/ChangeTheme.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "pelmora/plugins/ui/UISettings.h"
#include "vunt/BlenderTheme.h"
#include "vunt/ModernTheme.h"
#include "window_fixture.h"

namespace {

using pelmora_test::WindowFixture;

// UISettings has to be pushed last, because `ui` is taken from the back of the plugin list. The
// pointer is non-owning and holds until the destructor clears that list.
struct ThemeFixture : WindowFixture {
  ThemeFixture() {
    test_app.plugins.push_back(std::make_unique<pelmora::plugins::ui::ChangeTheme>(app()));
    test_app.plugins.push_back(std::make_unique<pelmora::plugins::ui::UISettings>(app()));
    ui = static_cast<pelmora::plugins::ui::UISettings *>(test_app.plugins.back().get());
  }
  // A derived destructor runs before its base's, so the plugins go while what WindowFixture holds
  // still exists.
  ~ThemeFixture() { test_app.plugins.clear(); }
  pelmora::plugins::ui::UISettings *ui;
};

TEST(ChangeTheme, LinesAndWhatTheyInstall) {
  struct Case {
    const char *line;
    const char *message;
    bool close;
    // A reference, since std::type_info cannot be copied; the objects typeid yields live until the
    // program ends.
    const std::type_info &theme;
    vunt::Colorscheme scheme;
  };
  // The rows share one fixture and build on each other, so their order matters. "theme Dark" is
  // refused and still expects LIGHT, left by the row before it; "theme modern" follows DARK and
  // expects SYSTEM, because a new theme brings its own scheme.
  const Case cases[] = {
      {"theme blender", "Theme changed", true, typeid(vunt::BlenderTheme), vunt::Colorscheme::SYSTEM},
      {"theme", "Theme changed", true, typeid(vunt::ModernTheme), vunt::Colorscheme::SYSTEM},
      {"theme blender light", "Theme changed", true, typeid(vunt::ModernTheme), vunt::Colorscheme::SYSTEM},
      {"theme light", "ok", true, typeid(vunt::ModernTheme), vunt::Colorscheme::LIGHT},
      {"theme Dark", "No such theme: Dark", false, typeid(vunt::ModernTheme), vunt::Colorscheme::LIGHT},
      {"theme dark", "ok", true, typeid(vunt::ModernTheme), vunt::Colorscheme::DARK},
      {"theme modern", "Theme changed", true, typeid(vunt::ModernTheme), vunt::Colorscheme::SYSTEM},
  };
  ThemeFixture f;
  for (const Case &c : cases) {
    // Kept as an address to compare and not to be dereferenced later, since installing a theme may
    // destroy the old one.
    const vunt::Theme *before = f.gui().theme.get();
    const pelmora::CommandResult r = pelmora::plugins::ui::change_theme(c.line, f.app());
    EXPECT_EQ(r.message, c.message) << c.line;
    EXPECT_EQ(r.close, c.close) << c.line;
    EXPECT_EQ(typeid(*f.gui().theme), c.theme) << c.line;
    EXPECT_EQ(f.gui().theme->scheme, c.scheme) << c.line;
    if (std::string(c.message) == "Theme changed") {
      EXPECT_NE(f.gui().theme.get(), before) << "a new object";
    }
  }
}

TEST(ChangeTheme, SchemesKeepTheThemeAndItsMetrics) {
  ThemeFixture f;
  pelmora::plugins::ui::change_theme("theme blender", f.app());
  EXPECT_EQ(f.ui->ui_theme_border_width.get(), 1);
  // Differs from the modern theme's 3.0, so the value shows both outcomes: 6.0 survives the change
  // of scheme and gives way to 3.0 with the new theme.
  f.ui->ui_theme_roundness.set(6.0f);
  const vunt::Theme *blender = f.gui().theme.get();
  pelmora::plugins::ui::change_theme("theme light", f.app());
  EXPECT_EQ(f.gui().theme.get(), blender);
  EXPECT_FLOAT_EQ(f.ui->ui_theme_roundness.get(), 6.0f);
  EXPECT_EQ(f.ui->ui_colorscheme.get(), vunt::Colorscheme::LIGHT);
  pelmora::plugins::ui::change_theme("theme modern", f.app());  // a new theme, its own defaults
  EXPECT_FLOAT_EQ(f.ui->ui_theme_roundness.get(), 3.0f);
  EXPECT_EQ(f.ui->ui_theme_border_width.get(), 0);
  EXPECT_EQ(f.ui->ui_colorscheme.get(), vunt::Colorscheme::SYSTEM);
  EXPECT_FLOAT_EQ(f.ui->ui_theme_contrast.get(), 0.2f);
}

TEST(ChangeTheme, CompletionsOfTheArgument) {
  pelmora::plugins::ui::ChangeThemeCommand command;
  EXPECT_EQ(command.names, std::vector<std::string>{"theme"});
  EXPECT_EQ(command.context, -1);
  EXPECT_TRUE(command.accepts_arguments);
  struct Case {
    const char *line;
    std::vector<std::string> texts;
  };
  // Completions are whole lines, not bare arguments. Without a letter of the argument nothing is
  // offered, and an argument already complete still offers itself.
  const Case cases[] = {
      {"theme", {}},
      {"theme ", {}},
      {"theme d", {"theme dark"}},
      {"theme x", {}},
      {"theme ", {}},
      {"theme l", {"theme light"}},
      {"theme dark", {"theme dark"}},
  };
  for (const Case &c : cases) {
    std::vector<std::string> texts;
    for (const pelmora::Completion &k : command.argument_completions(c.line, nullptr)) {
      texts.push_back(k.text);
      EXPECT_EQ(k.usage, "theme <theme>");
      EXPECT_EQ(k.arguments, "<theme>");
      EXPECT_EQ(k.command, &command);
    }
    EXPECT_EQ(texts, c.texts) << c.line;
  }
}

}  // namespace
