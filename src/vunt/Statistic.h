// vunt::Statistic: a small glyph (cube, face or progress ring) with a short text, for scores
// and counts.
#pragma once

#include <string>

#include "vunt/Colors.h"
#include "vunt/Component.h"

namespace vunt {

class Statistic : public Component {
 public:
  enum Glyph : int32_t { NONE = 0, CUBE = 1, FACE = 2, RING = 3 };
  enum ColorMode : int32_t { THEME_TEXT = 0, OWN_COLOR = 1, RED_TO_GREEN = 2, BLUE_TO_VIOLET = 3 };

  Statistic(std::string text, int glyph);

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;
  // The colour of the glyph and text for the colour mode.
  Color current_color(const DrawContext &ctx) const;

  std::string text;
  int32_t glyph = NONE;
  float glyph_size = 14;  // the glyph's box and the base of the text size
  float fraction = 0;
  Color color = 0xbaffffffu;
  float cached_text_width = -1;  // measured at the first layout only
  int32_t color_mode = THEME_TEXT;
};

}  // namespace vunt
