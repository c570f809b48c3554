// vunt::GridLayout: children in weighted columns and rows, with paddings, gaps, spans and
// growing or shrinking tracks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vunt/Layout.h"

namespace vunt {

// The grid's settings, tracks and spans are public, so a builder such as make_grid_layout can set
// them straight after construction, while weights go through setters that check them. layout()
// takes a single pass number, so results must last from one pass to the next in the tracks.
class GridLayout : public Layout {
 public:
  struct Track {
    float weight = 1.0f;
    float size = 0;
    float pos = 0;
    float min = 0;
    float max = 10000.0f;
    float tentative = 0;
  };
  struct Cell {
    int32_t col = 0, row = 0, col_span = 1, row_span = 1;
  };

  GridLayout(int cols, int rows);

  void set_col_weight(int index, float weight);  // std::out_of_range "col" / "weight"
  void set_row_weight(int index, float weight);  // std::out_of_range "row" / "weight"
  void add_col(float weight = 1.0f);
  void add_row(float weight = 1.0f);
  void insert_col(int index, float weight = 1.0f);
  void insert_row(int index, float weight = 1.0f);
  void remove_col(int index);
  void remove_row(int index);
  void add_cell(int col, int row, int col_span, int row_span);
  const Cell *find_cell(int col, int row) const;
  void add_cols(int n);
  void add_rows(int n);
  void clear_cols();
  void clear_rows();

  void layout(LayoutContext &ctx, Container &container, int pass) override;

  float padding_top = 0, padding_right = 0, padding_bottom = 0, padding_left = 0;
  float col_gap = 0, row_gap = 0;
  // Two-element arrays here are indexed by axis: 0 is width and columns, 1 is height and rows, the
  // same order as tracks.
  bool can_grow[2] = {false, false};
  bool can_shrink[2] = {false, false};
  bool split_spans = false;
  int32_t n_cols = 0, n_rows = 0;
  std::vector<Track> cols, rows;
  std::vector<Cell> cells;
  // These point at this object's own vectors. A memberwise copy or move would still refer to the
  // source's cols and rows, so keep a grid at one address, for example behind a unique_ptr.
  std::vector<Track> *tracks[2] = {&cols, &rows};

 private:
  void remove_track(int d, int index);
  float ends(const Container &c, int d, float unit) const;
  void fit(LayoutContext &ctx, Container &c, int pass, int d);
  void resolve(LayoutContext &ctx, Container &c, int pass, int d);
  void wrap(LayoutContext &ctx, Container &c);
  void position(LayoutContext &ctx, Container &c);
  int span_of(int col, int row, int d) const;
};

}  // namespace vunt
