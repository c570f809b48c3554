/*
 * Registers the interface settings and ties them to what they drive in one of four ways: getter
 * and setter lambdas on the live theme, a pointer to the GUI's own wheel factor, a change
 * callback, or a branch in e_app_setting_changed. The theme and the GUI settings are looked up on
 * each use; without a window the getters fall back on the stored value and the setters do nothing.
 * The touchpad guard's disable() is called as construction ends, its calls then follow window
 * focus and the matching setting, and the destructor calls restore().
 */
#include "pelmora/plugins/ui/UISettings.h"

#include "pelmora/application_services.h"
#include "pelmora/settings.h"
#include "pelmora/touchpad_guard.h"
#include "pelmora/ui/main_window.h"
#include "vunt/Slider.h"
#include "vunt/Theme.h"

namespace pelmora::plugins::ui {

UISettings::UISettings(Application *app, std::unique_ptr<TouchpadSensitivityGuard> guard)
    : Plugin(app, "UISettings"),
      m_touchpad_guard(guard ? std::move(guard) : TouchpadSensitivityGuard::create()),
      ui_theme_accent_hue("ui_theme_accent_hue", 0.05f, 0.0f, 1.0f),
      ui_theme_roundness("ui_theme_roundness", 3.0f, 0.0f, 10.0f),
      ui_theme_contrast("ui_theme_contrast", 0.2f, -0.5f, 0.5f),
      ui_theme_border_width("ui_theme_border_width", 0, 0, 2),
      ui_additional_scaling("ui_additional_scaling", 1.0f, 1.0f, 3.0f),
      ui_additional_scroll_multiplier("ui_additional_scroll_multiplier", 5.0f, 0.3f, 40.0f),
      ui_colorscheme("ui_colorscheme", vunt::Colorscheme::SYSTEM),
      ui_disable_dwt_automatically("ui_disable_dwt_automatically", true),
      ui_render_quality("ui_render_quality", vunt::Settings::Quality::HIGH) {
  event_mask = EVENT_INPUT_OTHER | EVENT_GROUP_APP;
  ApplicationSettings &registry = application_settings(app);

  registry.register_setting(&ui_theme_roundness);
  ui_theme_roundness.m_tags |= TAG_UI;
  ui_theme_roundness.m_icon = "\U000F0607";
  ui_theme_roundness.m_help =
      "Sets the roundness of the rounded corners of the UI widgets. Adjust to personal taste.";
  ui_theme_roundness.m_decimals = 0;
  ui_theme_roundness.m_unit = "px";
  // Roundness lives in the theme as spacing_unit, so the getter reads it there and a switch of
  // theme shows at once. m_value serves only while there is no theme to ask.
  ui_theme_roundness.m_getter = [this] { return theme() ? theme()->spacing_unit : ui_theme_roundness.m_value; };
  ui_theme_roundness.m_setter = [this](float v) {
    if (vunt::Theme *t = theme()) t->spacing_unit = v;
  };

  registry.register_setting(&ui_theme_border_width);
  ui_theme_border_width.m_tags |= TAG_UI;
  ui_theme_border_width.m_help =
      "Sets the thickness of the borders of the UI widgets. Adjust to personal taste.";
  ui_theme_border_width.m_unit = "px";
  // The theme keeps the width as a float and the setting is an int, so reading drops the fraction:
  // a theme width of 1.5 reads as 1. The setter writes whole numbers only.
  ui_theme_border_width.m_getter = [this] { return theme() ? int(theme()->border_width) : ui_theme_border_width.m_value; };
  ui_theme_border_width.m_setter = [this](int v) {
    if (vunt::Theme *t = theme()) t->border_width = float(v);
  };

  registry.register_setting(&ui_colorscheme);
  ui_colorscheme.m_tags |= TAG_UI;
  ui_colorscheme.m_icon = "\U000F050E";
  ui_colorscheme.m_help = "A colorscheme for the UI.";
  ui_colorscheme.add_option(vunt::Colorscheme::SYSTEM, "Auto", "Auto", "Follows System Settings.", "\U000F050E");
  ui_colorscheme.add_option(vunt::Colorscheme::LIGHT, "Light", "Light", " A light color scheme.", "\U000F00DE");
  ui_colorscheme.add_option(vunt::Colorscheme::DARK, "Dark", "Dark", "A dark color scheme.", "\U000F00DB");
  ui_colorscheme.m_getter = [this] { return theme() ? theme()->scheme : ui_colorscheme.m_value; };
  // set_colorscheme takes scheme, hue and contrast together, so the scheme, contrast and hue
  // settings each pass their own new value along with the current values of the other two. Leaving
  // one out would lose the user's choice for it.
  ui_colorscheme.m_setter = [this](vunt::Colorscheme s) {
    if (vunt::Theme *t = theme()) t->set_colorscheme(s, ui_theme_accent_hue.get(), ui_theme_contrast.get());
  };

  registry.register_setting(&ui_theme_contrast);
  ui_theme_contrast.m_tags |= TAG_UI;
  ui_theme_contrast.m_help = "Sets the contrast between the panels of the UI. Adjust to personal taste.";
  ui_theme_contrast.m_unit = "%";
  ui_theme_contrast.m_getter = [this] { return theme() ? theme()->contrast : ui_theme_contrast.m_value; };
  // The new contrast has to come from the parameter c: the getter above reads the theme, which
  // still holds the old contrast until this call has been made.
  ui_theme_contrast.m_setter = [this](float c) {
    if (vunt::Theme *t = theme()) t->set_colorscheme(t->scheme, ui_theme_accent_hue.get(), c);
  };

  registry.register_setting(&ui_theme_accent_hue);
  ui_theme_accent_hue.m_tags |= TAG_UI;
  ui_theme_accent_hue.m_help = "Sets the hue of the accent color in the colorscheme. Adjust to personal taste.";
  ui_theme_accent_hue.m_slider_setup = [](vunt::Slider *s) { s->set_background_color_oklch_hue_gradient(1.0f); };
  // The hue has no getter or setter on the theme; the setting itself holds the value, and this
  // callback pushes it into the theme after a change. this->app is spelled out because the
  // constructor's parameter app hides the member and is not captured by the lambda.
  ui_theme_accent_hue.m_on_change = [this](const Setting *) {
    if (vunt::Theme *t = theme()) {
      t->set_colorscheme(t->scheme, ui_theme_accent_hue.get(), ui_theme_contrast.get());
      if (pelmora::ui::MainWindow *w = main_window(this->app)) w->request_redraw();
    }
  };

  registry.register_setting(&ui_additional_scroll_multiplier);
  ui_additional_scroll_multiplier.m_tags |= TAG_UI | TAG_INPUT;
  ui_additional_scroll_multiplier.m_icon = "\U000F1D0C";
  ui_additional_scroll_multiplier.m_help =
      "Factor to increase the effect of the mouse scroll wheel. On Linux, this typically needs to be higher "
      "(around 5).\n\nSee also: bindings_global_scroll_multiplier.";
  ui_additional_scroll_multiplier.m_unit = "\u00d7";
  vunt::Settings *gs = gui_settings();
  // The setting works on a float outside itself: the window's wheel_factor, or the member fallback
  // without a window, so the pointer is never null. The choice is made once, here, so the window
  // has to exist before this plugin does for the wheel to follow the setting, and the float must
  // outlive the setting's use.
  ui_additional_scroll_multiplier.m_external = gs ? &gs->wheel_factor : &m_fallback_wheel_factor;
  // Default, stored value and external float are set to the same 5, so none of them disagrees at
  // the start. Assigning the fields directly runs no callback, hence the explicit call below, made
  // after the external float is written so that a callback reading it sees 5.
  ui_additional_scroll_multiplier.m_default = ui_additional_scroll_multiplier.m_value = 5.0f;
  *ui_additional_scroll_multiplier.m_external = 5.0f;
  if (ui_additional_scroll_multiplier.m_on_change)
    ui_additional_scroll_multiplier.m_on_change(&ui_additional_scroll_multiplier);

  // No callback is attached to this one; e_app_setting_changed hands the new scale to the window.
  registry.register_setting(&ui_additional_scaling);
  ui_additional_scaling.m_tags |= TAG_UI | TAG_SYSTEM;
  ui_additional_scaling.m_icon = "\U000F0349";
  ui_additional_scaling.m_help =
      "Additional scaling factor of the UI to make the interface render larger. Useful for screens with high DPI "
      "where the operating system is not supporting high-DPI displays, or useful for demonstration purposes.";
  ui_additional_scaling.m_decimals = 2;
  ui_additional_scaling.m_unit = "\u00d7";
  ui_additional_scaling.m_slider_setup = [](vunt::Slider *s) { s->set_display_power(0.05f); };

  registry.register_setting(&ui_disable_dwt_automatically);
  ui_disable_dwt_automatically.m_tags |= TAG_INPUT | TAG_SYSTEM;
  ui_disable_dwt_automatically.m_icon = "\U000F12A8";
  ui_disable_dwt_automatically.m_help =
      "Some Window Managers or Desktop Environments offer the ability to disable the touchpad while typing. This "
      "feature is sometimes called \"Palm Reject\" or \"disable touchpad while typing\". This can be a desired "
      "feature for many but it interferes with the ability to control Pelmora. As such, Pelmora will attempt to "
      "automatically disable this feature when Pelmora has the and restore when Pelmora loses focus or exits. "
      "Disabling this setting stops Pelmora from changing this WM/DE setting automatically.";

  registry.register_setting(&ui_render_quality);
  ui_render_quality.m_tags |= TAG_UI | TAG_PERFORMANCE;
  ui_render_quality.m_icon = "\U000F04C5";
  ui_render_quality.m_help =
      "A few UI elements support nicer render quality easthetics. These come at the cost of CPU and GPU work. "
      "Three levels of quality are provided.";
  ui_render_quality.add_option(vunt::Settings::Quality::LOW, "Low", "Low", "Lowest rendering quality.", "\U000F0A0C");
  ui_render_quality.add_option(vunt::Settings::Quality::MEDIUM, "Medium", "Medium", "Medium rendering quality.",
                               "\U000F0A0C");
  ui_render_quality.add_option(vunt::Settings::Quality::HIGH, "High", "High", "High rendering quality.",
                               "\U000F0435");
  // Copies the chosen level into the GUI's settings, then asks for a redraw so that the new
  // quality shows without waiting for other activity.
  ui_render_quality.m_on_change = [this](const Setting *) {
    if (vunt::Settings *s = gui_settings()) s->quality = ui_render_quality.get();
    if (pelmora::ui::MainWindow *w = main_window(this->app)) w->request_redraw();
  };

  m_touchpad_guard->disable();
}

// A loss of focus followed by destruction calls restore() twice in a row, so a guard passed to the
// constructor must accept repeated calls.
UISettings::~UISettings() { m_touchpad_guard->restore(); }

vunt::Theme *UISettings::theme() const {
  pelmora::ui::MainWindow *w = main_window(app);
  return w ? w->gui()->theme.get() : nullptr;
}

// The pointer leads into the window's Gui and is good only as long as that lives. Apart from the
// wheel factor's address, kept by the constructor, it is fetched anew for each use.
vunt::Settings *UISettings::gui_settings() const {
  pelmora::ui::MainWindow *w = main_window(app);
  return w ? &w->gui()->settings : nullptr;
}

// Gaining focus disables only if the setting is on, while losing focus restores whatever the
// setting says, so the desktop's own choice returns for other programs. The event is not consumed
// here: it goes on to the base class, whose result is returned.
bool UISettings::input_event(const SDL_Event &event) {
  if (event.type == SDL_EVENT_WINDOW_FOCUS_GAINED) {
    if (ui_disable_dwt_automatically.get()) m_touchpad_guard->disable();
  } else if (event.type == SDL_EVENT_WINDOW_FOCUS_LOST) {
    m_touchpad_guard->restore();
  }
  return Plugin::input_event(event);
}

// Settings are told apart by address, which works because the registered objects are this plugin's
// own members. The touchpad branch acts at once, without waiting for the next change of focus.
void UISettings::e_app_setting_changed(const Setting *setting) {
  if (setting == &ui_additional_scaling) {
    if (pelmora::ui::MainWindow *w = main_window(app)) w->set_ui_scale(ui_additional_scaling.get());
  } else if (setting == &ui_disable_dwt_automatically) {
    if (ui_disable_dwt_automatically.get())
      m_touchpad_guard->disable();
    else
      m_touchpad_guard->restore();
  }
}

}  // namespace pelmora::plugins::ui
