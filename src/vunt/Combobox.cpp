/*
 * Implements a drop-down list whose entries are shared by the closed box and its popup. The box
 * owns the entries, and mirrors in both places borrow an entry's component for the length of one
 * layout, draw or print call, then hand it back. A left release opens the popup built by
 * make_combobox_popup; choosing an entry runs its on_select, which changes the selection, closes
 * the popup and calls on_change. Because those handlers hold raw pointers to the box and the
 * popup's mirrors, they are cleared whenever the popup closes.
 */
#include "vunt/Combobox.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "vunt/DrawContext.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Gui.h"
#include "vunt/Label.h"
#include "vunt/Layout.h"
#include "vunt/Popup.h"
#include "vunt/Scroller.h"

namespace vunt {

// ---- ComboboxItem -------------------------------------------------------------------------

ComboboxItem::ComboboxItem(uint64_t user_id_) : user_id(user_id_) {
  name = "ComboboxPopupItem";
  add_listener([this](Event e) { return on_event(e); });
}

void ComboboxItem::draw(DrawContext &ctx) {
  if (ctx.theme) {
    for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(ctx.vg, h, pos.x, pos.y);
    ctx.theme->draw_combobox_item(ctx, *this);
    // Undone by the opposite shift so that Container::draw starts from the transform this method
    // was given.
    for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(ctx.vg, h, -pos.x, -pos.y);
  }
  Container::draw(ctx);
}

bool ComboboxItem::on_event(const Event &e) {
  if (!e.sdl) {
    Gui *g = get_gui();
    if (e.enter && g) set_cursor(&g->cursors[CURSOR_POINTER]);
    if (e.leave) release_cursor();
    if (e.enter || e.leave) request_update(true, false);
    return false;
  }
  const bool ret = e.sdl->type == SDL_EVENT_KEY_DOWN && e.sdl->key.scancode == SDL_SCANCODE_RETURN;
  if (ret || e.sdl->type == SDL_EVENT_MOUSE_BUTTON_UP) {
    if (on_select) {
      std::function<void()> select = on_select;  // closing the popup clears on_select
      select();
    }
    return true;
  }
  return false;
}

// ---- ComboboxItemMirror -------------------------------------------------------------------

ComboboxItemMirror::ComboboxItemMirror() {
  name = "Item Mirror";
  children.emplace_back();  // the one slot, empty between calls
}

ComboboxItemMirror::~ComboboxItemMirror() {
  // A lent entry goes home rather than dying with the mirror.
  if (item && !children.empty() && children[0]) return_item();
  item.reset();
}

void ComboboxItemMirror::take_item() {
  if (!item) return;
  // An empty owner means another mirror has the entry on loan. Two mirrors can show the same entry
  // as long as their loans do not overlap.
  if (!item->owner) throw std::runtime_error("shared item not owned");
  if (children.empty()) children.emplace_back();
  children[0] = std::move(item->owner);
  // While on loan the entry acts as an ordinary child of this mirror, so the Container code can
  // lay it out and draw it.
  children[0]->parent = this;
  children[0]->gui = get_gui();
}

void ComboboxItemMirror::return_item() {
  if (!item || children.empty() || !children[0]) return;
  Component *c = children[0].release();
  // The slot stores plain components, hence the cast back; take_item puts nothing but a
  // ComboboxItem there.
  item->owner.reset(static_cast<ComboboxItem *>(c));
  c->parent = nullptr;
}

void ComboboxItemMirror::print(int indent) const {
  // Printing is const but has to fill the slot for a moment; it is empty again on return.
  auto *self = const_cast<ComboboxItemMirror *>(this);
  self->take_item();
  Container::print(indent);
  self->return_item();
}

void ComboboxItemMirror::layout(LayoutContext &ctx, int pass) {
  take_item();
  Container::layout(ctx, pass);
  return_item();
}

void ComboboxItemMirror::draw(DrawContext &ctx) {
  take_item();
  Container::draw(ctx);
  return_item();
}

bool ComboboxItemMirror::handle_event(Event event) {
  // Events reach the entry directly, without a loan.
  if (!item || !item->item) return false;
  return item->item->handle_event(event);
}

// ---- Combobox -----------------------------------------------------------------------------

namespace {
GridLayoutSpec box_grid() {
  GridLayoutSpec s;
  s.paddings[0] = 4, s.paddings[1] = 32, s.paddings[2] = 4, s.paddings[3] = 4;
  s.gaps[0] = s.gaps[1] = 6;
  s.fill_width = s.fill_height = true;
  return s;
}
}  // namespace

Combobox::Combobox() {
  name = "Combobox";
  min_size_request.y = 22;
  layout_object = make_grid_layout(box_grid());
  mirror = static_cast<ComboboxItemMirror *>(add(std::make_unique<ComboboxItemMirror>()));
}

Combobox::~Combobox() {
  // Comes first, while the entries still exist, because close_popup walks them to clear handlers
  // that point to this box.
  close_popup();
  entries.clear();
  on_change = nullptr;
}

void Combobox::close_popup() {
  if (!popup) return;
  Popup *p = popup;
  // The member and on_close are reset before the Gui closes the popup, so its close handler does
  // not run for a close started here.
  popup = nullptr;
  p->on_close = nullptr;
  for (auto &e : entries) e->item->on_select = nullptr;
  if (Gui *g = p->get_gui()) g->close_popup(p);
}

int Combobox::index_of(int32_t id) const {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i]->item->id == id) return int(i);
  return -1;
}

int32_t Combobox::add_item(const std::string &text, const std::string &icon, uint64_t user_id) {
  auto item = std::make_unique<ComboboxItem>(user_id);
  std::string caption = icon.empty() ? text : text.empty() ? icon : icon + " " + text;
  Label *label = item->emplace<Label>(std::move(caption));
  label->wrap = true;
  return add_item_component(std::move(item));
}

int32_t Combobox::add_item_component(std::unique_ptr<ComboboxItem> item) {
  if (!item) return -1;
  // Ids come from a counter that clear does not reset, so they stay stable when entries are
  // removed, unlike the index kept in selected.
  item->id = next_id++;
  const int32_t id = item->id;
  entries.push_back(std::make_shared<stashable_uptr<ComboboxItem>>(std::move(item)));
  // The first entry added to an empty list becomes the selection, without a callback.
  if (entries.size() == 1) selected = 0;
  return id;
}

bool Combobox::remove_item(int32_t id) {
  const int i = index_of(id);
  if (i < 0) return false;
  if (selected == i)
    selected = -1;
  else if (selected > i)
    --selected;
  entries.erase(entries.begin() + i);
  return true;
}

void Combobox::clear() {
  entries.clear();
  selected = -1;
  // The mirror holds a share of the selected entry; resetting it here releases that share at once
  // instead of at the next layout.
  point_mirror();
}

void Combobox::set_selected_id(int32_t id) {
  if (id == -1) {
    selected = -1;
    return;
  }
  const int i = index_of(id);
  // The selection is unchanged when this throws; the popup's handler relies on the exception to
  // notice a removed entry.
  if (i < 0) throw std::invalid_argument("id not found.");
  selected = i;
}

void Combobox::set_selected_user_id(uint64_t user_id) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i]->item->user_id == user_id) {
      selected = int32_t(i);
      return;
    }
  throw std::invalid_argument("user id not found.");
}

ComboboxItem &Combobox::item_by_id(int32_t id) {
  const int i = index_of(id);
  if (i < 0) throw std::invalid_argument("id not found");
  return *entries[size_t(i)]->item;
}

ComboboxItem &Combobox::item_by_user_id(uint64_t user_id) {
  for (auto &e : entries)
    if (e->item->user_id == user_id) return *e->item;
  throw std::invalid_argument("user id not found");
}

int32_t Combobox::selected_id() const {
  return selected >= 0 && size_t(selected) < entries.size() ? entries[size_t(selected)]->item->id : -1;
}

uint64_t Combobox::selected_user_id() const {
  return selected >= 0 && size_t(selected) < entries.size() ? entries[size_t(selected)]->item->user_id : 0;
}

// Run before each layout and draw, so code that changes the selection has to update just the
// index. An index out of range leaves the mirror empty.
void Combobox::point_mirror() {
  if (selected >= 0 && size_t(selected) < entries.size())
    mirror->item = entries[size_t(selected)];
  else
    mirror->item.reset();
}

void Combobox::layout(LayoutContext &ctx, int pass) {
  point_mirror();
  Container::layout(ctx, pass);
}

void Combobox::draw(DrawContext &ctx) {
  if (ctx.theme) {
    for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(ctx.vg, h, pos.x, pos.y);
    ctx.theme->draw_combobox(ctx, *this);
    for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(ctx.vg, h, -pos.x, -pos.y);
  }
  point_mirror();
  Container::draw(ctx);
  // State 1 without a popup means it has closed since it was opened; moving to 2 lets a later
  // click open it again.
  if (popup_state != 0 && !popup) popup_state = 2;
}

bool Combobox::handle_event(Event event) {
  if (!event.sdl) return false;
  const Uint32 type = event.sdl->type;
  if ((type != SDL_EVENT_MOUSE_BUTTON_DOWN && type != SDL_EVENT_MOUSE_BUTTON_UP) ||
      event.sdl->button.button != SDL_BUTTON_LEFT)
    return false;
  // The press that closed the popup (the Gui closes it first) reaches the box too: its release
  // must not open it again, even when a frame is drawn between the two.
  if (type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
    // Latched here because a draw before the release would turn the state to 2 and hide that this
    // press closed the popup.
    if (popup_state == 1 && !popup) m_release_closes = true;
    return false;
  }
  Gui *g = get_gui();
  if (m_release_closes) {
    m_release_closes = false;
    request_update(true, false);
    return true;
  }
  if (!popup && popup_state != 1 && !entries.empty() && g) {
    std::unique_ptr<Popup> p = make_combobox_popup(*this);
    p->pos = get_absolute_position() + vec2{0, size.y};
    p->min_size_request = {size.x, 0};
    // Runs when the popup is closed by something other than close_popup, and clears the same
    // pointers.
    p->on_close = [this] {
      popup = nullptr;
      for (auto &e : entries) e->item->on_select = nullptr;
    };
    popup = g->add_popup(std::move(p));
    popup_state = 1;
  }
  request_update(true, false);
  return true;
}

// ---- The popup ----------------------------------------------------------------------------

std::unique_ptr<Popup> make_combobox_popup(Combobox &box) {
  auto popup = std::make_unique<Popup>(&box);
  popup->name = "ComboboxPopup";
  popup->placement = {0, 0, 0, 100, true};
  popup->popup_flags |= Popup::NO_DIM;  // a list to pick from, not a modal step
  popup->set_roundness(1);
  popup->padded = false;
  auto *scroller = popup->emplace<Scroller>();
  scroller->modes[0] = Scroller::FIXED;
  scroller->modes[1] = Scroller::OWN_SIZE;
  auto *list = scroller->emplace<Container>();
  GridLayoutSpec spec;
  spec.columns = std::max(1, box.columns);
  // Rounds up so a partly filled last row counts: 7 entries in 3 columns give (7 + 2) / 3 = 3
  // rows.
  spec.rows = int32_t((box.entries.size() + size_t(spec.columns) - 1) / size_t(spec.columns));
  spec.paddings[0] = 5, spec.paddings[1] = 32, spec.paddings[2] = 5, spec.paddings[3] = 5;
  spec.gaps[0] = spec.gaps[1] = 6;
  spec.fill_width = true;
  list->layout_object = make_grid_layout(spec);
  Combobox *b = &box;
  for (auto &entry : box.entries) {
    auto *mirror = list->emplace<ComboboxItemMirror>();
    mirror->item = entry;
    ComboboxItem *item = entry->item;
    item->on_select = [b, mirror, item] {
      // The entry outlives the popup and may next be shown in the box, so its hover flag is
      // cleared by hand rather than carried along.
      mirror->flags &= uint8_t(~Component::HOVERED);
      item->flags &= uint8_t(~Component::HOVERED);
      const int32_t id = item->id;
      bool found = true;
      try {
        b->set_selected_id(id);
      } catch (const std::invalid_argument &) {
        found = false;  // the entry left the list while the popup was open: only close
      }
      // Copied before the popup closes and called last, using the local id, so the callback may
      // rebuild or destroy the box. After close_popup neither the mirror nor the item is touched.
      std::function<void(int32_t)> callback = found ? b->on_change : nullptr;
      if (callback) b->request_update(true, true);
      b->close_popup();
      if (callback) callback(id);
    };
  }
  return popup;
}

}  // namespace vunt
