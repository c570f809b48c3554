/*
 * Sizes and paints a small badge: a stroked glyph with a short text to its right, or a progress
 * ring with the text centred inside it. The layout sets the size in the fit-width pass alone, and
 * the draw then places everything around the centre of the glyph's box. Glyph and text share one
 * colour, but the strokes go to command list 1 and the text to list 3. Without a theme a dark
 * background is assumed.
 */
#include "vunt/Statistic.h"

#include <algorithm>
#include <cmath>

#include "vunt/DrawContext.h"
#include "vunt/Layout.h"

namespace vunt {

Statistic::Statistic(std::string text_, int glyph_) : text(std::move(text_)), glyph(glyph_) {
  name = "Statistics";
  flags = FOCUSABLE | VISIBLE;
}

void Statistic::layout(LayoutContext &ctx, int pass) {
  if (pass != LPASS_FIT_WIDTH) return;
  // The ring holds its text inside, so the box is a plain square and the text isn't measured.
  if (glyph == RING) {
    size = min_size = {glyph_size, glyph_size};
    return;
  }
  // A negative width means not measured yet. Code that changes the text or glyph_size has to set
  // it negative again to get a new measurement.
  if (cached_text_width < 0) {
    vg::TextConfig cfg;
    cfg.font = ctx.ui_font;
    cfg.size = 0.6f * glyph_size;
    cfg.align = vg::TextAlign::Center | vg::TextAlign::Middle;
    cached_text_width = ctx.vg ? vg::measureText(ctx.vg, cfg, 0, 0, text.data(), text.data() + text.size()) : 0;
  }
  size.x = min_size.x = cached_text_width + glyph_size;
  size.y = min_size.y = glyph_size;
}

Color Statistic::current_color(const DrawContext &ctx) const {
  const bool dark = !ctx.theme || ctx.theme->is_dark();
  // Only the colour uses the clamped fraction. At 0.5 the red to green mode gives hue 0.2, and the
  // blue to violet mode hue 0.705 with saturation 0.6.
  const float u = std::clamp(fraction, 0.0f, 1.0f);
  switch (color_mode) {
    case OWN_COLOR: return color;
    case RED_TO_GREEN: return hsl_to_rgba(0.4f * u, 0.7f, dark ? 0.5f : 0.55f, 1);
    case BLUE_TO_VIOLET: return hsl_to_rgba(0.63f + 0.15f * u, 0.5f + 0.2f * u, dark ? 0.5f : 0.75f, 1);
    default: return ctx.theme ? ctx.theme->text_color : 0xFFFFFFFFu;
  }
}

void Statistic::draw(DrawContext &ctx) {
  vg::Context *v = ctx.vg;
  if (!v) return;
  const vg::CommandListHandle cl = ctx.lists[1];
  const Color c = current_color(ctx);
  const float s = glyph_size;
  // The drawing unit. Cube and face span 8 units, 0.66 of the box: 9.24 for a size of 14. For the
  // ring the unit is 1.75 there, so radius 6.125 plus half the stroke reaches 7, exactly the edge
  // of the box.
  const float a = (glyph == CUBE || glyph == FACE) ? 0.125f * 0.66f * s : 0.125f * s;
  // Everything relative to the centre of the glyph's box.
  const float ox = pos.x + s / 2, oy = pos.y + size.y / 2;
  auto X = [&](float x) { return ox + x; };
  auto Y = [&](float y) { return oy + y; };
  float text_x = 0;
  if (glyph == CUBE) {
    // One unbroken line draws eight of the cube's nine visible edges, passing through the centre
    // and the upper left corner on its way; the ninth, from the centre down, is added after the
    // loop.
    const float pts[][2] = {{-4, -2}, {-4, 2}, {0, 4}, {4, 2}, {4, -2}, {0, 0}, {-4, -2}, {0, -4}, {4, -2}};
    vg::clBeginPath(v, cl);
    for (size_t i = 0; i < std::size(pts); ++i) {
      if (i == 0)
        vg::clMoveTo(v, cl, X(pts[i][0] * a), Y(pts[i][1] * a));
      else
        vg::clLineTo(v, cl, X(pts[i][0] * a), Y(pts[i][1] * a));
    }
    vg::clMoveTo(v, cl, X(0), Y(0));
    vg::clLineTo(v, cl, X(0), Y(4 * a));
    vg::clStrokePath(v, cl, c, 0.8f * a, vg::StrokeFlags::ButtMiterAA);
    text_x = s / 2;
  } else if (glyph == FACE) {
    vg::clBeginPath(v, cl);
    vg::clCircle(v, cl, X(0), Y(0), 4 * a);
    vg::clStrokePath(v, cl, c, 0.8f * a, vg::StrokeFlags::ButtMiterAA);
    vg::clBeginPath(v, cl);
    // With y growing downwards, 90 degrees points down, so this arc is the mouth. Its centre is
    // one unit up and its lowest point two units below the middle.
    vg::clArc(v, cl, X(0), Y(-a), 3 * a, 54.0f * float(M_PI) / 180, 126.0f * float(M_PI) / 180, vg::Winding::CW);
    vg::clStrokePath(v, cl, c, 0.8f * a, vg::StrokeFlags::ButtMiterAA);
    vg::clBeginPath(v, cl);
    vg::clCircle(v, cl, X(-1.5f * a), Y(-a), 0.6f * a);
    vg::clCircle(v, cl, X(1.5f * a), Y(-a), 0.6f * a);
    vg::clFillPath(v, cl, c, vg::FillFlags::ConvexAA);
    text_x = s / 2;
  } else if (glyph == RING) {
    const float r = 3.5f * a;
    // Both arcs start at the top. A fraction of 0.25 ends at angle 0, on the right, so progress
    // runs clockwise and the track covers the remainder in the other direction.
    const float end = (fraction - 0.25f) * 2 * float(M_PI), start = -float(M_PI) / 2;
    if (fraction < 0.99999f) {
      const bool dark = !ctx.theme || ctx.theme->is_dark();
      const Color track = ctx.theme ? ctx.theme->adjust_color(ctx.theme->track_color, ctx.layer->depth) : 0xFF404040u;
      vg::clBeginPath(v, cl);
      // Near 0 and 1 the two ends of an arc meet, which no longer tells an empty ring from a full
      // one, so a whole circle is drawn instead.
      if (fraction <= 0.0001f)
        vg::clCircle(v, cl, X(0), Y(0), r);
      else
        vg::clArc(v, cl, X(0), Y(0), r, start, end, vg::Winding::CCW);
      vg::clStrokePath(v, cl, fade(track, dark ? 0.6f : 0.4f), a, vg::StrokeFlags::ButtMiterAA);
    }
    if (fraction > 0.0001f) {
      vg::clBeginPath(v, cl);
      if (fraction > 0.9999f)
        vg::clCircle(v, cl, X(0), Y(0), r);
      else
        vg::clArc(v, cl, X(0), Y(0), r, start, end, vg::Winding::CW);
      vg::clStrokePath(v, cl, c, a, vg::StrokeFlags::ButtMiterAA);
    }
  }
  if (text.empty()) return;
  vg::TextConfig cfg;
  cfg.font = ctx.ui_font;
  cfg.color = c;
  if (glyph == RING) {
    // Up to two bytes get the larger size: 8 rather than 7 for a glyph size of 14.
    cfg.size = std::round((text.size() <= 2 ? 0.58f : 0.5f) * s);
    cfg.align = vg::TextAlign::Center | vg::TextAlign::Middle;
  } else {
    cfg.size = std::round(0.62f * s);
    cfg.align = vg::TextAlign::Left | vg::TextAlign::Middle;
  }
  vg::clText(v, ctx.lists[3], cfg, X(text_x), Y(0), text.data(), text.data() + text.size());
}

}  // namespace vunt
