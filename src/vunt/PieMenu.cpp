/*
 * Lays out, hit-tests and draws a round menu and runs the chosen item. items and slots are
 * parallel lists: the constructor and add_item grow both together, indexes below ring_count are
 * sectors, and higher ones are cells stacked in the centre. slot_at decides which index a point
 * belongs to, and the hit tests of the menu and of its slots both rest on it. A release on a slot
 * then flips its toggle or runs its action.
 */
#include "vunt/PieMenu.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"
#include "vunt/Popup.h"

namespace vunt {

namespace {
constexpr float kPi = 3.14159265358979f;
}

// ---- Slot ---------------------------------------------------------------------------------

PieMenu::Slot::Slot(PieMenu *m, int i) : menu(m), index(i) {
  name = "PieMenuSlot";
  flags = FOCUSABLE | VISIBLE;
  add_listener([this](Event e) { return on_event(e); });
}

// The hit area is the whole sector or cell; pos and size frame just the icon and text. p is in the
// menu's coordinates.
bool PieMenu::Slot::hit_test(vec2 p) const { return menu->slot_at(p) == index; }

void PieMenu::Slot::layout(LayoutContext &ctx, int pass) {
  const Item &item = menu->items[size_t(index)];
  const float icon_size = ctx.theme ? ctx.theme->text_size(3) : 19;
  if (pass == LPASS_FIT_WIDTH) {
    const float s = ctx.theme ? ctx.theme->text_size(1) : 13;
    // The text is laid out again only when its string, size or font differs from last time.
    if (label.text != item.label || label.font_size != s || !(label.font == ctx.ui_font)) {
      label.text = item.label;
      label.font = ctx.ui_font;
      label.font_size = s;
      label.align = 5;
      label.layout(ctx);
    }
    // Both dimensions are settled in the width pass. The icon counts as a square of icon_size,
    // stacked above the label.
    size = {std::max(label.natural_width, item.icon.empty() ? 0.0f : icon_size),
            label.natural_height + (item.icon.empty() ? 0.0f : icon_size)};
  } else if (pass == LPASS_POS) {
    label.width = label.natural_width;
    label.height = label.natural_height;
    label.measure(ctx, LPASS_WRAP_TEXT);
    label.measure(ctx, LPASS_POS);
    if (index < menu->ring_count) {
      float a0, a1;
      menu->sector(index, &a0, &a1);
      // The content is centred halfway between the radii on the sector's middle angle. With radii
      // 40 and 120 and four slots, slot 1 has mid 0 and rho 80, so its centre is (200, 120).
      const float mid = (a0 + a1) / 2, rho = (menu->inner_radius + menu->outer_radius) / 2;
      const vec2 c = menu->centre() + vec2{rho * std::cos(mid), rho * std::sin(mid)};
      pos = {std::round(c.x - size.x / 2), std::round(c.y - size.y / 2)};
    } else {
      vec2 lo, hi;
      menu->centre_cell(index - menu->ring_count, &lo, &hi);
      pos = {std::round((lo.x + hi.x - size.x) / 2), std::round((lo.y + hi.y - size.y) / 2)};
    }
  }
}

void PieMenu::Slot::draw(DrawContext &ctx) {
  if (!ctx.vg) return;
  const Item &item = menu->items[size_t(index)];
  const Color text = !ctx.theme ? 0xFFFFFFFFu : item.accent ? ctx.theme->on_accent_text_color : ctx.theme->text_color;
  float y = pos.y;
  if (!item.icon.empty()) {
    vg::TextConfig cfg;
    cfg.font = ctx.ui_font;
    cfg.size = ctx.theme ? ctx.theme->text_size(3) : 19;
    cfg.color = text;
    cfg.align = vg::TextAlign::Center | vg::TextAlign::Top;
    vg::clText(ctx.vg, ctx.lists[3], cfg, pos.x + size.x / 2, y, item.icon.data(), item.icon.data() + item.icon.size());
    // Moves down by the same icon height that layout() added to the size.
    y += cfg.size;
  }
  TextLayout::Colors colors;
  colors.set = true;
  colors.text = text;
  colors.accent = ctx.theme ? ctx.theme->accent_color : text;
  label.draw(ctx, pos.x + (size.x - label.width) / 2, y, &colors);
}

bool PieMenu::Slot::on_event(const Event &e) {
  // Events without an SDL event carry enter and leave.
  if (!e.sdl) {
    Gui *g = get_gui();
    if (e.enter) {
      if (g) set_cursor(&g->cursors[CURSOR_POINTER]);
      menu->hovered_slot = index;
      request_update(true, false);
    }
    if (e.leave) {
      release_cursor();
      // If the next slot's enter came before this leave, hovered_slot already holds the other
      // index and must survive.
      if (menu->hovered_slot == index) menu->hovered_slot = -1;
      request_update(true, false);
    }
    return false;
  }
  if (e.sdl->type != SDL_EVENT_MOUSE_BUTTON_UP) return false;
  const Uint8 b = e.sdl->button.button;
  // The menu opens on a right press at its centre: a right release on a ring slot chooses it.
  if (!(b == SDL_BUTTON_LEFT || (b == SDL_BUTTON_RIGHT && index < menu->ring_count))) return false;
  Item &item = menu->items[size_t(index)];
  // A toggle flips and stops here; its action is not run.
  if (item.toggle) {
    item.selected = !item.selected;
    request_update(true, false);
    return true;
  }
  // The local copy keeps the callable alive during the call, and no member is touched afterwards.
  std::function<void()> action = item.action;  // the action may close the popup and this menu
  if (action) action();
  return true;
}

// ---- PieMenu ------------------------------------------------------------------------------

PieMenu::PieMenu(int n, float r_in, float r_out) : inner_radius(r_in), outer_radius(r_out), ring_count(std::max(0, n)) {
  name = "PieMenu";
  for (int i = 0; i < ring_count; ++i) {
    // The item goes in before its slot, so the slot's index is valid from the start. A negative n
    // gives an empty ring.
    items.emplace_back();
    slots.push_back(static_cast<Slot *>(add(std::make_unique<Slot>(this, i))));
  }
}

void PieMenu::set_item(int index, Item item) {
  if (index < 0 || size_t(index) >= items.size()) throw std::out_of_range("index");
  items[size_t(index)] = std::move(item);
  request_update(true, true);
}

void PieMenu::set_item(int index, std::string label, std::string icon, std::function<void()> action) {
  // Starts from a fresh Item, so toggle, selected, value and accent fall back to their defaults.
  Item item;
  item.label = std::move(label);
  item.icon = std::move(icon);
  item.action = std::move(action);
  set_item(index, std::move(item));
}

// ring_count stays as it is, so the new item lands in the centre and the cells there become
// flatter to make room. With a ring of 6, the first call returns 6, which is centre cell 0.
int PieMenu::add_item(Item item) {
  items.push_back(std::move(item));
  const int index = int(items.size()) - 1;
  slots.push_back(static_cast<Slot *>(add(std::make_unique<Slot>(this, index))));
  request_update(true, true);
  return index;
}

// Slot 0 is centred on -pi/2, the top of the screen. With four slots, slot 1 covers -pi/4 to pi/4,
// on the right. Angles are not wrapped: slot 3 ends at 5pi/4.
void PieMenu::sector(int i, float *from, float *to) const {
  const float w = 2 * kPi / float(std::max(1, ring_count));
  const float mid = -kPi / 2 + float(i) * w;
  *from = mid - w / 2;
  *to = mid + w / 2;
}

void PieMenu::centre_cell(int i, vec2 *min, vec2 *max) const {
  const int n = std::max(1, centre_count());
  // A square of side 1.4 r just fits in the inner circle, its half diagonal being about 0.99 r.
  // For r = 40, w and total are 56, and two cells are 28 high each; below r of about 13 the 2r - 8
  // limit is the smaller one.
  const float w = 1.4f * inner_radius, total = std::min(1.4f * inner_radius, 2 * inner_radius - 8);
  const float h = total / float(n);
  const vec2 c = centre();
  *min = {c.x - w / 2, c.y - total / 2 + float(i) * h};
  *max = {c.x + w / 2, min->y + h};
}

int PieMenu::slot_at(vec2 p) const {
  const vec2 d = p - centre();
  const float rho = std::sqrt(d.x * d.x + d.y * d.y);
  if (rho > outer_radius) return -1;
  if (rho < inner_radius) {
    for (int i = 0; i < centre_count(); ++i) {
      vec2 lo, hi;
      centre_cell(i, &lo, &hi);
      // Edges are inclusive, so on a shared edge the upper cell wins.
      if (lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y) return ring_count + i;
    }
    return -1;
  }
  if (ring_count == 0) return -1;
  const float w = 2 * kPi / float(ring_count);
  // Rounding picks the sector with the nearest middle angle. With four slots, a point straight
  // left gives 3, while one slightly above it gives about -1, which the next line turns into 3 as
  // well.
  int k = int(std::lround((std::atan2(d.y, d.x) + kPi / 2) / w)) % ring_count;
  if (k < 0) k += ring_count;
  return k;
}

bool PieMenu::hit_test(vec2 p) const { return slot_at(p - pos) >= 0; }

void PieMenu::layout(LayoutContext &ctx, int pass) {
  if (pass == LPASS_FIT_WIDTH) {
    size = min_size = {2 * outer_radius, 2 * outer_radius};
    max_size = size;
  }
  if (pass == LPASS_FIT_HEIGHT) size.y = min_size.y = 2 * outer_radius;
  // The menu keeps its diameter whatever room the parent hands out, since the slots are placed
  // from the radii.
  if (pass == LPASS_GROW_SHRINK_WIDTH || pass == LPASS_GROW_SHRINK_HEIGHTS) size = {2 * outer_radius, 2 * outer_radius};
  for (Slot *s : slots) s->layout(ctx, pass);
}

void PieMenu::draw(DrawContext &ctx) {
  vg::Context *v = ctx.vg;
  for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(v, h, pos.x, pos.y);
  // The theme paints before the children, so icons and labels end up on top of the sectors.
  if (ctx.theme) ctx.theme->draw_pie_menu(ctx, *this);
  draw_children(ctx);
  for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(v, h, -pos.x, -pos.y);
}

std::unique_ptr<Popup> make_pie_menu_popup(std::unique_ptr<PieMenu> menu) {
  auto popup = std::make_unique<Popup>();
  popup->name = "PieMenuPopup";
  popup->backdrop = 0;
  popup->decoration = 0;
  popup->set_roundness(0);
  popup->padded = false;
  popup->popup_flags |= Popup::CHILDREN_HIT_ONLY | Popup::NO_DIM;  // a menu at the pointer, not modal
  popup->placement.pivot_x = popup->placement.pivot_y = 50;
  // Ownership moves into the popup; a caller that still needs the menu takes a raw pointer first.
  popup->add(std::move(menu));
  return popup;
}

}  // namespace vunt
