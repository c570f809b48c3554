// vunt::PieMenu: a round menu of sectors around a dead (or item-holding) centre, shown in a
// popup at the mouse. Choosing an item runs its action (or flips a toggle); the menu never
// closes itself: actions close their popup when they want to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vunt/Container.h"
#include "vunt/TextLayout.h"

namespace vunt {

class Popup;

class PieMenu : public Container {
 public:
  struct Item {
    std::string label;  // may hold "\n"
    std::string icon;   // a glyph of the icon font
    std::function<void()> action;
    bool toggle = false;
    bool selected = false;
    uint64_t value = 0;
    bool accent = false;  // an emphasised action, drawn in the accent colour
  };

  // One item's component: hit over its sector (or centre cell), it takes the clicks.
  class Slot : public Component {
   public:
    Slot(PieMenu *menu, int index);
    bool hit_test(vec2 p) const override;
    void layout(LayoutContext &ctx, int pass) override;
    void draw(DrawContext &ctx) override;
    PieMenu *menu;
    int index;
    TextLayout label;

   private:
    bool on_event(const Event &e);
  };

  // `items` empty ring slots.
  PieMenu(int items, float inner_radius, float outer_radius);

  // std::out_of_range "index" beyond the slots.
  void set_item(int index, Item item);
  void set_item(int index, std::string label, std::string icon, std::function<void()> action);
  // Appends a slot (beyond the ring: in the centre); returns its index.
  int add_item(Item item);
  Item &item(int i) { return items.at(size_t(i)); }
  int item_count() const { return int(items.size()); }
  Component *item_component(int i) const { return i >= 0 && size_t(i) < slots.size() ? slots[size_t(i)] : nullptr; }

  bool hit_test(vec2 p) const override;
  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;

  // Which slot a point (in the menu's own coordinates) falls on, or -1.
  int slot_at(vec2 local) const;
  // The angles (radians, 0 along +x, clockwise on screen) a ring slot covers.
  void sector(int index, float *from, float *to) const;
  vec2 centre() const { return {outer_radius, outer_radius}; }
  int centre_count() const { return item_count() > ring_count ? item_count() - ring_count : 0; }
  // Centre cell i (of the items beyond the ring), in the menu's own coordinates.
  void centre_cell(int i, vec2 *min, vec2 *max) const;

  float inner_radius, outer_radius;
  int ring_count;
  std::vector<Item> items;
  std::vector<Slot *> slots;
  int hovered_slot = -1;
};

// A popup that hosts a pie menu the way its callers open it: no frame, no dimming, hit only
// through the menu, centred at the mouse (place it before adding).
std::unique_ptr<Popup> make_pie_menu_popup(std::unique_ptr<PieMenu> menu);

}  // namespace vunt
