// vunt::BlenderTheme: the ModernTheme's palette with flat, bordered bodies, its own font sizes
// and spacings, solid accent toggles and sliders filled up to their value.
#pragma once

#include "vunt/ModernTheme.h"

namespace vunt {

class BlenderTheme : public ModernTheme {
 public:
  BlenderTheme();
  ~BlenderTheme() override = default;

  void draw_button(DrawContext &ctx, Button &b) override;
  void draw_slider(DrawContext &ctx, Slider &s) override;
};

}  // namespace vunt
