/*
 * Builds a GridLayout from a GridLayoutSpec: the track counts go to the constructor, plain
 * settings are copied, and weights and spans are applied through the grid's own methods.
 */
#include "vunt/GridLayoutSpec.h"

#include <cstdio>

namespace vunt {

std::unique_ptr<GridLayout> make_grid_layout(const GridLayoutSpec &spec) {
  auto grid = std::make_unique<GridLayout>(spec.columns, spec.rows);
  grid->padding_top = spec.paddings[0];
  grid->padding_right = spec.paddings[1];
  grid->padding_bottom = spec.paddings[2];
  grid->padding_left = spec.paddings[3];
  grid->col_gap = spec.gaps[0];
  grid->row_gap = spec.gaps[1];
  grid->can_grow[0] = grid->can_shrink[0] = spec.fill_width;
  grid->can_grow[1] = grid->can_shrink[1] = spec.fill_height;
  for (size_t i = 0; i < spec.col_weights.size(); ++i) {
    // Surplus weights must not reach the setter, which throws for a bad index. With columns = 2
    // and three weights, i = 2 only prints the message.
    if (int(i) >= spec.columns)
      std::printf("More col weights than cols!\n");
    else
      grid->set_col_weight(int(i), spec.col_weights[i]);
  }
  for (size_t i = 0; i < spec.row_weights.size(); ++i) {
    if (int(i) >= spec.rows)
      std::printf("More row weights than rows!\n");
    else
      grid->set_row_weight(int(i), spec.row_weights[i]);
  }
  for (const GridLayoutSpec::Span &s : spec.spans) grid->add_cell(s.col, s.row, s.col_span, s.row_span);
  grid->split_spans = spec.split_spans;
  return grid;
}

}  // namespace vunt
