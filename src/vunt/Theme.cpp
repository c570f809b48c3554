/*
 * Turns the theme's colours and metrics into vg calls for shadows, panels and borders, and keeps
 * the scheme state they depend on. A panel goes to command list 0 with its shadow beneath it, its
 * colour scaled by the depth of the current layer; the border goes to list 2. Without a vg context
 * the drawing methods return early.
 */
#include "vunt/Theme.h"

#include <algorithm>
#include <cmath>

#include "vunt/Component.h"
#include "vunt/DrawContext.h"

namespace vunt {

bool scheme_is_dark(Colorscheme scheme, SDL_SystemTheme system) {
  if (scheme == Colorscheme::LIGHT) return false;
  if (scheme == Colorscheme::SYSTEM) return system != SDL_SYSTEM_THEME_LIGHT;
  return true;
}

Color Theme::adjust_color(Color color, int depth) const {
  const float c = std::clamp(std::isfinite(contrast) ? contrast : 0.0f, -0.9f, 0.9f);
  // The clamps keep the base between 0.1 and 1.9, so the power stays finite even if `contrast` was
  // assigned directly. With contrast 0.05 and depth 2 the factor is 0.95^-2, about 1.108, and a
  // channel of 38 becomes 42.
  const float factor = std::pow(1.0f - c, -float(std::clamp(depth, -2, 4)));
  auto channel = [&](int shift) {
    const float v = float((color >> shift) & 0xFF) * factor;
    return uint32_t(std::clamp(v, 0.0f, 255.0f)) << shift;
  };
  return channel(0) | channel(8) | channel(16) | (color & 0xFF000000u);
}

namespace {
void panel_path(DrawContext &ctx, vg::CommandListHandle cl, const Component &c, float r, float inset) {
  const float w = c.size.x - 2 * inset, h = c.size.y - 2 * inset;
  auto corner = [&](int bit) { return (c.corners & (1 << bit)) ? r : 0.0f; };
  vg::clBeginPath(ctx.vg, cl);
  vg::clRoundedRectVarying(ctx.vg, cl, inset, inset, w, h, corner(0), corner(1), corner(2), corner(3));
}
}  // namespace

void Theme::draw_shadow(DrawContext &ctx, vg::CommandListHandle cl, vec2 pos, vec2 size, float r) {
  if (!ctx.vg) return;
  const float f = 4 * spacing_unit;
  vg::GradientHandle g = vg::clCreateBoxGradient(ctx.vg, cl, pos.x, pos.y + 2, size.x, size.y, r + f * 0.5f, f,
                                                 shadow_color, shadow_color & 0x00FFFFFFu);
  vg::clBeginPath(ctx.vg, cl);
  vg::clRect(ctx.vg, cl, pos.x - f, pos.y - f + 2, size.x + 2 * f, size.y + 2 * f);
  vg::clFillPath(ctx.vg, cl, g, vg::FillFlags::ConvexAA);
}

void Theme::draw_container(DrawContext &ctx, const Component &c) {
  if (!ctx.vg || !(c.backdrop & Component::BACKGROUND)) return;
  const float r = float(c.roundness()) * spacing_unit;
  const vg::CommandListHandle cl = ctx.lists[0];
  if (c.decoration & Component::SHADOW) draw_shadow(ctx, cl, {0, 0}, c.size, r);
  const Color base = (c.decoration & Component::ALT_BACKGROUND) ? alt_background : window_background;
  panel_path(ctx, cl, c, r, 0);
  vg::clFillPath(ctx.vg, cl, adjust_color(base, ctx.layer->depth), vg::FillFlags::ConvexAA);
}

void Theme::draw_border(DrawContext &ctx, const Component &c) {
  if (!ctx.vg) return;
  const float r = float(c.roundness()) * spacing_unit;
  // Half of a stroke falls on each side of its path, so an inset of half the width keeps the
  // border inside the component. The radius shrinks by the same amount to follow the panel's
  // corner.
  panel_path(ctx, ctx.lists[2], c, std::max(0.0f, r - border_width * 0.5f), border_width * 0.5f);
  vg::clStrokePath(ctx.vg, ctx.lists[2], border_color, border_width, vg::StrokeFlags::ButtMiterAA);
}

void Theme::set_colorscheme(Colorscheme s, float hue, float c) {
  scheme = s;
  // 1.25 wraps to 0.25 and -0.25 to 0.75.
  accent_hue = std::isfinite(hue) ? hue - std::floor(hue) : 0.0f;
  contrast = std::clamp(std::isfinite(c) ? c : 0.0f, -0.9f, 0.9f);
  dark = scheme_is_dark(s, SDL_GetSystemTheme());
}

}  // namespace vunt
