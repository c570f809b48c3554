/*
 * Draws buttons and sliders as flat bodies with a thin border. Each draw method returns at once
 * without a vg context, then puts down the body, the border and last the texts, so later parts lie
 * over earlier ones. Bodies and borders share rect_path, which only builds a path; the caller must
 * fill or stroke it before starting the next.
 */
#include "vunt/BlenderTheme.h"

#include <algorithm>

#include "vunt/Button.h"
#include "vunt/DrawContext.h"
#include "vunt/Slider.h"

namespace vunt {

namespace {
void rect_path(DrawContext &ctx, vg::CommandListHandle cl, float x, float y, float w, float h, float r) {
  vg::clBeginPath(ctx.vg, cl);
  // Keeps the radius between zero and half the shorter side. The lower bound matters for borders,
  // whose callers may pass a radius reduced below zero.
  vg::clRoundedRect(ctx.vg, cl, x, y, w, h, std::max(0.0f, std::min(r, std::min(w, h) / 2)));
}
}  // namespace

BlenderTheme::BlenderTheme() {
  border_width = 1.0f;
  const float sizes[6] = {11, 12, 14, 17, 24, 44};
  std::copy(sizes, sizes + 6, text_sizes);
  base_unit = 5.0f;
  derive_paddings();
}

void BlenderTheme::draw_button(DrawContext &ctx, Button &b) {
  if (!ctx.vg) return;
  const bool hovered = (b.flags & Component::HOVERED) != 0, pressed = (b.flags & Component::PRESSED) != 0;
  // Half the height gives a tag fully round ends; other kinds get corners of at most 2.
  const float r = b.kind == Button::TAG ? b.size.y / 2 : std::min(spacing_unit, 2.0f);
  Color face = button_face(ctx, hovered);
  Color text = text_color;
  // A button's own colour takes precedence over the accent of a selected toggle, and the text then
  // keeps the normal colour.
  if (b.has_color) {
    face = hovered ? scale_rgb(b.color, 1.12f) : b.color;
  } else if (b.kind == Button::TOGGLE && b.selected) {
    face = accent_color;
    text = on_accent_text_color;
  }
  if (pressed) face = mix_colors(face, accent_color, 0.3f);
  rect_path(ctx, ctx.lists[1], b.pos.x, b.pos.y, b.size.x, b.size.y, r);
  vg::clFillPath(ctx.vg, ctx.lists[1], face, vg::FillFlags::ConvexAA);
  const bool invalid = (b.flags & Component::INVALID) != 0, marked = (b.flags & Component::MARKED) != 0;
  const float w = invalid || marked ? 1.5f : 1.0f;
  // A stroke is centred on its path, so insetting by half its width keeps it inside the button:
  // with w = 1.5 the path runs 0.75 inside each edge.
  rect_path(ctx, ctx.lists[2], b.pos.x + w / 2, b.pos.y + w / 2, b.size.x - w, b.size.y - w, r - w / 2);
  vg::clStrokePath(ctx.vg, ctx.lists[2], invalid ? warning_color : marked ? accent_color : border_color, w,
                   vg::StrokeFlags::ButtMiterAA);
  draw_button_content(ctx, b, text);
}

void BlenderTheme::draw_slider(DrawContext &ctx, Slider &s) {
  if (!ctx.vg) return;
  const float r = std::min(spacing_unit, 2.0f);
  draw_slider_track(ctx, s, r);
  if (s.ranged()) {
    const float fill = s.value_fraction() * s.size.x;
    // Fills of half a unit or less are skipped. Only the left corners are rounded, and a narrow
    // fill limits their radius: a fill of 3 gets 1.5, not 2.
    if (fill > 0.5f) {
      vg::clBeginPath(ctx.vg, ctx.lists[2]);
      vg::clRoundedRectVarying(ctx.vg, ctx.lists[2], s.pos.x, s.pos.y, fill, s.size.y, std::min(r, fill / 2), 0, 0,
                               std::min(r, fill / 2));
      vg::clFillPath(ctx.vg, ctx.lists[2], with_alpha(accent_color, 0x70), vg::FillFlags::ConvexAA);
    }
  }
  const bool marked = (s.flags & Component::MARKED) != 0;
  const float w = marked ? std::max(1.5f, border_width) : border_width;
  // Stroked after the fill in the same list, so the border stays visible over the filled part.
  rect_path(ctx, ctx.lists[2], s.pos.x + w / 2, s.pos.y + w / 2, s.size.x - w, s.size.y - w, r);
  vg::clStrokePath(ctx.vg, ctx.lists[2], marked ? accent_color : border_color, w, vg::StrokeFlags::ButtMiterAA);
  draw_slider_texts(ctx, s);
}

}  // namespace vunt
