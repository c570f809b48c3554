// vunt::ModernTheme: the default theme. A dark, neutral grey surround (every surface has
// R = G = B, so nothing tints the judgement of a photo), one restrained accent derived from
// the accent hue at low saturation, text that meets WCAG AA at the theme's sizes, and only
// the warning mark saturated. The palette is written down in ModernTheme.cpp.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "vunt/Theme.h"

namespace vunt {

class ModernTheme : public Theme {
 public:
  // Follows the system's scheme (dark when it is unknown), accent hue 0.05, contrast 0.2.
  ModernTheme();

  void draw_container(DrawContext &ctx, const Component &c) override;
  void draw_border(DrawContext &ctx, const Component &c) override;
  void draw_button(DrawContext &ctx, Button &b) override;
  void draw_checkbox(DrawContext &ctx, Checkbox &c) override;
  void draw_combobox_item(DrawContext &ctx, ComboboxItem &item) override;
  void draw_combobox(DrawContext &ctx, Combobox &box) override;
  void draw_curve_editor(DrawContext &ctx, CurveEditor &editor) override;
  void draw_label(DrawContext &ctx, Label &label) override;
  void draw_pie_menu(DrawContext &ctx, PieMenu &menu) override;
  void draw_shadow(DrawContext &ctx, vg::CommandListHandle list, vec2 pos, vec2 size, float radius) override;
  void draw_knob(DrawContext &ctx, Slider &s) override;
  void draw_slider(DrawContext &ctx, Slider &s) override;
  void draw_text_field(DrawContext &ctx, TextField &f) override;
  void draw_split_pane(DrawContext &ctx, PopoverSplitPane &pane) override;
  void draw_chromaticity_picker(DrawContext &ctx, ChromaticityPicker &picker, const float xyz_to_srgb[9],
                                const std::function<float(float)> &transfer) override;
  void set_colorscheme(Colorscheme scheme, float accent_hue, float contrast) override;

  // The face of a push button at the current depth (hovered or not).
  Color button_face(const DrawContext &ctx, bool hovered) const;

 protected:
  // Metrics that follow the base unit.
  void derive_paddings();
  // The slider's track background (colour ramp or plain) and its value texts.
  void draw_slider_track(DrawContext &ctx, Slider &s, float radius);
  void draw_slider_texts(DrawContext &ctx, Slider &s);
  // The value text as drawn: fixed notation with the slider's decimals, then the suffix.
  static std::string slider_value_text(const Slider &s);
  // Where the value, left and right texts (with the hints) lie along the track: {x0, x1} each.
  std::vector<std::array<float, 2>> slider_text_spans(DrawContext &ctx, const Slider &s);
  // The key and gesture hints' width after the left text, and whether they fit left of the value.
  float slider_hints_width(DrawContext &ctx, const Slider &s);
  bool slider_hints_fit(DrawContext &ctx, const Slider &s);
  // A button's icon and caption, centred together.
  void draw_button_content(DrawContext &ctx, Button &b, Color text);
};

}  // namespace vunt
