// The interface settings: their fresh values, each reaching the theme, the Gui's settings or
// the main window's scale, and the touchpad guard across setting and focus changes.
#include "pelmora/plugins/ui/UISettings.h"

#include <gtest/gtest.h>

#include "vunt/BlenderTheme.h"
#include "vunt/Theme.h"
#include "window_fixture.h"

namespace {

using pelmora::TouchpadSensitivityGuard;
using pelmora_test::WindowFixture;

// The touchpad threshold in memory; every write is noted.
class FakeStore : public TouchpadSensitivityGuard::Store {
 public:
  // The store is handed over to the guard, out of the test's reach, so writes are noted in a
  // vector that belongs to the fixture and must outlive the store.
  explicit FakeStore(std::vector<uint32_t> *writes) : m_writes(writes) {}
  // Returns whatever was written last, so the guard reads back its own changes as it would from a
  // real store.
  std::optional<uint32_t> read() override { return value; }
  void write(uint32_t v) override {
    value = v;
    m_writes->push_back(v);
  }
  uint32_t value = 1;  // the user's own

 private:
  std::vector<uint32_t> *m_writes;
};

struct UiFixture : WindowFixture {
  UiFixture()
      : plugin(app(), std::make_unique<TouchpadSensitivityGuard>(std::make_unique<FakeStore>(&writes))) {
    bus.set_plugins({&recorder, &plugin});
    test_app.settings.m_live = true;
  }
  // Looked up at each call because a test replaces the theme object through set_theme; a reference
  // kept across that call could point to the old one.
  vunt::Theme &theme() { return *gui().theme; }
  // Must stay declared before plugin: members are constructed in declaration order, and the guard
  // already writes to this vector while the plugin is being constructed.
  std::vector<uint32_t> writes;
  pelmora::plugins::ui::UISettings plugin;
};

SDL_Event window_event(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

TEST(UISettings, FreshValuesAndWhereTheyLive) {
  UiFixture f;
  pelmora::plugins::ui::UISettings &s = f.plugin;
  EXPECT_EQ(s.ui_colorscheme.get(), vunt::Colorscheme::SYSTEM);
  EXPECT_FLOAT_EQ(s.ui_theme_accent_hue.get(), 0.05f);
  EXPECT_FLOAT_EQ(s.ui_theme_contrast.get(), 0.2f);
  EXPECT_FLOAT_EQ(s.ui_theme_roundness.get(), 3.0f);
  EXPECT_EQ(s.ui_theme_border_width.get(), 0);
  EXPECT_FLOAT_EQ(s.ui_additional_scaling.get(), 1.0f);
  EXPECT_FLOAT_EQ(s.ui_additional_scroll_multiplier.get(), 5.0f);
  EXPECT_FLOAT_EQ(f.gui().settings.wheel_factor, 5.0f);
  EXPECT_EQ(s.ui_render_quality.get(), vunt::Settings::Quality::HIGH);
  EXPECT_TRUE(s.ui_disable_dwt_automatically.get());
  EXPECT_EQ(f.writes, std::vector<uint32_t>{0});  // the typing guard is off from the start
  // All nine are registered, in this order.
  std::vector<std::string> keys;
  // With a start position of 0, rfind can match only at the beginning, so this tests for the
  // prefix. The excluded key shares the prefix but is not one of the nine.
  for (const pelmora::Setting *setting : f.test_app.settings.settings())
    if (setting->m_key.rfind("ui_", 0) == 0 && setting->m_key != "ui_display_photo_features") keys.push_back(setting->m_key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ui_theme_roundness", "ui_theme_border_width", "ui_colorscheme",
                                            "ui_theme_contrast", "ui_theme_accent_hue", "ui_additional_scroll_multiplier",
                                            "ui_additional_scaling", "ui_disable_dwt_automatically",
                                            "ui_render_quality"}));

  s.ui_theme_roundness.set(7.0f);
  EXPECT_FLOAT_EQ(f.theme().spacing_unit, 7.0f);
  s.ui_theme_border_width.set(2);
  EXPECT_FLOAT_EQ(f.theme().border_width, 2.0f);
  s.ui_additional_scroll_multiplier.set(12.0f);
  EXPECT_FLOAT_EQ(f.gui().settings.wheel_factor, 12.0f);
  s.ui_render_quality.set(vunt::Settings::Quality::LOW);
  EXPECT_EQ(f.gui().settings.quality, vunt::Settings::Quality::LOW);
}

TEST(UISettings, ColoursAreRecomputedKeepingWhatDidNotChange) {
  UiFixture f;
  pelmora::plugins::ui::UISettings &s = f.plugin;
  s.ui_colorscheme.set(vunt::Colorscheme::LIGHT);
  // Kept as a copy, since the theme's colours are recomputed by the later changes and the last
  // check needs the light value.
  const vunt::Color light_panel = f.theme().panel_color;
  s.ui_theme_contrast.set(0.4f);
  EXPECT_EQ(f.theme().scheme, vunt::Colorscheme::LIGHT);
  EXPECT_FLOAT_EQ(f.theme().contrast, 0.4f);
  s.ui_theme_accent_hue.set(0.6f);
  EXPECT_EQ(f.theme().scheme, vunt::Colorscheme::LIGHT);
  EXPECT_FLOAT_EQ(f.theme().accent_hue, 0.6f);
  EXPECT_FLOAT_EQ(f.theme().contrast, 0.4f);
  s.ui_colorscheme.set(vunt::Colorscheme::DARK);
  EXPECT_FLOAT_EQ(f.theme().accent_hue, 0.6f);
  EXPECT_FLOAT_EQ(f.theme().contrast, 0.4f);
  // The scheme field alone could change without any new colours, so a colour is compared as well.
  EXPECT_NE(f.theme().panel_color, light_panel);
}

TEST(UISettings, GettersReadTheThemeShownNow) {
  UiFixture f;
  f.gui().set_theme(std::make_unique<vunt::BlenderTheme>());
  // A fresh plugin reports a border width of 0. Reading 1 after the swap, with no setter called,
  // shows that the getter asks the current theme and keeps no value of its own.
  EXPECT_EQ(f.plugin.ui_theme_border_width.get(), 1);
  EXPECT_FLOAT_EQ(f.plugin.ui_theme_roundness.get(), f.theme().spacing_unit);
}

TEST(UISettings, AdditionalScalingMultipliesTheInterface) {
  UiFixture f;
  // The result is compared with the scale before the change, so the check does not depend on the
  // fixture's base scale.
  const float before = f.window->get_ui_scale();
  f.plugin.ui_additional_scaling.set(2.0f);
  EXPECT_FLOAT_EQ(f.window->get_ui_scale(), 2.0f * before);
  // The new scale must also reach the layout, not only the number that the window reports.
  EXPECT_NEAR(f.gui().root->size.x, 600.0f, 0.01f);
}

TEST(UISettings, TouchpadGuardFollowsTheSettingAndTheFocus) {
  UiFixture f;
  // Drops the 0 written during construction, so the lists below hold only what the focus and
  // setting changes cause.
  f.writes.clear();
  f.plugin.input_event(window_event(SDL_EVENT_WINDOW_FOCUS_LOST));
  EXPECT_EQ(f.writes, (std::vector<uint32_t>{2, 1}));  // the default, then the user's value
  f.plugin.input_event(window_event(SDL_EVENT_WINDOW_FOCUS_GAINED));
  EXPECT_EQ(f.writes, (std::vector<uint32_t>{2, 1, 0}));
  f.writes.clear();
  // The window has focus at this point, so the 2 and 1 come from the setting alone, without
  // waiting for the focus to be lost.
  f.plugin.ui_disable_dwt_automatically.set(false);  // restored at once
  EXPECT_EQ(f.writes, (std::vector<uint32_t>{2, 1}));
  f.plugin.input_event(window_event(SDL_EVENT_WINDOW_FOCUS_LOST));
  f.plugin.input_event(window_event(SDL_EVENT_WINDOW_FOCUS_GAINED));  // left alone now
  EXPECT_EQ(f.writes, (std::vector<uint32_t>{2, 1}));
  // Switching back on writes the 0 at once, with no new focus event. The 2 and 1 before it are
  // still those from switching off.
  f.plugin.ui_disable_dwt_automatically.set(true);
  EXPECT_EQ(f.writes, (std::vector<uint32_t>{2, 1, 0}));
}

}  // namespace
