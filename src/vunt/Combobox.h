// vunt::Combobox: a drop-down choice. The closed box shows the selected entry; a left click
// opens a popup that lists every entry in a grid. One entry object is shown in both places:
// entries live in shared holders (vunt::stashable_uptr) and are lent, for one layout, draw
// or print call, to light mirror containers (vunt::ComboboxItemMirror).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vunt/Container.h"

namespace vunt {

class Popup;

// One entry: any subtree (by default a label).
class ComboboxItem : public Container {
 public:
  explicit ComboboxItem(uint64_t user_id);
  void draw(DrawContext &ctx) override;

  std::function<void()> on_select;  // set by the popup that lists the entry
  int32_t id = 0;
  uint64_t user_id = 0;

 private:
  bool on_event(const Event &e);
};

// The shared holder of one entry: `item` always points at it; `owner` holds it except while
// it is lent to a mirror.
template <typename T>
struct stashable_uptr {
  explicit stashable_uptr(std::unique_ptr<T> p) : item(p.get()), owner(std::move(p)) {}
  T *item;
  std::unique_ptr<T> owner;
};

// Shows a held entry as its only child, lending it for each print, layout and draw.
class ComboboxItemMirror : public Container {
 public:
  ComboboxItemMirror();
  ~ComboboxItemMirror() override;

  void print(int indent) const override;
  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;
  // Straight to the entry (no lending); false without one.
  bool handle_event(Event event) override;

  // std::runtime_error "shared item not owned" when the entry is lent already.
  void take_item();
  void return_item();

  std::shared_ptr<stashable_uptr<ComboboxItem>> item;
};

class Combobox : public Container {
 public:
  Combobox();
  ~Combobox() override;

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;
  bool handle_event(Event event) override;

  // A label entry: "icon text", or whichever of the two is not empty. Returns its id.
  int32_t add_item(const std::string &text, const std::string &icon = {}, uint64_t user_id = 0);
  int32_t add_item_component(std::unique_ptr<ComboboxItem> item);
  // The selection follows its entry when an earlier one goes; false when the id is unknown.
  bool remove_item(int32_t id);
  void clear();
  // -1 clears the selection; unknown ids throw std::invalid_argument "id not found.".
  void set_selected_id(int32_t id);
  // std::invalid_argument "user id not found." when no entry has it.
  void set_selected_user_id(uint64_t user_id);
  ComboboxItem &item_by_id(int32_t id);            // std::invalid_argument "id not found"
  ComboboxItem &item_by_user_id(uint64_t user_id);  // std::invalid_argument "user id not found"
  int32_t selected_id() const;          // -1 when nothing is selected
  uint64_t selected_user_id() const;    // 0 when nothing is selected
  bool empty() const { return entries.empty(); }
  // Closes the open popup, if any.
  void close_popup();

  std::function<void(int32_t id)> on_change;
  int32_t selected = -1;
  std::vector<std::shared_ptr<stashable_uptr<ComboboxItem>>> entries;
  int32_t columns = 1;
  Popup *popup = nullptr;
  // 0 never opened, 1 opened and not drawn since it closed, 2 closed and drawn since.
  int32_t popup_state = 0;
  int32_t next_id = 0;
  ComboboxItemMirror *mirror;

 private:
  int index_of(int32_t id) const;
  void point_mirror();
  bool m_release_closes = false;  // the coming release belongs to the press that closed the popup
};

// The popup that lists the box's entries (not yet added to the Gui); it does not dim the window.
std::unique_ptr<Popup> make_combobox_popup(Combobox &box);

}  // namespace vunt
