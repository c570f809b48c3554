/*
 * Sizes an image component from its ImageSpec and paints the picture or one of two placeholders.
 * set_image_handle builds a ready spec and passes it through set_image, which decides whether a
 * relayout is due. Layout uses the spec's width in the first pass and derives the height once the
 * final width is known; draw then fits the picture into that area.
 */
#include "vunt/Image.h"

#include <algorithm>
#include <cmath>

#include "vunt/DrawContext.h"
#include "vunt/Layout.h"

namespace vunt {

Image::Image() { name = "Image"; }

void Image::set_image(ImageSpec s, bool redraw) {
  // Compared before the move below overwrites the old size.
  const bool resized = s.width != spec.width || s.height != spec.height;
  spec = std::move(s);
  if (resized) request_update(true, true);
  if (redraw) request_update(true, false);
}

void Image::set_image_handle(uint16_t handle, int32_t width, int32_t height, bool redraw) {
  // Starts from the current spec, so the name is kept.
  ImageSpec s = spec;
  s.kind = ImageSpec::READY;
  s.handle = handle;
  s.width = width;
  s.height = height;
  set_image(std::move(s), redraw);
}

void Image::layout(LayoutContext &, int pass) {
  if (pass == LPASS_FIT_WIDTH) {
    if (spec.kind != ImageSpec::READY) {
      size.y = 10;
      if (keep_aspect) aspect = 0;
    }
    size.x = float(spec.width);
    if (shrinkable)
      min_size = {0, 0};
    else
      min_size.x = float(spec.width);
  } else if (pass == LPASS_WRAP_TEXT && keep_aspect) {
    // An image without a size keeps the placeholders' height.
    size.y = min_size.y = spec.width > 0 ? float(spec.height) * size.x / float(spec.width) : 10.0f;
  }
}

void Image::draw(DrawContext &ctx) {
  // With a provider set, the spec is fetched anew on each draw and replaces what set_image stored.
  // No relayout is requested here, even if the size differs.
  if (spec_provider) spec = spec_provider();
  vg::Context *v = ctx.vg;
  if (!v) return;
  const vg::CommandListHandle cl = ctx.lists[1];
  // The placeholders are measured in steps of 5% of the smaller side.
  const float m = 0.05f * std::min(size.x, size.y);
  const vec2 c{pos.x + size.x / 2, pos.y + size.y / 2};
  if (spec.kind == ImageSpec::MISSING) {
    vg::clBeginPath(v, cl);
    vg::clRoundedRect(v, cl, c.x - 3 * m, c.y - 2 * m, 6 * m, 4 * m, 2);
    vg::clMoveTo(v, cl, c.x - 1.5f * m, c.y + 2.8f * m);
    vg::clLineTo(v, cl, c.x + 1.5f * m, c.y - 2.8f * m);
    vg::clStrokePath(v, cl, 0x19000000u, 3, vg::StrokeFlags::ButtMiterAA);
    if (!spec.name.empty()) {
      vg::TextConfig cfg;
      cfg.font = ctx.ui_font;
      cfg.size = 13;
      cfg.color = 0xFF0000FFu;
      cfg.align = vg::TextAlign::Center | vg::TextAlign::Middle;
      vg::clText(v, ctx.lists[3], cfg, c.x, c.y, spec.name.data(), spec.name.data() + spec.name.size());
    }
    return;
  }
  if (spec.kind == ImageSpec::LOADING) {
    vg::clBeginPath(v, cl);
    vg::clMoveTo(v, cl, c.x - 2 * m, c.y - 3 * m);
    vg::clLineTo(v, cl, c.x + 2 * m, c.y - 3 * m);
    vg::clLineTo(v, cl, c.x + 3, c.y);
    vg::clLineTo(v, cl, c.x + 2 * m, c.y + 3 * m);
    vg::clLineTo(v, cl, c.x - 2 * m, c.y + 3 * m);
    vg::clLineTo(v, cl, c.x - 3, c.y);
    vg::clClosePath(v, cl);
    vg::clStrokePath(v, cl, 0xFF000000u, 3, vg::StrokeFlags::ButtMiterAA);
    return;
  }
  vec2 p = pos, s = size;
  if (keep_aspect && spec.width > 0 && spec.height > 0) {
    // The smaller ratio lets the whole picture fit. A 200 x 100 image in a 100 x 100 area gets k =
    // 0.5, so it is 100 x 50 and starts 25 lower.
    const float k = std::min(size.x / float(spec.width), size.y / float(spec.height));
    s = {float(spec.width) * k, float(spec.height) * k};
    p = {pos.x + (size.x - s.x) / 2, pos.y + (size.y - s.y) / 2};
  }
  // The pattern and the path use the same rectangle, so the picture spans the shape exactly once.
  vg::ImagePatternHandle pattern = vg::clCreateImagePattern(v, cl, p.x, p.y, s.x, s.y, 0, vg::ImageHandle{spec.handle});
  vg::clBeginPath(v, cl);
  vg::clRoundedRect(v, cl, p.x, p.y, s.x, s.y, corner_radius);
  vg::clFillPath(v, cl, pattern, 0xFFFFFFFFu, vg::FillFlags::ConvexAA);
  const int quality = ctx.settings ? int(ctx.settings->quality) : 2;
  if (outline && ctx.theme && ctx.theme->outline_width > 0.1f && quality >= 1) {
    vg::clBeginPath(v, cl);
    // A light line just inside the edge and, at quality 2, a dark one just outside. The radii
    // change by the same half unit, so the corners stay parallel.
    vg::clRoundedRect(v, cl, p.x + 0.5f, p.y + 0.5f, s.x - 1, s.y - 1, std::max(0.0f, corner_radius - 0.5f));
    vg::clStrokePath(v, cl, 0x19FFFFFFu, 1, vg::StrokeFlags::ButtMiterAA);
    if (quality >= 2) {
      vg::clBeginPath(v, cl);
      vg::clRoundedRect(v, cl, p.x - 0.5f, p.y - 0.5f, s.x + 1, s.y + 1, corner_radius + 0.5f);
      vg::clStrokePath(v, cl, 0x19000000u, 1, vg::StrokeFlags::ButtMiterAA);
    }
  }
}

}  // namespace vunt
