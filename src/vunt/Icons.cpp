#include "vunt/Icons.h"

#include <cmath>
#include <string>

#include "vunt/Component.h"
#include "vunt/DrawContext.h"

namespace vunt {

namespace {
enum Kind : uint8_t { KEY_DOWN = 1, KEY_UP = 2, NAMED = 3 };

// "key-down(" text ")" or "key-up(" text ")": the kind and the key's text.
uint8_t classify(std::string_view name, std::string_view *text) {
  for (auto [prefix, kind] : {std::pair{std::string_view("key-down("), KEY_DOWN}, {std::string_view("key-up("), KEY_UP}}) {
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix && name.back() == ')') {
      std::string_view t = name.substr(prefix.size(), name.size() - prefix.size() - 1);
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      if (text) *text = t;
      return kind;
    }
  }
  if (text) *text = name;
  return NAMED;
}
}  // namespace

float icon_width(std::string_view name, float size, uint8_t kind) {
  std::string_view text;
  const uint8_t k = kind == ICON_UNRESOLVED || kind == 0 ? classify(name, &text) : classify(name, &text);
  if (k == NAMED) return size;
  const int n = count_code_points(text);
  return std::ceil(size + 0.34f * size * float(n > 1 ? n - 1 : 0));
}

uint8_t draw_icon(DrawContext &ctx, vg::CommandListHandle list, const IconBox &box, std::string_view name, uint8_t kind) {
  std::string_view text;
  const uint8_t k = kind == ICON_UNRESOLVED || kind == 0 ? classify(name, &text) : (classify(name, &text), kind);
  if (!ctx.vg) return k;
  vg::TextConfig cfg;
  cfg.font = ctx.ui_font;
  cfg.color = box.color;
  cfg.align = vg::TextAlign::Center | vg::TextAlign::Middle;
  if (k == KEY_DOWN || k == KEY_UP) {
    const float x = box.cx - box.w * 0.5f, y = box.cy - box.h * 0.5f;
    const float r = std::max(2.0f, box.h * 0.2f);
    vg::clBeginPath(ctx.vg, list);
    vg::clRoundedRect(ctx.vg, list, x + 0.5f, y + 0.5f, box.w - 1, box.h - 1, r);
    if (k == KEY_DOWN) vg::clFillPath(ctx.vg, list, vg::color_set_alpha(box.color, 90), vg::FillFlags::ConvexAA);
    vg::clStrokePath(ctx.vg, list, box.color, 1.0f, vg::StrokeFlags::ButtMiterAA);
    cfg.size = box.h * 0.62f;
    vg::clText(ctx.vg, list, cfg, box.cx, box.cy + (k == KEY_DOWN ? 1.0f : 0.0f), text.data(), text.data() + text.size());
    return k;
  }
  // Names without a painter of their own show as their text.
  cfg.size = box.font_size > 0 ? box.font_size : box.h;
  vg::clText(ctx.vg, list, cfg, box.cx, box.cy, text.data(), text.data() + text.size());
  return k;
}

}  // namespace vunt
