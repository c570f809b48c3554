#include "pelmora/ui/components/BitsViz.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/color/Gamut.h"
#include "vunt/DrawContext.h"
#include "vunt/Layout.h"

namespace pelmora::ui::components {

namespace {

uint32_t mix(uint32_t a, uint32_t b, float ka) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const float v = ka * float((a >> (8 * c)) & 0xff) + (1 - ka) * float((b >> (8 * c)) & 0xff);
    out |= uint32_t(std::clamp(v, 0.0f, 255.0f)) << (8 * c);
  }
  return out;
}

uint32_t oklch(double lightness, double chroma, double hue) {
  const Eigen::Vector3d lab(lightness, chroma * std::cos(hue), chroma * std::sin(hue));
  Eigen::Vector3d rgb = color::sRGBToXYZMatrix().inverse() * color::OKLabToXYZ(lab);
  rgb = color::desaturateIntoGamut(rgb, Eigen::Vector3d(0.2, 0.7, 0.1));
  uint32_t packed = 0xff000000u;
  for (int c = 0; c < 3; ++c)
    packed |= uint32_t(std::sqrt(std::clamp(rgb[c], 0.0, 1.0)) * 255.0) << (8 * c);
  return packed;
}

}  // namespace

BitsViz::BitsViz(int count_, int rows_, int columns_) : count(count_), rows(rows_), columns(columns_) {
  name = "BitsViz";
}

void BitsViz::layout(vunt::LayoutContext &, int pass) {
  if (pass == vunt::LPASS_FIT_WIDTH) size = min_size = {float(columns) * 10, float(rows) * 10};
}

BitsViz::Square BitsViz::square(int bit, bool dark) const {
  const float cw = std::trunc(size.x / float(columns)), ch = std::trunc(size.y / float(rows));
  const float b = std::trunc(std::min(cw, ch) * 0.35f);
  const bool chosen = (mask >> bit) & 1;
  float inset = b;
  if (chosen) {
    inset = std::trunc(b * 0.25f);
    if (inset < 2) inset = 1;
  }
  const int column = bit / rows, row = bit % rows;
  Square s{float(column) * cw + inset, float(row) * ch + inset, cw - 2 * inset, ch - 2 * inset, 0};
  if (colors) {
    s.color = chosen ? colors[bit] : mix(colors[bit], dark ? 0xff333333u : 0xff4c4c4cu, 0.1f);
  } else {
    const double hue = double(column) * 2.39996 + double(row) * 0.2;
    s.color = chosen ? oklch(dark ? 0.8 : 0.7, 0.3, hue) : oklch(dark ? 0.15 : 0.3, dark ? 0.25 : 0.03, hue);
  }
  return s;
}

void BitsViz::draw(vunt::DrawContext &ctx) {
  vg::Context *v = ctx.vg;
  if (!v) return;
  const bool dark = !ctx.theme || ctx.theme->is_dark();
  const vg::CommandListHandle cl = ctx.lists[1];
  for (int i = 0; i < count; ++i) {
    const Square s = square(i, dark);
    vg::clBeginPath(v, cl);
    vg::clRect(v, cl, pos.x + s.x, pos.y + s.y, s.w, s.h);
    vg::clFillPath(v, cl, s.color, vg::FillFlags::ConvexAA);
  }
}

}  // namespace pelmora::ui::components
