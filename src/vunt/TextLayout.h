// vunt::TextLayout: UTF-8 text with embedded icons (byte 3, a name, byte 2), split into runs,
// wrapped to a width, aligned and drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vg/vg.h"

namespace vunt {

struct DrawContext;
using LayoutContext = DrawContext;

class TextLayout {
 public:
  struct Run {
    uint32_t offset = 0;  // of its first byte in `text` (an offset, so a new text cannot dangle)
    uint32_t length = 0;
    float width = 0, height = 0;
    uint8_t whitespace = 0;  // whitespace bytes after the run
    uint8_t icon = 0;        // 0 text, 255 icon not yet resolved, else the resolved kind
    int32_t line = 0;
    float x = 0, y = 0;      // y is the baseline
  };
  struct Colors {
    bool set = false;
    vg::Color text = 0xFFFFFFFFu;
    vg::Color accent = 0xFFFFFFFFu;  // filled parts of icons
  };

  // Splits and measures without wrapping; returns the natural height.
  float layout(LayoutContext &ctx);
  // The work of layout pass `pass` (0 fit width, 2 wrap, 5 position).
  void measure(LayoutContext &ctx, int pass);
  void draw(DrawContext &ctx, float x, float y, const Colors *colors = nullptr);

  float line_height() const;

  std::string text;
  vg::FontHandle font;
  uint32_t align = 0;  // bits 0-1 vertical (1 middle, 3 bottom), bits 2-3 horizontal (1 centre, 2 right)
  bool justify = false;
  float font_size = 16;
  float space_width = 0;  // 0: ceil(0.3 x font size)
  float icon_size = 0;    // 0: ceil(font size)
  float line_spacing = 0;
  std::vector<Run> runs;
  float natural_width = 0, natural_height = 0;
  uint16_t line_count = 0;
  uint16_t narrowest_run = 0, widest_run = 0;
  float width = 0, height = 0;

 private:
  std::vector<uint32_t> whitespace_at_;  // per run: offset of the whitespace after it
};

}  // namespace vunt
