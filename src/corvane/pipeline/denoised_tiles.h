// Denoised source tiles: the tiled denoiser's finished tiles of a level, converted into the
// level's texture format and written into its source texture one rectangle at a time.
#pragma once

#include <cstddef>
#include <memory>

#include "corvane/engine_data_frame_lod.h"
#include "corvane/jrs/ResRef.h"
#include "corvane/jrs/Signal.h"
#include "corvane/pipeline/fast_pipeline_prepare_handle.h"
#include "corvane/pipeline/tiled_denoiser.h"
#include "corvane/render_geometry.h"

namespace corvane {
class Engine;
}

namespace corvane::pipeline {

inline constexpr int32_t k_tile_job_priority = 200;
inline constexpr float k_tile_job_cost = 0.1f;

// Visits the tiles of the grid that the view shows, row by row and each row left to right,
// as (column, row); returns how many there were.
template <typename Fn>
size_t for_each_visible_tile(TileGrid<DenoisingTile> &grid, const RenderGeometry &geometry, double view_width,
                             double view_height, Fn &&fn) {
  size_t visible = 0;
  if (!grid.tiles || grid.w <= 0 || grid.h <= 0) return 0;
  const double W = grid.w, H = grid.h;
  for (int row = 0; row < grid.rows; ++row)
    for (int col = 0; col < grid.cols; ++col) {
      const DenoisingTile &t = grid.at(col, row);
      if (!rect_visible_in_view(geometry, view_width, view_height, t.x / W, t.y / H, t.w / W, t.h / H)) continue;
      ++visible;
      fn(col, row);
    }
  return visible;
}

// The tile's "uploaded" signal; schedules its conversion when this call created the signal.
// Empty when nothing could be acquired.
jrs::ResRef<jrs::Signal> create_denoised_src_texture_tile(const std::shared_ptr<FastPipelinePrepareHandle> &handle,
                                                         const LodRef &lod, const LodSpan &chain,
                                                         FastPipelineFrameState *frame_state,
                                                         SharedFastPipelineFrameState *shared_state,
                                                         SharedPerLOD_FastPipelineFrameState *record,
                                                         const std::shared_ptr<TiledMultiscaleDenoiser> &denoiser,
                                                         int col, int row, Engine *engine);

// The body of "convert_denoised_tile_to_YCoCg": converts the tile from `level`, the level's
// denoised image (which the job holds), and flushes it into the source texture, which then
// makes `uploaded` READY; CANCELLED once the denoiser is retired. The tile counts into the
// record's grid only while it is still `grid_generation`. `owner` holds `record` and is kept
// until the upload has counted the tile.
jrs::Job::Status convert_denoised_tile(const std::shared_ptr<TiledMultiscaleDenoiser> &denoiser,
                                       const DenoisedImage &level, const std::shared_ptr<gpu::Texture> &src_texture,
                                       SharedPerLOD_FastPipelineFrameState *record, int32_t x, int32_t y, int32_t w,
                                       int32_t h, Engine *engine, jrs::ResRef<jrs::Signal> &uploaded,
                                       uint32_t grid_generation, std::shared_ptr<const void> owner = nullptr);

}  // namespace corvane::pipeline
