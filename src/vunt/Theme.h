// vunt::Theme: the drawing policy of the toolkit, its metrics and colours. This base draws
// container panels and borders; the themes that draw the standard widgets derive from it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/vg/vg.h"
#include "vunt/Settings.h"

namespace vunt {

class Button;
class Checkbox;
class ChromaticityPicker;
class Combobox;
class ComboboxItem;
class Component;
class CurveEditor;
class Label;
class PopoverSplitPane;
class Slider;
class TextField;
struct DrawContext;

using Color = vg::Color;  // 0xAABBGGRR

class Theme {
 public:
  virtual ~Theme() = default;
  // Red, green and blue times (1 - contrast)^-depth, clamped; alpha kept.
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
  virtual void draw_knob(DrawContext &, Slider &) {}
  virtual void draw_slider(DrawContext &, Slider &) {}
  virtual void draw_text_field(DrawContext &, TextField &) {}
  virtual void draw_split_pane(DrawContext &, PopoverSplitPane &) {}
  virtual void draw_chromaticity_picker(DrawContext &, ChromaticityPicker &, const float xyz_to_srgb[9],
                                        const std::function<float(float)> &transfer) {}
  virtual void set_colorscheme(Colorscheme scheme, float accent_hue, float contrast);

  float text_size(int index) const { return text_sizes[index < 0 ? 0 : index > 5 ? 5 : index]; }

  // Metrics (of the default theme).
  float spacing_unit = 3.0f;  // corner radius and padding are a roundness level times it
  float text_sizes[6] = {11, 13, 16, 19, 28, 52};
  float slider_padding[2] = {2, 3};
  float text_field_padding = 3;
  float label_padding[2] = {0, 0};
  float checkbox_size = 16, checkbox_spacing = 3;
  float button_padding[2] = {6, 3};
  float outline_width = 1, border_width = 1;
  float collapser_width = 15, splitter_width = 5;
  float corner_unit = 3;

  // Colours (dark scheme).
  Color window_background = 0xFF262626u;
  Color alt_background = 0xFF303030u;
  Color border_color = 0xFF505050u;
  Color dim_color = 0x80000000u;
  Color highlight_color = 0xFF33B2FFu;
  Color accent_color = 0xFFE0902Au;
  Color text_color = 0xFFFFFFFFu;
  Color default_text_colors[2] = {0xFFFFFFFFu, 0xFFB0B0B0u};
  Color track_color = 0xFF404040u;
  Color shadow_color = 0x60000000u;
  Color accent_tints[2] = {0xFFC07820u, 0xFF805010u};
  Color row_hover_color = 0xFF383838u;

  Colorscheme scheme = Colorscheme::DARK;
  float accent_hue = 0.58f;
  float contrast = 0.05f;
};

}  // namespace vunt
