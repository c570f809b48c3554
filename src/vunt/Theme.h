// vunt::Theme: the drawing policy of the toolkit, its metrics and colours. The widgets size
// themselves and handle input; the theme draws them. This base draws container panels and
// borders and holds the state every theme shares (scheme, hue, contrast, metrics, colours);
// ModernTheme and BlenderTheme draw the standard widgets.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/sdl/sdl3.h"
#include "platform/vg/vg.h"
#include "vunt/Colors.h"
#include "vunt/Settings.h"
#include "vunt/Vec2.h"

namespace vunt {

class Button;
class Checkbox;
class ChromaticityPicker;
class Combobox;
class ComboboxItem;
class Component;
class CurveEditor;
class Label;
class PieMenu;
class PopoverSplitPane;
class Slider;
class TextField;
struct DrawContext;

// Whether a scheme draws dark: the system's choice for SYSTEM (dark when it is not known).
bool scheme_is_dark(Colorscheme scheme, SDL_SystemTheme system);

class Theme {
 public:
  virtual ~Theme() = default;
  // Red, green and blue times (1 - contrast)^-depth, clamped; alpha kept. The depth is
  // limited to [-2, 4] so that stacked popups stay readable.
  virtual Color adjust_color(Color color, int depth) const;
  // Background panel on list 0 by backdrop, decoration, shape, corners and depth.
  virtual void draw_container(DrawContext &ctx, const Component &c);
  // The border on list 2 (components with the BORDER decoration).
  virtual void draw_border(DrawContext &ctx, const Component &c);
  virtual void draw_button(DrawContext &, Button &) {}
  virtual void draw_checkbox(DrawContext &, Checkbox &) {}
  virtual void draw_combobox_item(DrawContext &, ComboboxItem &) {}
  virtual void draw_combobox(DrawContext &, Combobox &) {}
  virtual void draw_curve_editor(DrawContext &, CurveEditor &) {}
  virtual void draw_label(DrawContext &, Label &) {}
  virtual void draw_pie_menu(DrawContext &, PieMenu &) {}
  // A soft shadow of a rounded rectangle at `pos` of `size` on `list`.
  virtual void draw_shadow(DrawContext &ctx, vg::CommandListHandle list, vec2 pos, vec2 size, float radius);
  virtual void draw_knob(DrawContext &, Slider &) {}
  virtual void draw_slider(DrawContext &, Slider &) {}
  virtual void draw_text_field(DrawContext &, TextField &) {}
  virtual void draw_split_pane(DrawContext &, PopoverSplitPane &) {}
  virtual void draw_chromaticity_picker(DrawContext &, ChromaticityPicker &, const float xyz_to_srgb[9],
                                        const std::function<float(float)> &transfer) {}
  // Stores the scheme (SYSTEM stays SYSTEM), the hue wrapped into [0, 1) and the contrast
  // clamped to [-0.9, 0.9]; resolves dark or light. Derived themes recompute their colours.
  virtual void set_colorscheme(Colorscheme scheme, float accent_hue, float contrast);

  float text_size(int index) const { return text_sizes[index < 0 ? 0 : index > 5 ? 5 : index]; }
  bool is_dark() const { return dark; }

  // Metrics.
  float spacing_unit = 3.0f;  // roundness: corner radius and padding are a roundness level times it
  float base_unit = 6.0f;     // "base size": paddings of fields and buttons, the tile gap
  float text_sizes[6] = {11, 13, 16, 19, 28, 52};
  float slider_padding[2] = {3, 5};
  float text_field_padding[2] = {6, 6};
  float label_padding[2] = {0, 0};
  float checkbox_size = 16, checkbox_spacing = 6;
  float button_padding[2] = {12, 6};
  float outline_width = 1, border_width = 1;
  float collapser_width = 15, splitter_width = 5;
  float corner_unit = 3;

  // Colours (placeholders of the bare base; the themes set their palettes).
  Color window_background = 0xFF262626u;
  Color panel_color = 0xFF262626u;
  Color alt_background = 0xFF303030u;
  Color card_color = 0xFF202020u;
  Color field_color = 0xFF1E1E1E;
  Color border_color = 0xFF505050u;
  Color dim_color = 0x80000000u;       // behind dimming popups
  Color dimming_color = 0x99000000u;   // a hint dims the whole window with it
  Color highlight_color = 0xFFB0B0B0u;
  Color accent_color = 0xFF808080u;
  Color focus_color = 0xFF808080u;
  Color text_color = 0xFFFFFFFFu;
  Color dimmed_text_color = 0xFFB0B0B0u;
  Color on_accent_text_color = 0xFF000000u;  // text on an accent fill
  Color label_icon_color = 0xFFC0C0C0u;
  Color selection_color = 0xFFB8B8B8u;
  Color warning_color = 0xFF5050D8u;
  Color default_text_colors[2] = {0xFFFFFFFFu, 0xFFB0B0B0u};
  Color track_color = 0xFF404040u;
  Color shadow_color = 0x60000000u;
  Color accent_tints[2] = {0xFFA0A0A0u, 0xFFC0C0C0u};
  Color row_hover_color = 0xFF383838u;
  uint8_t panel_alpha = 0xE6;  // of panels whose corners bit 5 asks for the theme's alpha

  Colorscheme scheme = Colorscheme::DARK;
  float accent_hue = 0.05f;
  float contrast = 0.05f;

 protected:
  bool dark = true;
};

}  // namespace vunt
