/*
 * Sizes itself in the width pass and draws the box and its number on separate command lists, both
 * from one counter that draw advances.
 */
#include "vunt/RerenderIndicator.h"

#include <cstdio>

#include "vunt/DrawContext.h"
#include "vunt/Layout.h"

namespace vunt {

RerenderIndicator::RerenderIndicator() {
  name = "RerenderIndicator";
  flags = FOCUSABLE | VISIBLE;
}

void RerenderIndicator::layout(LayoutContext &ctx, int pass) {
  if (pass != LPASS_FIT_WIDTH) return;
  // Without a theme there is no padding and the text size is 16, so the box is 80 by 16.
  const float px = ctx.theme ? ctx.theme->label_padding[0] : 0, py = ctx.theme ? ctx.theme->label_padding[1] : 0;
  size = min_size = {80 + px, (ctx.theme ? ctx.theme->text_size(2) : 16) + py};
}

void RerenderIndicator::draw(DrawContext &ctx) {
  static constexpr vg::Color kColors[3] = {0xff4c4cffu, 0xff4cff4cu, 0xffff4c4cu};
  if (ctx.vg) {
    vg::clBeginPath(ctx.vg, ctx.lists[1]);
    vg::clRect(ctx.vg, ctx.lists[1], pos.x, pos.y, size.x, size.y);
    vg::clFillPath(ctx.vg, ctx.lists[1], kColors[counter % 3], vg::FillFlags::Convex);
    // The longest int, -2147483648, needs 12 bytes with its terminator.
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", int(counter));
    vg::TextConfig cfg;
    cfg.font = ctx.ui_font;
    cfg.size = ctx.theme ? ctx.theme->text_size(2) : 16;
    cfg.color = 0xFF000000u;
    cfg.align = vg::TextAlign::Center | vg::TextAlign::Middle;
    vg::clText(ctx.vg, ctx.lists[3], cfg, pos.x + size.x / 2, pos.y + size.y / 2 + 1, text, text + n);
  }
  // Counts draws without a graphics context too, as it stands outside the check.
  ++counter;
}

}  // namespace vunt
