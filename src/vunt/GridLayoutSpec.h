// vunt::GridLayoutSpec and vunt::make_grid_layout: a GridLayout described by one record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vunt/GridLayout.h"

namespace vunt {

struct GridLayoutSpec {
  struct Span {
    int32_t col = 0, row = 0, col_span = 1, row_span = 1;
  };
  int32_t columns = 1, rows = 1;
  float paddings[4] = {0, 0, 0, 0};  // top, right, bottom, left
  float gaps[2] = {0, 0};            // between columns, between rows
  bool fill_width = false, fill_height = false;  // grow and shrink along that axis
  std::vector<float> col_weights, row_weights;
  std::vector<Span> spans;
  bool split_spans = false;
};
using GridDescriptor = GridLayoutSpec;

// Weights for columns or rows that do not exist print "More col weights than cols!" or
// "More row weights than rows!" and are skipped; a negative weight throws (GridLayout's).
std::unique_ptr<GridLayout> make_grid_layout(const GridLayoutSpec &spec);

}  // namespace vunt
