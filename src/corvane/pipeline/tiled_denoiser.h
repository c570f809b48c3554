// corvane::pipeline::TiledMultiscaleDenoiser: one photo denoised level by level, coarsest first, tile by tile as jobs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <algorithm>
#include <string>

#include "corvane/common/halide_buffer.h"
#include "corvane/engine_data_frame_lod.h"
#include "corvane/jrs/JRS.h"
#include "corvane/pipeline/blade_multiscale_array.h"
#include "corvane/pipeline/tile_grid.h"

namespace corvane {
class Engine;
}

namespace corvane::pipeline {

// One tile of a level, with the signals its two jobs produce.
struct ImageTileData {
  ImageTileData() {
    filter_index_signal.make_signal("tile_filter_index");
    denoised_signal.make_signal("tile_denoised");
  }
  int32_t x = 0, y = 0;  // top-left pixel in the level
  int32_t w = 0, h = 0;
  jrs::ResSlot<jrs::Signal> filter_index_signal;  // done when its filter numbers are written
  jrs::ResSlot<jrs::Signal> denoised_signal;      // done when its denoised pixels are written
  int32_t col = 0, row = 0;
  int32_t lod = 0;
};

// Inclusive ranges of tile columns and rows.
struct TileRange {
  int32_t col0 = 0, col1 = -1, row0 = 0, row1 = -1;
};

// The tiles within 5 pixels before and 6 after the rectangle (a, b wide, c, d high).
template <typename Tile>
TileRange tiles_around(const TileGrid<Tile> &grid, int32_t a, int32_t b, int32_t c, int32_t d) {
  auto column = [&](int32_t px) { return std::min(grid.w - 1, std::max(0, px)) / grid.tw; };
  auto row = [&](int32_t py) { return std::min(grid.h - 1, std::max(0, py)) / grid.th; };
  return {column(a - 5), column(a + b + 5), row(c - 5), row(c + d + 5)};
}

// A run of level-of-detail references whose first element is level `base`.
template <typename T>
struct BasedSpan {
  T *data = nullptr;
  size_t base = 0;
  size_t count = 0;
  T &operator[](size_t level) const { return data[level - base]; }
};

using FilterIndexImage = HalideBuffer<uint16_t, 2>;
using DenoisedImage = HalideBuffer<uint16_t, 3>;
using LodSpan = BasedSpan<const LodRef>;

// The tiled denoiser works on at most this many levels.
inline constexpr int k_max_tiled_levels = 3;
// The outcome of level_result and level_filter_index on a retired denoiser.
inline constexpr jrs::AcquireOp k_acquire_retired = static_cast<jrs::AcquireOp>(2);

struct DenoiserLevel {
  int32_t lod = 0;
  float noise_amplitude = 0.0f;
  TileGrid<ImageTileData> grid;
  std::atomic<int32_t> denoised_tiles_done{0};
  std::atomic<int32_t> filter_index_tiles_done{0};
  jrs::ResSlot<FilterIndexImage> filter_index_buffer;
  jrs::ResSlot<DenoisedImage> denoised_buffer;
  // Replaced by callers and dropped by finishing tile jobs; both under hold_mutex.
  std::mutex hold_mutex;
  jrs::ResRef<FilterIndexImage> filter_index_hold;
  jrs::ResRef<DenoisedImage> denoised_hold;

  void init(int lod, int32_t w, int32_t h, float noise, const char *description);
  void release_filter_index_hold();
  void release_denoised_hold();
  ~DenoiserLevel();
};

class TiledMultiscaleDenoiser {
 public:
  TiledMultiscaleDenoiser() = default;
  ~TiledMultiscaleDenoiser();
  TiledMultiscaleDenoiser(const TiledMultiscaleDenoiser &) = delete;
  TiledMultiscaleDenoiser &operator=(const TiledMultiscaleDenoiser &) = delete;

  // Once, on a fresh denoiser. `description` names the level images and must outlive them.
  void setup(Engine *engine, jrs::JobSystem *job_system, std::shared_ptr<BLADE::BLADE_Multiscale_FilterBank_Array> banks,
             int32_t width, int32_t height, float noise_amplitude, const char *description);

  // The level's image, created (READY) when it does not exist; `op` tells which.
  jrs::ResRef<DenoisedImage> level_result(int lod, jrs::AcquireOp &op);
  jrs::ResRef<FilterIndexImage> level_filter_index(int lod, jrs::AcquireOp &op);

  bool single_bank_mode() const { return m_sfb; }
  const BLADE::BLADE_FilterBank &bank(int lod) const;
  bool is_retired() const { return retired.load(std::memory_order_acquire); }
  void retire() { retired.store(true, std::memory_order_release); }

  Engine *engine = nullptr;
  int32_t width = 0, height = 0;
  float base_noise_amplitude = 0.0f;
  uint16_t num_levels = 0;
  jrs::JobSystem *job_system = nullptr;
  std::shared_ptr<BLADE::BLADE_Multiscale_FilterBank_Array> filter_banks;
  std::array<DenoiserLevel, k_max_tiled_levels> levels;
  std::atomic<bool> retired{false};

 private:
  bool m_sfb = false;
};

// Declare the tile's job (and, recursively, those it depends on) unless it was
// declared and its signal is alive. Empty when the denoiser is retired. `lods`
// must reach level num_levels. `level_image`, when given, receives the level's
// denoised image that the tile is written into: whoever reads the tile later
// holds that, as the level's own hold is dropped once the finer level is done.
jrs::ResRef<jrs::Signal> tile__compute_filter_index(const std::shared_ptr<TiledMultiscaleDenoiser> &tmd, int lod,
                                                    int tx, int ty, const LodSpan &lods);
jrs::ResRef<jrs::Signal> tile__compute_denoised(const std::shared_ptr<TiledMultiscaleDenoiser> &tmd, int lod, int tx,
                                                int ty, const LodSpan &lods,
                                                jrs::ResRef<DenoisedImage> *level_image = nullptr);

// Where a tile job writes: a crop of the level image, or (with OpenCL) a buffer of its own copied in by flush.
template <typename Image>
class TileBufferView {
 public:
  TileBufferView(Image &parent, const ImageTileData &tile);
  // Copies a separate buffer into the parent; returns the runtime's code.
  int flush();

  Image buffer;
  Image *parent = nullptr;
  bool separate = false;
};

}  // namespace corvane::pipeline
