/*
 * Turns icon names into kinds, measures them and paints them as vector strokes and fills on a
 * command list. resolve_icon does the name matching; icon_width and draw_icon both rely on it, so
 * a name that is not in the table is measured and painted as a key cap. draw_icon hands back the
 * resolved kind, which a caller can pass in again to skip the matching while the name stays the
 * same. The IconSpec painters take no names: they scale a shape about a centre. No state is kept
 * between calls, and later paints cover earlier ones.
 */
#include "vunt/Icons.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "vunt/Colors.h"
#include "vunt/Component.h"
#include "vunt/DrawContext.h"

namespace vunt {

namespace {

// Names are compared whole, so "move" does not catch "move ver" and the order of the entries is
// free.
constexpr std::pair<std::string_view, uint8_t> kNamed[] = {
    {"mouse", ICON_MOUSE}, {"lclick", ICON_LCLICK},     {"rclick", ICON_RCLICK},     {"scroll", ICON_SCROLL},
    {"move", ICON_MOVE},   {"move ver", ICON_MOVE_VER}, {"move hor", ICON_MOVE_HOR}, {"rotate horizon", ICON_ROTATE_HORIZON},
};

// ICON_UNKNOWN counts as a key cap, so an unlisted name gets a width that grows with its text and
// a cap that shows it.
bool is_key_cap(uint8_t kind) { return kind == ICON_KEY_UP || kind == ICON_KEY_DOWN || kind == ICON_UNKNOWN; }

constexpr uint32_t kStroke = vg::StrokeFlags::RoundRoundAA;

// Adds a separate piece to the current path. The caller begins the path and strokes it, so several
// lines can share one stroke.
void line(vg::Context *v, vg::CommandListHandle cl, float x0, float y0, float x1, float y1) {
  vg::clMoveTo(v, cl, x0, y0);
  vg::clLineTo(v, cl, x1, y1);
}

// An arrowhead at (x, y) pointing along (dx, dy) (a unit vector), of length `len`.
void arrow_head(vg::Context *v, vg::CommandListHandle cl, float x, float y, float dx, float dy, float len) {
  // The barbs start `len` behind the tip and lie 0.6 x len to either side. A tip at (10, 5)
  // pointing along (1, 0) with len 5 has its barbs at (5, 8) and (5, 2).
  const float bx = x - dx * len, by = y - dy * len;
  const float px = -dy * len * 0.6f, py = dx * len * 0.6f;
  vg::clMoveTo(v, cl, bx + px, by + py);
  vg::clLineTo(v, cl, x, y);
  vg::clLineTo(v, cl, bx - px, by - py);
}

void draw_mouse(vg::Context *v, vg::CommandListHandle cl, const IconBox &b, float s, uint8_t kind, float sw) {
  const float w = 0.6f * s, h = 0.9f * s;
  const float x0 = b.cx - w / 2, y0 = b.cy - h / 2;
  const float split = y0 + 0.4f * h;
  // The radius is half the body's width, so both ends are full half circles. It is also less than
  // the button height of 0.36 x s, so a filled button can carry the same corner.
  const float r = 0.3f * s;
  // The clicked button is filled before the outline is stroked, so the outline covers its edges.
  // Only its outer top corner is rounded, to follow the body.
  if (kind == ICON_LCLICK || kind == ICON_RCLICK) {
    vg::clBeginPath(v, cl);
    if (kind == ICON_LCLICK)
      vg::clRoundedRectVarying(v, cl, x0, y0, w / 2, split - y0, r, 0, 0, 0);
    else
      vg::clRoundedRectVarying(v, cl, b.cx, y0, w / 2, split - y0, 0, r, 0, 0);
    vg::clFillPath(v, cl, b.accent, vg::FillFlags::ConvexAA);
  }
  vg::clBeginPath(v, cl);
  vg::clRoundedRect(v, cl, x0, y0, w, h, r);
  line(v, cl, b.cx, y0, b.cx, split);
  line(v, cl, x0, split, x0 + w, split);
  vg::clStrokePath(v, cl, b.color, sw, kStroke);
  if (kind == ICON_SCROLL) {
    // The wheel starts 0.072 x s below the top and ends at 0.292 x s, above the split at 0.36 x s.
    // It is painted after the centre line and hides the part behind it.
    const float ww = 0.1f * s, wh = 0.22f * s, wy = y0 + 0.08f * h;
    vg::clBeginPath(v, cl);
    vg::clRoundedRect(v, cl, b.cx - ww / 2, wy, ww, wh, ww / 2);
    vg::clFillPath(v, cl, b.accent, vg::FillFlags::ConvexAA);
    const float c = 0.12f * s;
    vg::clBeginPath(v, cl);
    // Two open chevrons, above and below the wheel, each 0.04 x s away from it.
    vg::clMoveTo(v, cl, b.cx - c / 2, wy - 0.04f * s);
    vg::clLineTo(v, cl, b.cx, wy - 0.04f * s - c / 2);
    vg::clLineTo(v, cl, b.cx + c / 2, wy - 0.04f * s);
    vg::clMoveTo(v, cl, b.cx - c / 2, wy + wh + 0.04f * s);
    vg::clLineTo(v, cl, b.cx, wy + wh + 0.04f * s + c / 2);
    vg::clLineTo(v, cl, b.cx + c / 2, wy + wh + 0.04f * s);
    vg::clStrokePath(v, cl, b.color, sw, kStroke);
  }
}

void draw_arrows(vg::Context *v, vg::CommandListHandle cl, const IconBox &b, float s, uint8_t kind, float sw) {
  vg::clBeginPath(v, cl);
  const float head = 0.2f * s;
  if (kind == ICON_MOVE) {
    const float arm = 0.42f * s;
    line(v, cl, b.cx - arm, b.cy, b.cx + arm, b.cy);
    line(v, cl, b.cx, b.cy - arm, b.cx, b.cy + arm);
    // Four heads share the icon, so each gets 0.6 of the length used for the two-headed arrows:
    // 0.12 x s instead of 0.2 x s.
    arrow_head(v, cl, b.cx + arm, b.cy, 1, 0, 0.6f * head);
    arrow_head(v, cl, b.cx - arm, b.cy, -1, 0, 0.6f * head);
    arrow_head(v, cl, b.cx, b.cy + arm, 0, 1, 0.6f * head);
    arrow_head(v, cl, b.cx, b.cy - arm, 0, -1, 0.6f * head);
  } else {
    const float half = 0.42f * s;
    // One of dx and dy is 1 and the other 0, which gives arrow_head the unit vector it needs. A
    // kind other than ICON_MOVE_HOR comes out vertical.
    const float dx = kind == ICON_MOVE_HOR ? 1.0f : 0.0f, dy = 1.0f - dx;
    line(v, cl, b.cx - dx * half, b.cy - dy * half, b.cx + dx * half, b.cy + dy * half);
    arrow_head(v, cl, b.cx + dx * half, b.cy + dy * half, dx, dy, head);
    arrow_head(v, cl, b.cx - dx * half, b.cy - dy * half, -dx, -dy, head);
  }
  vg::clStrokePath(v, cl, b.color, sw, kStroke);
}

void draw_rotate(vg::Context *v, vg::CommandListHandle cl, const IconBox &b, float s, float sw) {
  const float r = 0.38f * s;
  // Three quarters of a turn, from the top (-90 degrees) to the left side (180 degrees). With y
  // pointing down, growing angles run clockwise on screen.
  const float a0 = float(-M_PI) / 2, a1 = a0 + 1.5f * float(M_PI);
  vg::clBeginPath(v, cl);
  vg::clArc(v, cl, b.cx, b.cy, r, a0, a1, vg::Winding::CW);
  // The head at the arc's end, along the direction of travel (clockwise on screen).
  const float ex = b.cx + r * std::cos(a1), ey = b.cy + r * std::sin(a1);
  // (-sin, cos) is the tangent of the circle. At 180 degrees it is (0, -1), so the head points up
  // at the left end of the arc.
  arrow_head(v, cl, ex, ey, -std::sin(a1), std::cos(a1), 0.18f * s);
  line(v, cl, b.cx - 0.42f * s, b.cy, b.cx + 0.42f * s, b.cy);
  vg::clStrokePath(v, cl, b.color, sw, kStroke);
}

void draw_key_cap(DrawContext &ctx, vg::CommandListHandle cl, const IconBox &b, float s, uint8_t kind,
                  std::string_view text) {
  vg::Context *v = ctx.vg;
  // One unit stays free on either side of the cap. The lower limit keeps the width positive in a
  // very narrow box.
  const float w = std::max(2.0f, b.w - 2), h = 0.92f * s;
  const bool down = kind == ICON_KEY_DOWN;
  // A pressed key sits one unit lower than a raised one, and its text moves along because it is
  // placed from y.
  const float x = b.cx - w / 2, y = b.cy - h / 2 + (down ? 1.0f : 0.0f);
  const float r = 0.2f * s;
  if (down) {
    vg::clBeginPath(v, cl);
    vg::clRoundedRect(v, cl, x, y, w, h, r);
    vg::clFillPath(v, cl, with_alpha(b.accent, 0x50), vg::FillFlags::ConvexAA);
  } else {
    // The raised key's darker lower edge.
    vg::clBeginPath(v, cl);
    // The line is 1.5 wide and centred 0.75 below the cap, so it begins right at the cap's bottom.
    // Its ends stay r away from the sides, where the corners curve up.
    vg::clMoveTo(v, cl, x + r, y + h + 0.75f);
    vg::clLineTo(v, cl, x + w - r, y + h + 0.75f);
    vg::clStrokePath(v, cl, scale_rgb(b.color, 0.6f), 1.5f, vg::StrokeFlags::ButtMiterAA);
  }
  vg::clBeginPath(v, cl);
  // Moved in by half the line width, so the stroke stays inside the cap's rectangle.
  vg::clRoundedRect(v, cl, x + 0.5f, y + 0.5f, w - 1, h - 1, r);
  vg::clStrokePath(v, cl, b.color, 1.0f, vg::StrokeFlags::ButtMiterAA);
  vg::TextConfig cfg;
  cfg.font = ctx.ui_font;
  cfg.size = std::round(0.6f * s);
  cfg.color = b.color;
  cfg.align = vg::TextAlign::Center | vg::TextAlign::Middle;
  // Passed as a begin and end pointer because a string_view need not be zero-terminated.
  vg::clText(v, cl, cfg, b.cx, y + h / 2, text.data(), text.data() + text.size());
}

}  // namespace

// The text handed out points into `name` and is valid no longer than the name's own storage.
// "key-down(Ctrl )" gives ICON_KEY_DOWN and "Ctrl".
uint8_t resolve_icon(std::string_view name, std::string_view *key_text) {
  for (auto [prefix, kind] : {std::pair{std::string_view("key-down("), uint8_t(ICON_KEY_DOWN)},
                              std::pair{std::string_view("key-up("), uint8_t(ICON_KEY_UP)}}) {
    // The name must be longer than the prefix: a bare "key-up(" falls through and becomes an
    // unknown name, while "key-up()" is a key cap with empty text.
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
      // The last parenthesis closes the text, so a key can itself show one: "key-up())" gives ")".
      // Without a closing one the rest of the name is taken.
      const size_t close = name.rfind(')');
      std::string_view t = name.substr(prefix.size(), (close == std::string_view::npos || close < prefix.size())
                                                          ? std::string_view::npos
                                                          : close - prefix.size());
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      if (key_text) *key_text = t;
      return kind;
    }
  }
  for (auto [n, kind] : kNamed)
    if (name == n) {
      // Cleared so that a caller's variable does not keep the text of an earlier key.
      if (key_text) *key_text = {};
      return kind;
    }
  if (key_text) *key_text = name;
  return ICON_UNKNOWN;
}

float icon_width(std::string_view name, float size, uint8_t kind) {
  std::string_view text;
  const uint8_t k = resolve_icon(name, &text);
  (void)kind;  // the name decides; the kind only saves the matching when drawing
  if (!is_key_cap(k)) return size;
  const int n = count_code_points(text);
  // Code points are counted, not bytes, so accented letters do not widen the cap twice. "Ctrl" at
  // size 20 takes 20 + 0.34 x 20 x 3 = 40.4, rounded up to 41; empty text counts like a single
  // character.
  return std::ceil(size + 0.34f * size * float(n > 1 ? n - 1 : 0));
}

uint8_t draw_icon(DrawContext &ctx, vg::CommandListHandle list, const IconBox &box, std::string_view name,
                  uint8_t kind) {
  std::string_view text;
  uint8_t k = kind;
  // Both 0 and ICON_UNRESOLVED ask for the name to be matched. With a known key cap kind the name
  // is still parsed, because the kind does not hold the text.
  if (k == ICON_UNRESOLVED || k == 0) {
    k = resolve_icon(name, &text);
  } else if (is_key_cap(k)) {
    resolve_icon(name, &text);
  }
  // Without a graphics context nothing is painted, but the caller still gets the resolved kind.
  if (!ctx.vg) return k;
  // A box without a positive width and height falls back to the font size.
  const float s = std::min(box.w, box.h) > 0 ? std::min(box.w, box.h) : box.font_size;
  const float sw = std::max(1.0f, 0.07f * s);
  switch (k) {
    case ICON_MOUSE:
    case ICON_LCLICK:
    case ICON_RCLICK:
    case ICON_SCROLL: draw_mouse(ctx.vg, list, box, s, k, sw); break;
    case ICON_MOVE:
    case ICON_MOVE_VER:
    case ICON_MOVE_HOR: draw_arrows(ctx.vg, list, box, s, k, sw); break;
    case ICON_ROTATE_HORIZON: draw_rotate(ctx.vg, list, box, s, sw); break;
    // Key caps are sized by the box height rather than the smaller side, since their width follows
    // the text. Kinds not listed above end up here too.
    default: draw_key_cap(ctx, list, box, box.h > 0 ? box.h : s, k, text); break;
  }
  return k;
}

// ---- The painters of the browser and the rating ------------------------------------------

void draw_star_icon(vg::Context *v, vg::CommandListHandle cl, const IconSpec &spec, bool filled) {
  if (!v) return;
  const float R = std::min(spec.size.x, spec.size.y) * 0.5f, r = 0.45f * R;
  vg::clBeginPath(v, cl);
  for (int i = 0; i < 10; ++i) {
    // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The start
    // at -90 degrees puts the first point at the top.
    const float a = -float(M_PI) / 2 + float(i) * float(M_PI) / 5;
    const float rad = (i % 2) ? r : R;
    const float x = spec.centre.x + rad * std::cos(a), y = spec.centre.y + rad * std::sin(a);
    if (i == 0)
      vg::clMoveTo(v, cl, x, y);
    else
      vg::clLineTo(v, cl, x, y);
  }
  vg::clClosePath(v, cl);
  // A star is not convex, so it needs the concave fill. The same path is stroked afterwards, which
  // keeps the outline on top.
  if (filled) vg::clFillPath(v, cl, spec.b, vg::FillFlags::ConcaveNonZeroAA);
  vg::clStrokePath(v, cl, spec.a, filled ? 1.0f : 0.8f, vg::StrokeFlags::ButtMiterAA);
}

void draw_dots_icon(vg::Context *v, vg::CommandListHandle cl, const IconSpec &spec) {
  if (!v) return;
  // The radius does not scale with the size: at width 20 the dots sit 3 units off the centre, and
  // below a width of about 13.3 they overlap.
  const float dx = 0.15f * spec.size.x;
  vg::clBeginPath(v, cl);
  vg::clCircle(v, cl, spec.centre.x - dx, spec.centre.y, 2);
  vg::clCircle(v, cl, spec.centre.x + dx, spec.centre.y, 2);
  vg::clFillPath(v, cl, spec.a, vg::FillFlags::ConvexAA);
}

void draw_expander_icon(vg::Context *v, vg::CommandListHandle cl, const IconSpec &spec, float a) {
  if (!v) return;
  const float m = std::min(spec.size.x, spec.size.y);
  const float half_bar = 0.25f * m;
  const vec2 c = spec.centre;
  vg::clBeginPath(v, cl);
  vg::clCircle(v, cl, c.x, c.y, 0.4f * m);
  line(v, cl, c.x - half_bar, c.y, c.x + half_bar, c.y);
  vg::clStrokePath(v, cl, spec.a, 1.0f, vg::StrokeFlags::ButtMiterAA);
  a = std::clamp(a, 0.0f, 1.0f);
  // Fully open leaves just the minus sign, so the second bar is skipped.
  if (a >= 0.999f) return;
  // The upright bar turns flat while it fades: 90 degrees at 0, 45 degrees and half faded at 0.5,
  // and lying on the other bar as it vanishes at 1.
  const float angle = float(M_PI) / 2 * (1 - a);
  const float dx = std::cos(angle) * half_bar, dy = std::sin(angle) * half_bar;
  vg::clBeginPath(v, cl);
  line(v, cl, c.x - dx, c.y - dy, c.x + dx, c.y + dy);
  vg::clStrokePath(v, cl, fade(spec.a, 1 - a), 1.0f, vg::StrokeFlags::ButtMiterAA);
}

void draw_folder_icon(vg::Context *v, vg::CommandListHandle cl, const IconSpec &spec, float open) {
  if (!v) return;
  // Values above 1 are let through up to 1.4, so an animation may overshoot.
  open = std::clamp(open, 0.0f, 1.4f);
  const float w = spec.size.x, h = spec.size.y;
  const float bw = 0.9f * w, bh = 0.7f * h;
  // The shift of 0.06 x h balances the tab of 0.12 x h on top: the whole outline reaches from 0.41
  // x h above the centre to 0.41 x h below it.
  const float x0 = spec.centre.x - bw / 2, y0 = spec.centre.y - bh / 2 + 0.06f * h;
  const float tab_w = 0.35f * w, tab_h = 0.12f * h;
  // Back with its tab.
  vg::clBeginPath(v, cl);
  vg::clMoveTo(v, cl, x0, y0 - tab_h);
  vg::clLineTo(v, cl, x0 + tab_w, y0 - tab_h);
  vg::clLineTo(v, cl, x0 + tab_w + tab_h, y0);
  vg::clLineTo(v, cl, x0 + bw, y0);
  vg::clLineTo(v, cl, x0 + bw, y0 + bh);
  vg::clLineTo(v, cl, x0, y0 + bh);
  vg::clClosePath(v, cl);
  // The corner where the tab meets the body bends inward, so this shape takes the concave fill;
  // the flap below stays convex.
  vg::clFillPath(v, cl, spec.c, vg::FillFlags::ConcaveNonZeroAA);
  vg::clStrokePath(v, cl, mix_colors(spec.c, spec.a, 0.2f), 1.0f, vg::StrokeFlags::ButtMiterAA);
  // The front flap: its top edge slides right and down as the folder opens.
  const float ox = 0.18f * w * open, oy = 0.1f * h * open;
  // Even when closed, the flap starts 0.18 x bh below the back's top, so a strip of the back
  // shows. Its bottom corners do not move; the top edge alone is shifted by ox and oy.
  const float fy = y0 + 0.18f * bh;
  vg::clBeginPath(v, cl);
  vg::clMoveTo(v, cl, x0 + ox, fy + oy);
  vg::clLineTo(v, cl, x0 + bw + ox, fy + oy);
  vg::clLineTo(v, cl, x0 + bw, y0 + bh);
  vg::clLineTo(v, cl, x0, y0 + bh);
  vg::clClosePath(v, cl);
  vg::clFillPath(v, cl, spec.b, vg::FillFlags::ConvexAA);
  vg::clStrokePath(v, cl, mix_colors(spec.b, spec.a, 0.2f), 1.0f, vg::StrokeFlags::ButtMiterAA);
}

void draw_computer_icon(vg::Context *v, vg::CommandListHandle cl, const IconSpec &spec) {
  if (!v) return;
  const float w = spec.size.x, h = spec.size.y;
  const float sw = 0.9f * w, sh = 0.6f * h;
  const float x0 = spec.centre.x - sw / 2, y0 = spec.centre.y - h / 2 + 0.08f * h;
  vg::clBeginPath(v, cl);
  vg::clRoundedRect(v, cl, x0, y0, sw, sh, 1);
  vg::clFillPath(v, cl, spec.c, vg::FillFlags::ConvexAA);
  vg::clStrokePath(v, cl, spec.a, 1.0f, vg::StrokeFlags::ButtMiterAA);
  // The neck fills what is left between screen and foot. At h = 20 the screen spans 1.6 to 13.6
  // from the top and the foot lies at 18.4, so the neck is 4.8 long.
  const float neck_top = y0 + sh, foot_y = spec.centre.y + h / 2 - 0.08f * h;
  vg::clBeginPath(v, cl);
  vg::clRect(v, cl, spec.centre.x - 0.05f * w, neck_top, 0.1f * w, foot_y - neck_top);
  vg::clFillPath(v, cl, spec.a, vg::FillFlags::ConvexAA);
  vg::clBeginPath(v, cl);
  line(v, cl, spec.centre.x - 0.25f * w, foot_y, spec.centre.x + 0.25f * w, foot_y);
  vg::clStrokePath(v, cl, spec.a, 1.0f, vg::StrokeFlags::RoundRoundAA);
}

void draw_drive_icon(vg::Context *v, vg::CommandListHandle cl, const IconSpec &spec) {
  if (!v) return;
  const float w = 0.9f * spec.size.x, h = 0.55f * spec.size.y;
  const float x0 = spec.centre.x - w / 2, y0 = spec.centre.y - h / 2;
  vg::clBeginPath(v, cl);
  vg::clRoundedRect(v, cl, x0, y0, w, h, 1.5f);
  vg::clFillPath(v, cl, spec.b, vg::FillFlags::ConvexAA);
  vg::clStrokePath(v, cl, mix_colors(spec.b, spec.a, 0.5f), 1.0f, vg::StrokeFlags::ButtMiterAA);
  const float fy = y0 + h * 2 / 3;
  vg::clBeginPath(v, cl);
  // The panel covers the lower third and stays one unit inside the body, so the body's outline
  // remains visible. Only the bottom corners are rounded, since the top edge is a straight seam.
  vg::clRoundedRectVarying(v, cl, x0 + 1, fy, w - 2, y0 + h - 1 - fy, 0, 0, 1, 1);
  vg::clFillPath(v, cl, scale_rgb(spec.b, 0.8f), vg::FillFlags::ConvexAA);
  vg::clBeginPath(v, cl);
  line(v, cl, x0 + 1, fy, x0 + w - 1, fy);
  vg::clStrokePath(v, cl, mix_colors(spec.b, spec.a, 0.3f), 1.0f, vg::StrokeFlags::ButtMiterAA);
  vg::clBeginPath(v, cl);
  // Centred in the panel's height, with a smallest radius of 0.8 so that it does not vanish in
  // small icons.
  vg::clCircle(v, cl, x0 + w - 0.15f * w, (fy + y0 + h) / 2, std::max(0.8f, 0.05f * spec.size.x));
  vg::clFillPath(v, cl, spec.c, vg::FillFlags::ConvexAA);
}

}  // namespace vunt
