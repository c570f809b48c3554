// The icon painter of text and buttons: named icons drawn into a box, and their widths.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/vg/vg.h"

namespace vunt {

struct DrawContext;

struct IconBox {
  float cx = 0, cy = 0;  // centre
  float w = 0, h = 0;
  float font_size = 0;
  vg::Color color = 0xFFFFFFFFu;
};

inline constexpr uint8_t ICON_UNRESOLVED = 255;

// Width of an icon at `size`: the size, and for key caps 0.34 x size more per further
// character of their text, rounded up.
float icon_width(std::string_view name, float size, uint8_t kind = ICON_UNRESOLVED);
// Paints the icon on `list`; returns the resolved kind for the next draw.
uint8_t draw_icon(DrawContext &ctx, vg::CommandListHandle list, const IconBox &box, std::string_view name,
                  uint8_t kind = ICON_UNRESOLVED);

}  // namespace vunt
