// pelmora::plugins::ui::UISettings ("UISettings"): the settings of the interface itself (theme
// metrics and colours, extra scale and scroll factor, render quality, the touchpad guard),
// each wired to the part of the program it drives.
#pragma once

#include <memory>

#include "pelmora/plugin.h"
#include "pelmora/setting.h"
#include "pelmora/touchpad_guard.h"
#include "vunt/Settings.h"

namespace vunt {
class Theme;
}

namespace pelmora::plugins::ui {

class UISettings : public Plugin {
 public:
  // `guard`: null for the platform's own.
  explicit UISettings(Application *app, std::unique_ptr<TouchpadSensitivityGuard> guard = nullptr);
  ~UISettings() override;

  bool input_event(const SDL_Event &event) override;
  void e_app_setting_changed(const Setting *setting) override;

  std::unique_ptr<TouchpadSensitivityGuard> m_touchpad_guard;
  FloatSetting ui_theme_accent_hue;
  FloatSetting ui_theme_roundness;
  FloatSetting ui_theme_contrast;
  IntSetting ui_theme_border_width;
  FloatSetting ui_additional_scaling;
  FloatSetting ui_additional_scroll_multiplier;
  EnumSettingT<vunt::Colorscheme> ui_colorscheme;
  BoolSetting ui_disable_dwt_automatically;
  EnumSettingT<vunt::Settings::Quality> ui_render_quality;

 private:
  // The Gui's theme now (it changes with a theme switch); null without a window.
  vunt::Theme *theme() const;
  vunt::Settings *gui_settings() const;
  float m_fallback_wheel_factor = 5.0f;
};

}  // namespace pelmora::plugins::ui
