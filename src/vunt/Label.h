// vunt::Label: text set by a TextLayout, with margins, alignment and optional wrapping.
#pragma once

#include <string>

#include "vunt/Component.h"
#include "vunt/TextLayout.h"

namespace vunt {

class Label : public Component {
 public:
  Label();
  explicit Label(std::string text);

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;
  // Replaces the text and lays it out again at once within the current size; no relayout.
  void set_text(LayoutContext &ctx, std::string text);
  const std::string &text() const { return text_layout.text; }

  TextLayout text_layout;
  bool wrap = false;
  bool justify = false;
  int32_t align = 1;  // vertically centred, left (bits as in TextLayout)
  float margins[4] = {0, 0, 0, 0};  // top, right, bottom, left
  bool muted = false;  // drawn in the theme's dimmed text colour

 private:
  void configure(LayoutContext &ctx);
  std::string m_name;  // the name's own storage: a new text cannot leave it dangling
};

}  // namespace vunt
