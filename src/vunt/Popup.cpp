/*
 * Sizes, places and hit-tests a container that floats over the root. Layout caps the size at the
 * root in the two grow/shrink passes, then in the position pass turns the percentages in
 * `placement` into a rounded position inside the root. place_at_mouse only fills in the target, so
 * the popup moves at the next position pass.
 */
#include "vunt/Popup.h"

#include <algorithm>
#include <cmath>

#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"

namespace vunt {

Popup::Popup(Component *anchor_) : anchor(anchor_) {
  name = "Popup";
  backdrop = BACKGROUND;
  decoration = BORDER | SHADOW;
  set_text_size_index(2);
  set_roundness(2);
  // Puts the popup's top left corner on the anchor's top right corner: pivot 0, 0 on target 100,
  // 0.
  if (anchor) placement = {0, 0, 100, 0, true};
}

Popup::~Popup() = default;  // on_close is not called here

bool Popup::hit_test(vec2 p) const {
  if (p.x < pos.x || p.y < pos.y || p.x > pos.x + size.x || p.y > pos.y + size.y) return false;
  if (!(popup_flags & CHILDREN_HIT_ONLY)) return true;
  // Children are tested in popup coordinates, so the gaps between them miss.
  const vec2 local = p - pos;
  for (const auto &c : children)
    if (c && c->hit_test(local)) return true;
  return false;
}

void Popup::layout(LayoutContext &ctx, int pass) {
  Gui *g = get_gui();
  const vec2 root = g && g->root ? g->root->size : vec2{100000, 100000};
  if (pass == LPASS_GROW_SHRINK_WIDTH) size.x = std::min(root.x, size.x);
  if (pass == LPASS_GROW_SHRINK_HEIGHTS) size.y = std::min(root.y, size.y);
  if (pass == LPASS_POS) {
    const float f = placement.pivot_x / 100.0f * size.x;
    float x, y;
    if (placement.anchored && anchor) {
      const vec2 a = anchor->get_absolute_position();
      x = placement.target_x / 100.0f * anchor->size.x + a.x - f;
      y = placement.target_y / 100.0f * anchor->size.y + a.y;
    } else {
      x = placement.target_x / 100.0f * root.x - f;
      y = placement.target_y / 100.0f * root.y;
    }
    y -= placement.pivot_y / 100.0f * size.y;
    pos = {std::round(x), std::round(y)};
    // The outer max wins, so a popup larger than the root starts at 0. With root 800 and size 300,
    // a position of 600 becomes 500.
    for (int d = 0; d < 2; ++d) pos[d] = std::max(0.0f, std::min(root[d] - size[d], pos[d]));
  }
  Container::layout(ctx, pass);
}

void Popup::close() {
  if (Gui *g = get_gui()) g->close_popup(this);
}

void Popup::close_then(const std::function<void()> &then) {
  close();
  then();
}

void place_at_mouse(Popup::Placement &placement, Gui &gui) {
  const vec2 root = gui.root ? gui.root->size : vec2{1, 1};
  // A mouse outside the window (while captured) stays within what a percentage can hold.
  auto percent = [](float m, float extent) {
    // Mouse 300 in a root 800 wide gives 37.5, stored as 37; an empty extent gives 0 instead of a
    // division by zero.
    const float v = extent > 0 ? m / extent * 100.0f : 0.0f;
    return int8_t(std::clamp(v, -128.0f, 127.0f));  // toward zero, within a percentage's room
  };
  placement.target_x = percent(gui.mouse.x, root.x);
  placement.target_y = percent(gui.mouse.y, root.y);
}

}  // namespace vunt
