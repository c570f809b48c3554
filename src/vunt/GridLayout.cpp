/*
 * Arranges a container's children in a grid, child i going to column i % n_cols and row i /
 * n_cols. Columns and rows are both lists of tracks, and d picks one: 0 for widths, 1 for heights.
 * For each dimension fit() turns the children's wishes into track limits, resolve() scales the
 * tracks to the container's size, and position() finally places the children. Each step reads what
 * an earlier one left in the tracks, so the order of the passes matters. Cells are optional
 * records that give the child at their starting column and row a span.
 */
#include "vunt/GridLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "vunt/Container.h"
#include "vunt/DrawContext.h"

namespace vunt {

namespace {
GridLayout::Track default_track(float weight) {
  GridLayout::Track t;
  t.weight = weight;
  return t;
}
}  // namespace

// The track lists are sized from the clamped counts, so n_cols and n_rows must be declared before
// cols and rows; a negative count gives an empty grid.
GridLayout::GridLayout(int cols_count, int rows_count)
    : n_cols(std::max(cols_count, 0)), n_rows(std::max(rows_count, 0)), cols(size_t(n_cols)), rows(size_t(n_rows)) {}

void GridLayout::set_col_weight(int index, float weight) {
  if (index < 0 || index >= n_cols) throw std::out_of_range("col");
  if (weight < 0) throw std::out_of_range("weight");
  cols[size_t(index)].weight = weight;
}

void GridLayout::set_row_weight(int index, float weight) {
  if (index < 0 || index >= n_rows) throw std::out_of_range("row");
  if (weight < 0) throw std::out_of_range("weight");
  rows[size_t(index)].weight = weight;
}

void GridLayout::add_col(float weight) {
  cols.push_back(default_track(weight));
  n_cols = int32_t(cols.size());
}

void GridLayout::add_row(float weight) {
  rows.push_back(default_track(weight));
  n_rows = int32_t(rows.size());
}

void GridLayout::insert_col(int index, float weight) {
  cols.insert(cols.begin() + std::clamp(index, 0, n_cols), default_track(weight));
  n_cols = int32_t(cols.size());
}

void GridLayout::insert_row(int index, float weight) {
  rows.insert(rows.begin() + std::clamp(index, 0, n_rows), default_track(weight));
  n_rows = int32_t(rows.size());
}

// Takes d = 0 for columns and 1 for rows. Removing column 2 drops a cell that starts at 1 with
// span 2, since it covers the column, and moves a cell from 4 to 3; an index out of range changes
// nothing.
void GridLayout::remove_track(int d, int index) {
  std::vector<Track> &t = *tracks[d];
  if (index < 0 || index >= int(t.size())) return;
  t.erase(t.begin() + index);
  (d == 0 ? n_cols : n_rows) = int32_t(t.size());
  std::vector<Cell> kept;
  for (Cell c : cells) {
    int &start = d == 0 ? c.col : c.row;
    const int span = d == 0 ? c.col_span : c.row_span;
    if (index >= start && index < start + std::max(span, 1)) continue;  // covered: deleted
    if (start > index) --start;
    kept.push_back(c);
  }
  cells.swap(kept);
}

void GridLayout::remove_col(int index) { remove_track(0, index); }
void GridLayout::remove_row(int index) { remove_track(1, index); }

void GridLayout::add_cell(int col, int row, int col_span, int row_span) { cells.push_back({col, row, col_span, row_span}); }

// Matches the starting corner only, not other positions under a span, and the first of duplicates
// wins. The pointer goes into cells, so adding or removing cells may invalidate it.
const GridLayout::Cell *GridLayout::find_cell(int col, int row) const {
  for (const Cell &c : cells)
    if (c.col == col && c.row == row) return &c;
  return nullptr;
}

void GridLayout::add_cols(int n) {
  cols.resize(size_t(std::max(0, n_cols + n)), default_track(1.0f));
  n_cols = int32_t(cols.size());
}

void GridLayout::add_rows(int n) {
  rows.resize(size_t(std::max(0, n_rows + n)), default_track(1.0f));
  n_rows = int32_t(rows.size());
}

void GridLayout::clear_cols() {
  cols.clear();
  n_cols = 0;
  cells.clear();
}

void GridLayout::clear_rows() {
  rows.clear();
  n_rows = 0;
  cells.clear();
}

int GridLayout::span_of(int col, int row, int d) const {
  const Cell *c = find_cell(col, row);
  if (!c) return 0;
  return d == 0 ? c->col_span : c->row_span;
}

float GridLayout::ends(const Container &c, int d, float unit) const {
  float e = d == 0 ? padding_left + padding_right : padding_top + padding_bottom;
  if (c.padded) e = std::max(e, 2.0f * float(c.roundness()) * unit);
  return e;
}

void GridLayout::layout(LayoutContext &ctx, Container &c, int pass) {
  // The counts may have been set directly: the track lists follow them.
  if (n_cols < 0) n_cols = 0;
  if (n_rows < 0) n_rows = 0;
  if (cols.size() != size_t(n_cols)) cols.resize(size_t(n_cols), default_track(1.0f));
  if (rows.size() != size_t(n_rows)) rows.resize(size_t(n_rows), default_track(1.0f));
  // Also keeps the i % n_cols and i / n_cols of the passes from dividing by zero.
  if (n_cols == 0 || n_rows == 0) return;
  switch (pass) {
    case LPASS_FIT_WIDTH: fit(ctx, c, pass, 0); break;
    case LPASS_FIT_HEIGHT: fit(ctx, c, pass, 1); break;
    case LPASS_GROW_SHRINK_WIDTH: resolve(ctx, c, pass, 0); break;
    case LPASS_GROW_SHRINK_HEIGHTS: resolve(ctx, c, pass, 1); break;
    case LPASS_WRAP_TEXT: wrap(ctx, c); break;
    case LPASS_POS: position(ctx, c); break;
    default: break;
  }
}

void GridLayout::fit(LayoutContext &ctx, Container &c, int pass, int d) {
  const float unit = ctx.theme ? ctx.theme->spacing_unit : 3.0f;
  std::vector<Track> &t = *tracks[d];
  for (Track &tr : t) tr.size = 0, tr.min = 0, tr.max = 100000.0f;
  for (size_t i = 0; i < c.children.size(); ++i) {
    Component *child = c.children[i].get();
    if (child) {
      // Only the width pass resets the children. The reset clears both dimensions, so in the
      // height pass it would wipe the widths that resolve() gave them.
      if (pass == LPASS_FIT_WIDTH) {
        child->size = {0, 0};
        child->min_size = {0, 0};
        child->max_size = {100000, 100000};
      }
      child->layout(ctx, pass);
    }
    const int col = int(i % size_t(n_cols)), row = int(i / size_t(n_cols));
    if (row >= n_rows) break;
    if (!child) continue;
    const float m = std::ceil(std::max(child->min_size[d], child->min_size_request[d]));
    const float M = std::floor(std::min(child->max_size[d], child->max_size_request[d]));
    const float n = child->size_request[d] != 0 ? child->size_request[d] : child->size[d];
    const int index = d == 0 ? col : row;
    if (const Cell *cell = find_cell(col, row)) {
      const int s = d == 0 ? cell->col_span : cell->row_span;
      // A spanning child hands each covered track an equal share, 90 over 3 tracks being 30 each.
      // Without split_spans it has no say in the track sizes and just receives their sum later.
      if (s > 0 && (s == 1 || split_spans)) {
        for (int k = index; k < std::min(index + s, int(t.size())); ++k) {
          t[size_t(k)].size = std::max(t[size_t(k)].size, n / float(s));
          t[size_t(k)].min = std::max(t[size_t(k)].min, m / float(s));
          t[size_t(k)].max = std::min(t[size_t(k)].max, M / float(s));
        }
      }
    } else if (index < int(t.size())) {
      Track &tr = t[size_t(index)];
      tr.min = std::max(tr.min, m);
      tr.max = std::min(tr.max, M);
      tr.size = std::max(tr.size, n);
    }
  }
  float smin = 0, smax = 0, ssize = 0;
  for (Track &tr : t) {
    tr.size = std::min(tr.max, std::max(tr.min, tr.size));
    smin += tr.min, smax += tr.max, ssize += tr.size;
  }
  const float gap = d == 0 ? col_gap : row_gap;
  const float G = float(int(t.size()) - 1) * gap + ends(c, d, unit);
  c.min_size[d] = std::ceil(std::max({c.min_size[d], c.min_size_request[d], G + smin}));
  c.max_size[d] = std::floor(std::min(c.max_size_request[d], G + smax));
  c.size[d] = std::min(c.max_size[d], std::max(c.min_size[d], G + ssize));
}

// Scales the tracks by weight until they fill c.size[d], which must be final by now. Tracks that
// would pass a limit are set to it, and the rest is shared out again in the next round, at most
// ten times. If that fails, the sizes reached so far are still rounded and given to the children.
void GridLayout::resolve(LayoutContext &ctx, Container &c, int pass, int d) {
  const float unit = ctx.theme ? ctx.theme->spacing_unit : 3.0f;
  std::vector<Track> &t = *tracks[d];
  const char *dim = d == 0 ? "col" : "row";
  for (size_t k = 0; k < t.size(); ++k)
    if (t[k].min > t[k].max)
      layout_report(ctx, c, pass, 0, true, "GridLayout %s %d has min_size=%f > max_size=%f\n", dim, int(k), t[k].min,
                    t[k].max);
  const float gap = d == 0 ? col_gap : row_gap;
  const int count = int(t.size());
  int previous_resizable = count + 1;
  for (int iteration = 0; iteration < 10;) {
    // In double precision, so that worked examples such as 52.5 round as written.
    double sum = 0;
    for (const Track &tr : t) sum += tr.size;
    // The room left after gaps and ends, divided by the sum of the tracks: above 1 they must grow,
    // below 1 shrink. Sizes 100 and 50 in a room of 210 give 1.4.
    const double target = (double(c.size[d]) - (double(count - 1) * gap + ends(c, d, unit))) / sum;
    layout_report(ctx, c, pass, 2, false, "Resolve: dim=%d, n_elems=%d, target_scale=%f\n", d, count, target);
    if (std::fabs(target - 1.0) < 1e-5) {
      layout_report(ctx, c, pass, 3, false, "Nothing to be done, target reached\n");
      break;
    }
    if ((target > 1 && !can_grow[d]) || (target < 1 && !can_shrink[d])) {
      layout_report(ctx, c, pass, 3, false, "Not allowed to grow/shrink.\n");
      break;
    }
    auto cannot = [&] {
      layout_report(ctx, c, pass, 0, true, "GridLayout can not resolve %s sizes: children not flexible enough.\n",
                    d == 0 ? "cols" : "rows");
    };
    if (count == 0) {
      cannot();
      break;
    }
    // A NaN target (no room, no size) can move nothing.
    std::vector<bool> resizable(t.size());
    int n_resizable = 0;
    double denom = 0;
    for (size_t k = 0; k < t.size(); ++k) {
      const Track &tr = t[k];
      resizable[k] = (target < 1 && tr.size > tr.min) || (target > 1 && tr.size < tr.max);
      layout_report(ctx, c, pass, 3, false, "      %d) size=%f, min_size=%f, max_size=%f, weight=%f\n", int(k), tr.size,
                    tr.min, tr.max, tr.weight);
      if (resizable[k]) {
        ++n_resizable;
        denom += double(tr.size) * tr.weight;
      }
    }
    // Tracks of size 0 add nothing to denom, so scaling cannot make them grow; the test also
    // prevents a division by zero below.
    if (n_resizable == 0 || !(denom > 0)) {
      cannot();
      break;
    }
    // f is chosen so that the changes add up to the missing room. For 100 and 50 with weights 1
    // and 2, 60 are missing and denom is 100 + 100, so f is 0.3 and the tracks become 130 and 80.
    const double f = sum * (target - 1) / denom;
    layout_report(ctx, c, pass, 2, false, "   Number can resize: %d. denom=%f, f=%f\n", n_resizable, denom, f);
    bool good = true;
    for (size_t k = 0; k < t.size(); ++k) {
      Track &tr = t[k];
      tr.tentative = resizable[k] ? float(tr.size * (tr.weight * f + 1)) : tr.size;
      layout_report(ctx, c, pass, 3, false, "     %d) solve tentative size=%f\n", int(k), tr.tentative);
      if (tr.tentative < tr.min || tr.tentative > tr.max) good = false;
    }
    if (good) {
      layout_report(ctx, c, pass, 3, false, "  Solve good\n");
      for (Track &tr : t) tr.size = tr.tentative;
      break;
    }
    layout_report(ctx, c, pass, 3, true, "  Solve not good: ");
    bool clamped = false;
    // Only the offenders move; the others keep their old size for the next round. If the second
    // track of the example is limited to 70, it gets 70, then the first alone is resizable and
    // takes 140.
    for (size_t k = 0; k < t.size(); ++k) {
      Track &tr = t[k];
      if (tr.tentative < tr.min) {
        layout_report(ctx, c, pass, 3, false, "    %d.size=%f, ", int(k), tr.min);
        tr.size = tr.min;
        clamped = true;
      } else if (tr.tentative > tr.max) {
        layout_report(ctx, c, pass, 3, false, " %d.size=%f, ", int(k), tr.max);
        tr.size = tr.max;
        clamped = true;
      }
    }
    if (!clamped) {
      layout_report(ctx, c, pass, 3, false, "Unmodified! give up.\n");
      break;
    }
    ++iteration;
    // If the number of resizable tracks is the same as in the round before, the loop gives up. The
    // start value count + 1 can never match in the first round.
    if (n_resizable == previous_resizable) {
      layout_report(ctx, c, pass, 3, false, "Give up.\n");
      break;
    }
    previous_resizable = n_resizable;
  }
  // Whole units, each track absorbing the rounding error of the one before.
  float e = 0;
  // Three tracks of 52.5 become 53, 52 and 53: the first rounds up by 0.5, the second is lowered
  // by that to 52 and leaves no error. The total of 158 stays within half a unit of 157.5.
  for (size_t k = 0; k < t.size(); ++k) {
    const float unrounded = k == 0 ? t[k].size : t[k].size - e;
    const float rounded = std::round(unrounded);
    e = rounded - unrounded;
    t[k].size = rounded;
  }
  for (size_t i = 0; i < c.children.size(); ++i) {
    const int col = int(i % size_t(n_cols)), row = int(i / size_t(n_cols));
    if (row >= n_rows) break;
    Component *child = c.children[i].get();
    if (!child) continue;
    const int index = d == 0 ? col : row;
    const int s = span_of(col, row, d);
    float sz = index < count ? t[size_t(index)].size : 0;
    if (s >= 2) {
      sz = 0;
      for (int k = index; k < std::min(index + s, count); ++k) sz += t[size_t(k)].size;
      sz += float(s - 1) * gap;
    }
    child->size[d] = sz;
    child->layout(ctx, pass);
  }
}

void GridLayout::wrap(LayoutContext &ctx, Container &c) {
  for (auto &child : c.children) {
    if (!child) continue;
    child->layout(ctx, LPASS_WRAP_TEXT);
    const float a = child->aspect;
    if (a != 0) {
      // Here aspect is width over height, 0 meaning none. A width of 160 with aspect 2 makes the
      // height 80; this comes after the child's own wrap so that it has the last word on the
      // height.
      child->min_size.y = std::ceil(std::max(child->size.x / a, child->min_size.y));
      child->size.y = std::round(child->size.x / a);
    }
  }
}

void GridLayout::position(LayoutContext &ctx, Container &c) {
  const float unit = ctx.theme ? ctx.theme->spacing_unit : 3.0f;
  const float level = float(c.roundness()) * unit;
  auto place = [&](std::vector<Track> &t, float start_pad, float end_pad, float gap, bool grow, float extent) {
    if (t.empty()) return;
    t[0].pos = c.padded ? std::max(start_pad, level) : start_pad;
    for (size_t k = 1; k < t.size(); ++k) t[k].pos = t[k - 1].pos + t[k - 1].size + gap;
    if (grow) {
      const float end = c.padded ? std::max(end_pad, level) : end_pad;
      // In a dimension that may grow, the last track is anchored to the far end and any leftover
      // goes into the gap before it: a track of 53 in an extent of 200 without padding starts at
      // 147.
      t.back().pos = std::round(extent - end - t.back().size);
    }
  };
  place(cols, padding_left, padding_right, col_gap, can_grow[0], c.size.x);
  place(rows, padding_top, padding_bottom, row_gap, can_grow[1], c.size.y);
  for (size_t i = 0; i < c.children.size(); ++i) {
    const int col = int(i % size_t(n_cols)), row = int(i / size_t(n_cols));
    if (row >= n_rows) break;
    Component *child = c.children[i].get();
    if (!child) continue;
    float x = cols[size_t(col)].pos, y = rows[size_t(row)].pos;
    float w = cols[size_t(col)].size, h = rows[size_t(row)].size;
    if (const Cell *cell = find_cell(col, row)) {
      if (cell->col_span >= 2) {
        w = 0;
        for (int k = col; k < std::min(col + cell->col_span, n_cols); ++k) w += cols[size_t(k)].size;
        w += float(cell->col_span - 1) * col_gap;
      }
      if (cell->row_span >= 2) {
        h = 0;
        for (int k = row; k < std::min(row + cell->row_span, n_rows); ++k) h += rows[size_t(k)].size;
        h += float(cell->row_span - 1) * row_gap;
      }
    }
    float w2 = w, h2 = h;
    const float a = child->aspect;
    if (a != 0) {
      // Fits the largest box of the child's aspect into the cell and centres it: a cell of 200 by
      // 50 with aspect 2 gives 100 by 50, moved right by 50.
      if (h < w / a) {
        h2 = h;
        w2 = a * h;
      } else {
        h2 = w / a;
        w2 = w;
      }
      x += (w - w2) * 0.5f;
      y += (h - h2) * 0.5f;
    }
    child->pos = {x, y};
    child->size = {w2, h2};
    child->layout(ctx, LPASS_POS);
  }
}

}  // namespace vunt
