// corvane::pipeline::TileGrid<Tile>: a level of detail cut into tiles of at most tw x th pixels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "base/log.h"
#include "corvane/common/type_name.h"

namespace corvane::pipeline {

// Tile needs the members x, y, w, h, col, row and lod; its constructor sets up its own resources.
template <typename Tile>
class TileGrid {
 public:
  uint16_t tw = 0;
  uint16_t th = 0;
  int32_t w = 0;
  int32_t h = 0;
  uint16_t rows = 0;
  uint16_t cols = 0;
  std::unique_ptr<Tile[]> tiles;  // row by row; null before init and after reset

  // Returns the number of rows. A zero tile size gives a grid without tiles.
  int init(int lod, int w_, int h_, uint16_t tw_, uint16_t th_) {
    reset();
    tw = tw_;
    th = th_;
    w = w_;
    h = h_;
    if (tw == 0 || th == 0 || w <= 0 || h <= 0) return 0;
    cols = uint16_t((w + tw - 1) / tw);
    rows = uint16_t((h + th - 1) / th);
    tiles.reset(new Tile[size_t(rows) * cols]);
    log::denoise().debug("TileGrid<{}>: init(lod={}, w={}, h={}, tw={}, th={})", demangle(typeid(Tile).name()), lod,
                         w, h, tw, th);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        Tile &t = tiles[size_t(r) * cols + c];
        t.x = c * tw;
        t.y = r * th;
        t.w = std::min<int32_t>(w - t.x, tw);
        t.h = std::min<int32_t>(h - t.y, th);
        t.col = c;
        t.row = r;
        t.lod = lod;
      }
    return rows;
  }

  void reset() {
    tiles.reset();
    tw = th = 0;
    w = h = 0;
    rows = cols = 0;
  }

  size_t tile_count() const { return tiles ? size_t(rows) * cols : 0; }
  Tile &at(int col, int row) { return tiles[size_t(row) * cols + col]; }
};

}  // namespace corvane::pipeline
