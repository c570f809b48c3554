// pelmora::ui::components::Masonry: the tile grid: rows of equal cells, a focus, a multi-selection and spatial stepping.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pelmora/ui/components/MasonryEvent.h"
#include "pelmora/ui/components/Tile.h"
#include "vunt/Container.h"
#include "vunt/TextLayout.h"

namespace pelmora::ui::components {

class Masonry : public vunt::Container {
 public:
  enum Direction : int { UP = 0, RIGHT = 1, DOWN = 2, LEFT = 3 };

  explicit Masonry(TileType *type);
  ~Masonry() override;

  void layout(vunt::LayoutContext &ctx, int pass) override;
  void draw_children(vunt::DrawContext &ctx) override;

  // Takes the tile's component into the children; the first tile is focussed silently.
  void add_tile(Tile *tile);
  void clear_tiles();
  size_t num_tiles() const { return m_tiles.size(); }
  Tile *tile(size_t i) const { return i < m_tiles.size() ? m_tiles[i] : nullptr; }
  const std::vector<Tile *> &tiles() const { return m_tiles; }

  // A negative index empties the selection; `scroll_time` 0 scrolls at once.
  void focus_tile(int index, bool notify, float scroll_time);
  int focussed_tile_index() const;
  Tile *focussed_tile() const;
  void toggle_tile_selection(int index, bool notify);
  void select_range_to(int index, bool notify);
  void select_all(bool notify);
  void select_only_focussed_tile(bool notify);
  // The new focussed tile, or -1 when nothing has the focus.
  int step_focus(Direction dir);
  void scroll_to_focussed_tile(float scroll_time);
  // Ascending tile indices.
  const std::vector<int> &selection() const { return m_selection; }

  // One column fewer or more, counted on the full width.
  void increase_tile_size();
  void decrease_tile_size();
  int tiles_per_row() const { return m_columns; }
  // First and last tile overlapping the visible rectangle; (number of tiles, 0) when none does.
  std::pair<int, int> visible_tile_range() const;
  void highlight_tile(int index);

  // Shown while there are no tiles.
  void set_empty_hint(std::string text);
  const std::string &empty_hint() const { return m_hint.text; }

  TileType *tile_type;
  float target_tile_size = 200;
  float navigation_step = 16;
  bool selection_enabled = true;
  std::function<void(const MasonryEvent &)> on_event;

 private:
  bool on_tile_input(Tile *tile, const vunt::Event &event);
  void send(MasonryEvent &&event);
  void scroll_to_tile(const Tile *tile, float scroll_time);
  // Puts the selection back in order and its flags in step; false when it had to repair.
  bool check_consistency();
  void sort_selection();
  bool tile_overlaps_view(const Tile *tile) const;
  uint64_t now_ms();

  std::vector<Tile *> m_tiles;
  std::vector<int> m_selection;
  int m_focus_position = -1;
  int m_columns = 0;
  vunt::vec2 m_tile_size{0, 0};
  vunt::TextLayout m_hint;
  bool m_hint_measured = false;
  bool m_inconsistency_logged = false;
};

}  // namespace pelmora::ui::components
