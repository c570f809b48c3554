/*
 * Arranges tiles in equal cells and tracks which are selected and which one has the focus. The
 * selection is a list of tile indices mirrored by flags on the tiles, and the focus is a position
 * within that list, so code that reorders or shortens the list must move the position too. The
 * width pass of the layout places the cells; drawing, scrolling and stepping then read those
 * places. Mouse presses pick one of the selection methods, which report their changes through
 * `on_event`.
 */
#include "pelmora/ui/components/Masonry.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "pelmora/logging.h"
#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"
#include "vunt/Scroller.h"

namespace pelmora::ui::components {

namespace {
// Stands in for the theme's base unit when a layout runs without a theme.
constexpr float k_default_gap = 6.0f;
}

Masonry::Masonry(TileType *type) : tile_type(type) {
  name = "Masonry";
  m_hint.align = 5;  // centred both ways
  m_hint.line_spacing = 0.2f;
}

// The tiles are destroyed through `tile_type`, so that object has to outlive the masonry.
Masonry::~Masonry() { clear_tiles(); }

uint64_t Masonry::now_ms() {
  vunt::Gui *g = get_gui();
  return g ? g->now_ms() : 0;
}

void Masonry::set_empty_hint(std::string text) {
  if (text == m_hint.text) return;
  m_hint.text = std::move(text);
  // The cached runs belong to the old text.
  m_hint.runs.clear();
  m_hint.natural_width = 0;
  // Makes the next positioning pass measure again even if the font size is unchanged.
  m_hint_measured = false;
  request_update(true, true);
}

void Masonry::add_tile(Tile *tile) {
  std::unique_ptr<vunt::Component> component = tile_type->create_component();
  tile->component = add(std::move(component));
  // The listener holds the bare tile pointer, so the component must go before its tile does;
  // clear_tiles keeps that order.
  tile->component->add_listener([this, tile](vunt::Event e) { return on_tile_input(tile, e); });
  // The index is the tile's place in `m_tiles`. Tiles are only appended or cleared together, so it
  // stays valid.
  tile->index = uint32_t(m_tiles.size());
  tile->flags = 0;
  m_tiles.push_back(tile);
  // Runs after the push, because focus_tile refuses an index that is not yet in `m_tiles`.
  if (m_tiles.size() == 1) focus_tile(0, false, 0);
  request_update(true, true);
}

// Destroys each component first and then its tile, and sends no event about the selection that is
// lost with them.
void Masonry::clear_tiles() {
  for (Tile *t : m_tiles) {
    if (t->component) {
      std::unique_ptr<vunt::Component> c = remove(t->component);
      c.reset();
      t->component = nullptr;
    }
    tile_type->destroy_tile(t);
  }
  m_tiles.clear();
  m_selection.clear();
  m_focus_position = -1;
  request_update(true, true);
}

// ---- Layout and drawing ------------------------------------------------------------------

void Masonry::layout(vunt::LayoutContext &ctx, int pass) {
  const float g = ctx.theme ? ctx.theme->base_unit : k_default_gap;
  // Asks for all tiles in a single row but accepts the width of one smallest tile, which leaves
  // the real column count to the next width pass.
  if (pass == vunt::LPASS_FIT_WIDTH) {
    min_size.x = tile_type->min_size;
    size.x = float(m_tiles.size()) * target_tile_size;
    return;
  }
  if (pass == vunt::LPASS_GROW_SHRINK_WIDTH && !m_tiles.empty()) {
    const float inner = size.x - 2 * g;
    m_columns = std::max(1, int(std::floor(inner / target_tile_size)));
    // Solves columns * w + (columns - 1) * g = inner. With a width of 1000, a gap of 6 and a
    // target of 200, inner is 988, which gives 4 columns and w = 242.5.
    const float w = (inner + g) / float(m_columns) - g;
    const float tw = std::max(1.0f, std::floor(w));
    const float th = std::max(1.0f, std::floor(w / tile_type->aspect_ratio));
    // Rounding the cells down leaves spare pixels, and half of them go to the left. In the same
    // example tw is 242, the spare is 2 and x0 is 7, so the cells span 7 to 993.
    const float x0 = std::floor((w - tw) * float(m_columns) * 0.5f) + g;
    const float y0 = g;
    m_tile_size = {tw, th};
    for (size_t i = 0; i < m_tiles.size(); ++i) {
      vunt::Component *c = m_tiles[i]->component;
      const size_t col = i % size_t(m_columns), row = i / size_t(m_columns);
      c->pos = {float(col) * (tw + g) + x0, float(row) * (th + g) + y0};
      // Size, limits and requests are all pinned to the cell, so the component's own pass starts
      // with no room to grow or shrink.
      c->size = c->min_size = c->max_size = c->size_request = c->min_size_request = c->max_size_request = {tw, th};
      c->layout(ctx, pass);
    }
    // Rounds the row count up: 9 tiles in 4 columns give 8 / 4 + 1 = 3 rows. Each row counts one
    // gap, and the first of these is the margin above the top row.
    size.y = min_size.y = (th + g) * float((m_tiles.size() - 1) / size_t(m_columns) + 1);
    return;
  }
  if (m_tiles.empty()) {
    if (pass == vunt::LPASS_POS && !m_hint.text.empty()) {
      m_hint.font = ctx.ui_font;
      const float font_size = ctx.theme ? ctx.theme->text_size(text_size_index()) : 16.0f;
      // Runs measured at another font size cannot be reused, so they are dropped before the text
      // is measured again.
      if (font_size != m_hint.font_size || !m_hint_measured) {
        m_hint.font_size = font_size;
        m_hint.runs.clear();
        m_hint.natural_width = 0;
      }
      // The hint goes through its width, wrap and position passes here in one go, since the wrap
      // needs the width that is set in between. The 30 taken off matches the 15 left on either
      // side when it is drawn.
      m_hint.measure(ctx, vunt::LPASS_FIT_WIDTH);
      m_hint.width = size.x - 30;
      m_hint.measure(ctx, vunt::LPASS_WRAP_TEXT);
      m_hint.height = size.y - 20;
      m_hint.measure(ctx, vunt::LPASS_POS);
      m_hint_measured = true;
    }
    return;
  }
  // The cells keep the size the width pass gave them, whatever a component's own pass does.
  for (Tile *t : m_tiles) {
    t->component->layout(ctx, pass);
    t->component->size = m_tile_size;
  }
}

// Both rectangles are in the masonry's coordinates. The comparisons are strict, so a tile that
// only touches the edge of the view does not count.
bool Masonry::tile_overlaps_view(const Tile *t) const {
  const vunt::Component *c = t->component;
  const vunt::vec2 r0 = c->pos, r1 = c->pos + c->size;
  return r1.x > viewport_min.x && r0.x < viewport_max.x && r1.y > viewport_min.y && r0.y < viewport_max.y;
}

// Skipping by rows works because the cells of a row share one top and one height, so the first
// cell speaks for the row. The result is a span, and tiles inside it may still need their own
// overlap test.
std::pair<int, int> Masonry::visible_tile_range() const {
  int first = int(m_tiles.size()), last = 0;
  bool any = false;
  // Rows are laid out top to bottom: stop once a whole row lies below the view.
  const size_t cols = size_t(std::max(1, m_columns));
  for (size_t i = 0; i < m_tiles.size(); ++i) {
    const vunt::Component *c = m_tiles[i]->component;
    if (i % cols == 0) {
      if (c->pos.y >= viewport_max.y) break;
      if (c->pos.y + c->size.y <= viewport_min.y) {
        // The loop's own increment adds the last step, which lands on the first tile of the next
        // row.
        i += cols - 1;
        continue;
      }
    }
    if (!tile_overlaps_view(m_tiles[i])) continue;
    first = std::min(first, int(i));
    last = std::max(last, int(i));
    any = true;
  }
  // This pair has first above last, so a loop from first to last runs zero times.
  if (!any) return {int(m_tiles.size()), 0};
  return {first, last};
}

void Masonry::draw_children(vunt::DrawContext &ctx) {
  vg::Context *v = ctx.vg;
  const float alpha = get_effective_opacity();
  if (m_tiles.empty()) {
    if (!m_hint.text.empty() && ctx.theme) {
      vunt::TextLayout::Colors colors;
      colors.set = true;
      colors.text = vg::color_set_alpha(ctx.theme->text_color, 0x64);
      colors.accent = colors.text;
      m_hint.draw(ctx, 15, 15, &colors);
    }
    return;
  }
  const auto [first, last] = visible_tile_range();
  for (int i = first; i <= last && i < int(m_tiles.size()); ++i) {
    Tile *t = m_tiles[size_t(i)];
    vunt::Component *c = t->component;
    if (!(c->flags & VISIBLE) || !tile_overlaps_view(t)) continue;
    const vunt::vec2 r0 = c->pos, r1 = c->pos + c->size;
    // The visible part is handed on in the tile's own coordinates: a tile at y = 248 in a view
    // that starts at y = 300 gets a `viewport_min.y` of 52.
    c->viewport_min = vunt::vec2{std::max(r0.x, viewport_min.x), std::max(r0.y, viewport_min.y)} - c->pos;
    c->viewport_max = vunt::vec2{std::min(r1.x, viewport_max.x), std::min(r1.y, viewport_max.y)} - c->pos;
    // Set on each list for each tile, since the tile may draw into several of them and the opacity
    // differs between components.
    for (vg::CommandListHandle h : ctx.lists) vg::clSetGlobalAlpha(v, h, c->opacity * alpha);
    tile_type->draw_tile(t, ctx);
    if (ctx.settings && ctx.settings->debug_draw >= 2) {
      vg::clBeginPath(v, ctx.lists[4]);
      vg::clRect(v, ctx.lists[4], c->pos.x, c->pos.y, c->size.x, c->size.y);
      vg::clStrokePath(v, ctx.lists[4], 0x3300ff00u, 1.0f, vg::StrokeFlags::ButtMiterAA);
    }
  }
  // The alpha stays on the lists after the loop, so it is put back for whatever is drawn next.
  for (vg::CommandListHandle h : ctx.lists) vg::clSetGlobalAlpha(v, h, 1.0f);
}

// ---- Focus and selection -----------------------------------------------------------------

void Masonry::send(MasonryEvent &&event) {
  if (on_event) on_event(event);
}

// Turns the position within the selection into a tile index. A position beyond the list counts as
// no focus, which covers moments when the list has been emptied but the position not yet reset.
int Masonry::focussed_tile_index() const {
  if (m_focus_position < 0 || m_focus_position >= int(m_selection.size())) return -1;
  const int idx = m_selection[size_t(m_focus_position)];
  return idx < int(m_tiles.size()) ? idx : -1;
}

Tile *Masonry::focussed_tile() const {
  const int i = focussed_tile_index();
  return i < 0 ? nullptr : m_tiles[size_t(i)];
}

// Does nothing unless the direct parent is a Scroller. The target comes from the cell's last
// layout.
void Masonry::scroll_to_tile(const Tile *t, float scroll_time) {
  auto *scroller = dynamic_cast<vunt::Scroller *>(parent);
  if (!scroller || !t) return;
  scroller->scroll_to_make_visible(vunt::Rectangle{t->component->pos, t->component->pos + t->component->size},
                                   scroll_time);
}

void Masonry::scroll_to_focussed_tile(float scroll_time) { scroll_to_tile(focussed_tile(), scroll_time); }

// Sorting moves entries, so the focus is remembered as a tile index and looked up again. With {9,
// 2, 5} and position 0 the focus is tile 9; afterwards the list is {2, 5, 9} and the position is
// 2.
void Masonry::sort_selection() {
  const int focussed = focussed_tile_index();
  std::sort(m_selection.begin(), m_selection.end());
  const auto it = std::lower_bound(m_selection.begin(), m_selection.end(), focussed);
  m_focus_position = focussed >= 0 && it != m_selection.end() && *it == focussed ? int(it - m_selection.begin()) : -1;
}

// Has two outcomes. A tile that is already selected just takes the focus, and the rest of the
// selection stays; any other index replaces the whole selection.
void Masonry::focus_tile(int index, bool notify, float scroll_time) {
  if (!selection_enabled || index >= int(m_tiles.size())) return;
  // The old focus is found through the selection, so its flag must be cleared before the list or
  // the position changes.
  if (Tile *f = focussed_tile()) f->flags &= uint8_t(~Tile::FOCUSSED);
  if (index >= 0) {
    const auto it = std::find(m_selection.begin(), m_selection.end(), index);
    if (it != m_selection.end()) {
      m_focus_position = int(it - m_selection.begin());
      m_tiles[size_t(index)]->flags |= Tile::FOCUSSED;
      scroll_to_tile(m_tiles[size_t(index)], scroll_time);
      request_update(true, false);
      if (notify) {
        MasonryEvent e;
        e.type = MasonryEvent::FOCUS;
        e.focussed = index;
        send(std::move(e));
      }
      return;
    }
  }
  MasonryEvent e;
  for (int s : m_selection)
    if (s >= 0 && s < int(m_tiles.size())) m_tiles[size_t(s)]->flags &= uint8_t(~Tile::SELECTED);
  // Moving from a vector leaves its contents unspecified, hence the explicit clear.
  e.deselected = std::move(m_selection);
  m_selection.clear();
  // With the list empty, this catches tiles that still carry the selected flag.
  check_consistency();
  if (index >= 0) {
    m_selection = {index};
    m_tiles[size_t(index)]->flags |= Tile::SELECTED | Tile::FOCUSSED;
    m_focus_position = 0;
    e.selected = {index};
    scroll_to_tile(m_tiles[size_t(index)], scroll_time);
  } else {
    m_focus_position = -1;
  }
  e.focussed = index;
  if (notify) {
    // Copied before the move below, as both events carry the same lists. Handlers get the
    // selection change first and the focus change second.
    MasonryEvent focus = e;
    e.type = MasonryEvent::SELECTION;
    send(std::move(e));
    focus.type = MasonryEvent::FOCUS;
    send(std::move(focus));
  }
  request_update(true, false);
}

// Deselecting the focussed tile leaves no focus, even if other tiles remain selected. Selecting a
// tile gives it the focus.
void Masonry::toggle_tile_selection(int index, bool notify) {
  if (!selection_enabled || index < 0 || index >= int(m_tiles.size())) return;
  Tile *t = m_tiles[size_t(index)];
  const auto it = std::find(m_selection.begin(), m_selection.end(), index);
  if (it != m_selection.end()) {
    const int p = int(it - m_selection.begin());
    t->flags &= uint8_t(~(Tile::FOCUSSED | Tile::SELECTED));
    m_selection.erase(it);
    bool moved = false;
    if (p == m_focus_position) {
      m_focus_position = -1;
      moved = true;
    } else if (p < m_focus_position) {
      // An entry before the focus has gone, so the position shifts to stay on the same tile:
      // removing 2 from {2, 5, 9} with the focus on 9 takes it from 2 to 1.
      --m_focus_position;
      moved = true;
    }
    if (notify && moved) {
      MasonryEvent e;
      e.type = MasonryEvent::FOCUS;
      e.deselected = {index};
      e.focussed = focussed_tile_index();
      send(std::move(e));
    }
  } else {
    if (Tile *f = focussed_tile()) f->flags &= uint8_t(~Tile::FOCUSSED);
    m_selection.push_back(index);
    m_focus_position = int(m_selection.size()) - 1;
    t->flags |= Tile::SELECTED | Tile::FOCUSSED;
    // The new index was appended at the end; this restores ascending order and moves the focus
    // position along with it.
    sort_selection();
    if (notify) {
      MasonryEvent e;
      e.type = MasonryEvent::SELECTION;
      e.selected = {index};
      e.focussed = index;
      MasonryEvent focus = e;
      send(std::move(e));
      focus.type = MasonryEvent::FOCUS;
      send(std::move(focus));
    }
  }
  request_update(true, false);
}

// Adds the tiles between the focus and `index` to the selection and keeps those selected
// elsewhere. From focus 3 to index 6, tiles 4, 5 and 6 are added and 6 takes the focus, so a
// further range starts there.
void Masonry::select_range_to(int index, bool notify) {
  const int focussed = focussed_tile_index();
  if (!selection_enabled || focussed < 0 || index < 0 || index >= int(m_tiles.size())) return;
  MasonryEvent e;
  e.type = MasonryEvent::SELECTION;
  for (int i = std::min(index, focussed); i <= std::max(index, focussed); ++i) {
    Tile *t = m_tiles[size_t(i)];
    if (t->flags & Tile::SELECTED) continue;
    t->flags |= Tile::SELECTED;
    m_selection.push_back(i);
    e.selected.push_back(i);
  }
  // The target must already be in `m_selection` at this point; otherwise focus_tile would replace
  // the selection with that single tile.
  focus_tile(index, false, 0);
  check_consistency();
  sort_selection();
  e.focussed = focussed_tile_index();
  if (notify) send(std::move(e));
  request_update(true, false);
}

void Masonry::select_all(bool notify) {
  // Entries are unique, so equal counts mean that every tile is selected. This also covers an
  // empty grid.
  if (m_selection.size() == m_tiles.size()) return;
  sort_selection();
  const int remembered = focussed_tile_index();
  MasonryEvent e;
  e.type = MasonryEvent::SELECTION;
  for (size_t i = 0; i < m_tiles.size(); ++i) {
    Tile *t = m_tiles[i];
    if (t->flags & Tile::SELECTED) continue;
    t->flags |= Tile::SELECTED;
    m_selection.push_back(int(i));
    e.selected.push_back(int(i));
  }
  // Ascending, as the selected-edit walk promises (album numbering, Reveal).
  sort_selection();
  // Without a focus everything stays selected, still without a focus.
  if (remembered >= 0) focus_tile(remembered, false, 0);
  e.focussed = remembered;
  if (notify) send(std::move(e));
  request_update(true, false);
}

// Reports only a selection change, because the focus stays on the same tile. Without a focus there
// is nothing to keep, so the selection is left alone.
void Masonry::select_only_focussed_tile(bool notify) {
  const int f = focussed_tile_index();
  if (m_selection.size() <= 1 || f < 0) return;
  MasonryEvent e;
  e.type = MasonryEvent::SELECTION;
  for (int s : m_selection) {
    if (s == f) continue;
    if (s >= 0 && s < int(m_tiles.size())) m_tiles[size_t(s)]->flags &= uint8_t(~(Tile::SELECTED | Tile::FOCUSSED));
    e.deselected.push_back(s);
  }
  m_selection = {f};
  m_focus_position = 0;
  m_tiles[size_t(f)]->flags |= Tile::SELECTED | Tile::FOCUSSED;
  e.focussed = f;
  if (notify) send(std::move(e));
  request_update(true, false);
}

// With two or more tiles selected, left and right cycle through the selection and wrap at its
// ends, while up and down change nothing. With one selected, the focus moves to the neighbouring
// cell and takes the selection along. No event is sent either way, so the caller works from the
// returned index.
int Masonry::step_focus(Direction dir) {
  const int current = focussed_tile_index();
  if (!selection_enabled || current < 0) return -1;
  if (m_selection.size() >= 2) {
    if (dir != RIGHT && dir != LEFT) return current;
    const int n = int(m_selection.size());
    m_tiles[size_t(current)]->flags &= uint8_t(~Tile::FOCUSSED);
    // Adding n before the remainder keeps a step left from position 0 out of the negatives: with n
    // = 3, (0 + 3 - 1) % 3 is 2.
    m_focus_position = dir == RIGHT ? (m_focus_position + 1) % n : (m_focus_position + n - 1) % n;
    Tile *t = m_tiles[size_t(m_selection[size_t(m_focus_position)])];
    t->flags |= Tile::FOCUSSED;
    scroll_to_tile(t, 0.25f);
    request_update(true, false);
    return int(t->index);
  }
  // Spatial: probe a point beside the tile, in the masonry's own coordinates.
  const vunt::Component *c = m_tiles[size_t(current)]->component;
  const float x = c->pos.x, y = c->pos.y, w = c->size.x, h = c->size.y;
  // The probe lands twice `navigation_step` beyond the tile's edge, 32 by default, so it has to
  // clear the gap and still fall inside the neighbour.
  const float cx = x + w / 2, cy = y + h / 2, d = 2 * navigation_step;
  const float W = size.x, H = size.y;
  vunt::vec2 probe{cx, cy};
  switch (dir) {
    case UP: probe = {cx, y - d}; break;
    case DOWN: probe = {cx, y + h + d}; break;
    case RIGHT:
      probe = {x + w + d, cy};
      // Past the right edge the probe moves to the start of the row below; the left case mirrors
      // this to the end of the row above.
      if (probe.x > W) probe = {d, y + h + d};
      break;
    case LEFT:
      probe = {x - d, cy};
      if (probe.x < 0) probe = {W - d, y - d};
      break;
  }
  // Above the first row or below the last, the probe returns to the tile's own centre and the
  // focus stays put.
  if (probe.y < 0 || probe.y > H) probe = {cx, cy};
  const size_t cols = size_t(std::max(1, m_columns));
  int hit = -1;
  for (size_t i = 0; i < m_tiles.size(); ++i) {
    const vunt::Component *t = m_tiles[i]->component;
    if (i % cols == 0 && probe.y > t->pos.y + t->size.y) {
      i += cols - 1;
      continue;
    }
    if (t->hit_test(probe)) {
      hit = int(i);
      break;
    }
  }
  if (hit >= 0 && hit != current) {
    focus_tile(hit, false, 0.25f);
    return hit;
  }
  // No neighbour was hit, as beside a short last row, so the current tile is just scrolled back
  // into view.
  focus_tile(current, false, 0);
  return current;
}

// Compares the list with the tiles' flags and, where they disagree, trusts the list. With 4 tiles
// and {2, 2, 7}, the repair leaves {2}: the duplicate is merged, 7 is dropped, and flagged tiles
// missing from the list lose their flag.
bool Masonry::check_consistency() {
  const int n = int(m_tiles.size());
  std::vector<int> count(size_t(n), 0);
  bool ok = true;
  auto report = [&](const std::string &message) {
    ok = false;
    if (!m_inconsistency_logged) log::pm().critical("{}", message);
  };
  for (int s : m_selection) {
    if (s < 0 || s >= n)
      report(fmt::format("Selection holds {}, which is no tile.", s));
    else
      ++count[size_t(s)];
  }
  for (int i = 0; i < n; ++i) {
    const bool flagged = m_tiles[size_t(i)]->flags & Tile::SELECTED;
    if (count[size_t(i)] > 1) report(fmt::format("Multiple occurance {}: count={}", i, count[size_t(i)]));
    if (flagged && count[size_t(i)] == 0) report(fmt::format("Selected {}, but not in selection.", i));
    if (!flagged && count[size_t(i)] > 0) report(fmt::format("In selection {}, but not selected.", i));
  }
  if (ok) return true;
  // Repaired rather than fatal: the listed tiles, once each and in order, are the selection.
  m_inconsistency_logged = true;
  // The focus is saved as a tile index, since positions change when the list is rebuilt. It is
  // lost if that tile is not in the repaired list.
  int focussed = -1;
  if (m_focus_position >= 0 && m_focus_position < int(m_selection.size())) focussed = m_selection[size_t(m_focus_position)];
  std::vector<int> repaired;
  for (int i = 0; i < n; ++i) {
    Tile *t = m_tiles[size_t(i)];
    t->flags &= uint8_t(~(Tile::SELECTED | Tile::FOCUSSED));
    if (count[size_t(i)] > 0) {
      t->flags |= Tile::SELECTED;
      repaired.push_back(i);
    }
  }
  m_selection = std::move(repaired);
  const auto it = std::lower_bound(m_selection.begin(), m_selection.end(), focussed);
  m_focus_position = focussed >= 0 && it != m_selection.end() && *it == focussed ? int(it - m_selection.begin()) : -1;
  if (Tile *f = focussed_tile()) f->flags |= Tile::FOCUSSED;
  request_update(true, true);
  return false;
}

// ---- Input ---------------------------------------------------------------------------------

bool Masonry::on_tile_input(Tile *t, const vunt::Event &event) {
  // An event without an SDL part is a hover change. Entering and leaving send the same type, so
  // the handler has to look at `event` to tell them apart.
  if (!event.sdl) {
    if (!event.enter && !event.leave) return false;
    if (!on_event) return false;
    MasonryEvent e;
    e.type = MasonryEvent::HOVER;
    e.hovered = int(t->index);
    e.event = &event;
    e.focussed = focussed_tile_index();
    send(std::move(e));
    return true;
  }
  const SDL_Event &sdl = *event.sdl;
  if (sdl.type != SDL_EVENT_MOUSE_BUTTON_DOWN) return false;
  vunt::Gui *g = get_gui();
  const Uint16 mods = g ? g->window_system().mod_state() : 0;
  const bool shift = mods & SDL_KMOD_SHIFT, ctrl = mods & SDL_KMOD_CTRL, alt = mods & SDL_KMOD_ALT,
             system = mods & SDL_KMOD_GUI;
  const int index = int(t->index);
  const Uint8 button = sdl.button.button;
  // Only the first press of a series changes the selection, so a double click with ctrl does not
  // toggle twice. The click event below is still sent for each press and any button.
  if ((button == SDL_BUTTON_LEFT || button == SDL_BUTTON_RIGHT) && sdl.button.clicks == 1) {
    if (shift && !ctrl && !alt && !system)
      select_range_to(index, true);
    else if (ctrl && !shift && !alt && !system)
      toggle_tile_selection(index, true);
    else if (button == SDL_BUTTON_LEFT && index == focussed_tile_index())
      select_only_focussed_tile(true);
    else
      focus_tile(index, true, 0);
  }
  if (!on_event) return false;
  MasonryEvent e;
  e.type = MasonryEvent::CLICK;
  e.tile = index;
  e.focussed = focussed_tile_index();
  e.event = &event;
  send(std::move(e));
  return true;
}

// ---- Tile size ---------------------------------------------------------------------------

void Masonry::increase_tile_size() {
  const float W = size.x;
  const int n = int(W / target_tile_size + 0.5f);
  // The second operand keeps enough columns that a tile does not exceed `max_size`. With a width
  // of 1000, a target of 200 and no limit reached, n is 5, cols is 4 and the new target is 250.
  int cols = std::max(n - 1, int(std::ceil(W / tile_type->max_size)));
  if (cols < 2) cols = 1;
  target_tile_size = std::floor(W / float(cols));
  request_update(true, true);
}

void Masonry::decrease_tile_size() {
  const float W = size.x;
  const int n = int(W / target_tile_size + 0.5f);
  // Here the limit caps the columns so that a tile does not fall below `min_size`; the same 1000
  // and 200 give 6 columns and a target of 166. If not even two fit, one column is used.
  int cols = std::min(n + 1, int(std::floor(W / tile_type->min_size)));
  if (cols < 2) cols = 1;
  target_tile_size = std::floor(W / float(cols));
  request_update(true, true);
}

void Masonry::highlight_tile(int index) {
  if (index < 0 || index >= int(m_tiles.size())) return;
  m_tiles[size_t(index)]->flash_time = uint32_t(now_ms());
  // The time stamp alone causes no redraw, so the Gui is asked to keep animating for the flash.
  if (vunt::Gui *g = get_gui()) g->animate_for(0.55);
}

}  // namespace pelmora::ui::components
