/*
 * Turns a prepared edit into launched jobs: source textures, maps, denoised tiles and the drawing
 * itself. render_block first brings the photo's shared state in line with the current filter bank,
 * because a change empties tile grids that it then rebuilds for the levels it samples. The three
 * levels chosen from the zoom decide which textures, grids and tiles are requested. Signals and
 * textures from those requests become dependencies of the drawing job, so their order is kept by
 * the job system and not by waiting here.
 */
#include "corvane/pipeline/render_block.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "corvane/color/ColorInfo.h"
#include "corvane/common/assert.h"
#include "base/log.h"
#include "corvane/engine.h"
#include "corvane/jrs/JRS.h"
#include "corvane/pipeline/bilateral_grid_jobs.h"
#include "corvane/pipeline/blade_multiscale_array.h"
#include "corvane/pipeline/denoised_tiles.h"
#include "corvane/pipeline/frame_job.h"
#include "corvane/pipeline/highlight_ratio_map_jobs.h"
#include "corvane/pipeline/lod_selection.h"
#include "corvane/pipeline/render_job.h"
#include "corvane/pipeline/source_upload.h"
#include "corvane/pipeline/tiled_denoiser.h"

namespace corvane::pipeline {

namespace {

using jrs::Job;
using jrs::Signal;
using jrs::TypeSpec;
using jrs::detail::Types;
using jrs::detail::Uints;
using LodValue = std::unique_ptr<EngineDataFrameLOD>;
constexpr uint8_t G = jrs::k_destroy_on_gpu;

constexpr float k_restart_signaler_cost = 0.001f;
constexpr int32_t k_restart_signaler_priority = 1000;

// Gives both resources new control blocks so that the level can be produced afresh. The flag is
// cleared with them because it describes the texture being replaced.
void renew_upload(SharedPerLOD_FastPipelineFrameState &p) {
  p.src_texture_up_to_date.renew_control_block();
  p.gpu_memory.renew_control_block();
  p.has_denoised_tiles = false;
}

void reset_grid(SharedPerLOD_FastPipelineFrameState &p) {
  {
    // An upload still in flight belongs to the old grid.
    std::lock_guard lock(p.tile_count_mutex);
    // Generation and count change under one lock, so a thread holding it never sees the new
    // generation with the old count.
    ++p.grid_generation;
    p.uploaded_tile_count = 0;
  }
  p.denoising_complete = false;
  p.grid_tile_count = 0;
  p.grid.reset();
}

}  // namespace

int32_t denoising_lod_count(const BLADE::BLADE_Multiscale_FilterBank_Array &banks, float noise_amplitude) {
  // The count is bounded by the slots (the per-level records exist for those only).
  return int32_t(std::min(denoised_lod_count(&banks, noise_amplitude), SharedFastPipelineFrameState::LOD_SLOTS));
}

// Drops denoised results that no longer fit the bank, level count or noise amplitude, and returns
// how many levels were reset. It takes no lock for the remembered values; render_block calls it
// with the render mutex held.
int32_t apply_filter_bank_change(SharedFastPipelineFrameState &s, const BLADE::BLADE_Multiscale_FilterBank_Array *banks,
                                 bool has_denoiser, int32_t n, float amplitude, const void *denoiser,
                                 const void *data_frame, const void *frame) {
  if (banks == s.filter_bank_seen && n == s.denoising_lod_count && amplitude == s.noise_amplitude_seen) return 0;
  int32_t touched = banks != nullptr ? std::max(n, 0) : 0;
  // Levels denoised before count as well as those denoised now: going from 4 levels to 2 gives
  // max(2, 4) = 4, so levels 2 and 3 lose their old tiles too.
  if (s.filter_bank_seen != nullptr) touched = std::max(touched, s.denoising_lod_count);
  touched = std::min<int32_t>(touched, int32_t(SharedFastPipelineFrameState::LOD_SLOTS));
  log::denoise().info("Filter bank changed: num levels touched = {}, msd = {}", touched, denoiser);
  for (int32_t l = 0; l < touched; ++l) {
    SharedPerLOD_FastPipelineFrameState &p = s.per_lod[size_t(l)];
    // Levels from 3 on are uploaded from the denoised levels, which changed.
    if (l >= 3) renew_upload(p);
    // Without a denoiser no new tiles will replace the denoised ones in a texture, so it has to be
    // uploaded again. Levels 0 to 2 without such tiles keep theirs.
    if (!has_denoiser && (l > 2 || p.has_denoised_tiles)) {
      log::denoise().debug("Invalidate src_texture at lod {}", l);
      renew_upload(p);
    }
    log::denoise().debug("[edf={},msd={},ef={},sps={}] Reset denoised tiles for lod {}", data_frame, denoiser, frame,
                         static_cast<const void *>(&s), l);
    reset_grid(p);
  }
  // Kept as an address to compare with on the next call; nothing is read through it here.
  s.filter_bank_seen = banks;
  s.denoising_lod_count = n;
  s.noise_amplitude_seen = amplitude;
  ++s.filter_bank_generation;
  return touched;
}

void render_block(const std::shared_ptr<FastPipelinePrepareHandle> &handle,
                  const std::shared_ptr<gpu::FrameBuffer> &frame_buffer, const std::shared_ptr<gpu::Texture> &target,
                  const ds::ColorInfo &color_info, jrs::ResRef<Signal> signal, FastPipelineFrameState *F,
                  SharedFastPipelineFrameState *S, bool realtime, jrs::ResRef<Signal, jrs::k_optional> restart_signal,
                  Engine *engine, std::shared_ptr<jrs::SemaphoreToken> token, FrameView view) {
  const std::shared_ptr<EngineFrame> &E = handle->frame;
  const std::shared_ptr<EngineDataFrame> &D = E->data_frame;
  // Renders of the photo's frames may be asked for on several threads at once.
  std::lock_guard render_lock(S->render_mutex);
  AdjustmentsModel &M = *view.adjustments;
  const int32_t first = view.data_frame_lod_level;

  // 1. and 2.
  CV_ASSERT(first >= 0 && first < int32_t(SharedFastPipelineFrameState::LOD_SLOTS), "LOD level too high");
  std::vector<LodRef> chain = engine->get_lod_chain(D, size_t(first), token);
  // The chain begins at level `first`, so a level's index is its number minus `first`: with
  // `first` = 1, level 3 is chain[2].
  const LodSpan span{chain.data(), size_t(first), chain.size()};

  // 3. The camera's white.
  if (M.source_illuminant.mode == SourceIlluminant::Mode::CAMERA_GUESS) {
    // The colour info must have settled without an error by now, or the assertion fires. The
    // illuminant is written into the view's own adjustments, which go on to the drawing job.
    const Result<const ds::ColorInfo *> ci = D->color_info.get();
    CV_ASSERT(ci.has_value(), "Resource not ready and not failed");
    M.source_illuminant.xy = Eigen::Vector2d(ci.value()->illuminant_xy);
  }

  // 4. and 5.
  log::pipeline().debug("FastPipeline::render: {} x {}", view.render_width, view.render_height);
  view.resolve_render_size(color_info.width, color_info.height);

  // 6. Levels of detail.
  const LodSelection selection = select_lods(view.geometry.zoom, first);
  const std::array<int32_t, 3> &L = selection.lods;
  log::pipeline().debug("LOD selection: ({}, {} : {}) -> {} ({} x {} => {} x {}) zoom: {}", L[0], L[1],
                        selection.lod_fraction, selection.lod_float, color_info.width, color_info.height,
                        view.render_width, view.render_height, view.geometry.zoom);
  std::array<SharedPerLOD_FastPipelineFrameState *, 3> P{};
  // Entries can repeat: a zoom of 0.05 gives level 4.32 and so levels 4, 5 and 5, with two
  // pointers to the same record.
  for (size_t i = 0; i < 3; ++i) P[i] = &S->per_lod[size_t(L[i])];

  // 7. The denoiser and how many levels it serves tile by tile.
  const float amplitude = M.raw_noise_amplitude.value;
  std::shared_ptr<TiledMultiscaleDenoiser> msd = engine->get_or_create_denoiser(*D, &color_info, amplitude);
  // Stays 0 without a denoiser or its filter banks, and then step 13 requests no tiles.
  int32_t n = 0;
  if (msd && msd->filter_banks) {
    n = denoising_lod_count(*msd->filter_banks, amplitude);
    log::denoise().debug("Num denoising LODs: {}", n);
  }

  // 8.
  const FilterBankArrayPtr banks = D->denoiser_settings().first;
  apply_filter_bank_change(*S, banks.get(), msd != nullptr, n, amplitude, msd.get(), D.get(), E.get());

  // 9. The denoiser's level results and the tile grids of the chosen levels.
  const int32_t levels = msd ? int32_t(msd->num_levels) : 0;
  if (msd) {
    for (int32_t t = P[0]->lod; t < levels && t < int32_t(NUM_FRAME_LOD_SLOTS); ++t) {
      // Skips levels that are complete or whose result the frame already holds; the frame keeps
      // the others it gets here.
      if (S->per_lod[size_t(t)].denoising_complete || E->level_results[size_t(t)]) continue;
      jrs::AcquireOp op = jrs::AcquireOp::LOCKED;
      E->level_results[size_t(t)] = msd->level_result(t, op);
    }
    for (SharedPerLOD_FastPipelineFrameState *p : P) {
      // A grid that has tiles is kept, which also covers a level listed twice. Step 8 must come
      // first, since the grids it empties are rebuilt here.
      if (p->lod >= levels || p->grid.tile_count() != 0) continue;
      const TileGrid<ImageTileData> &dg = msd->levels[p->lod].grid;
      // Taking the tile size from the denoiser's grid lets a column and row mean the same tile in
      // both. The level's size halves per level: 6000 >> 2 = 1500.
      p->grid.init(p->lod, color_info.width >> p->lod, color_info.height >> p->lod, dg.tw, dg.th);
      std::lock_guard lock(p->tile_count_mutex);
      ++p->grid_generation;
      p->uploaded_tile_count = 0;
      p->grid_tile_count = uint32_t(p->grid.tile_count());
    }
  }

  // 10. Source textures of the three levels, also when two of them are the same.
  std::array<jrs::ResRef<Signal>, 3> up_to_date;
  for (size_t i = 0; i < 3; ++i) {
    create_src_texture(handle, chain[size_t(L[i] - first)], F, S, P[i], engine);
    up_to_date[i] = handle->per_lod[size_t(L[i])].src_texture_up_to_date;
  }

  // 11. The maps.
  TextureRef blurred = create_bilateral_grid_blurred_texture(E, F, S, engine, token);
  TextureRef cumsum = create_bilateral_grid_cumsum_texture(E, F, S, engine, token);
  TextureRef ratios = create_highlight_ratio_map_texture(E, F, S, engine, token);

  // 12. The drawing job, launched last.
  std::shared_ptr<Job> draw = frame_job(*engine, "per_pixel_effects", E, Job::GPU, E->gpu_cost);
  draw->semaphore_token = token;
  // The order must match the task's parameters and the type list below, position by position; a
  // repeated level simply passes its signal again.
  draw->set_dependencies(chain[size_t(L[0] - first)], D->color_info, up_to_date[0], up_to_date[1], up_to_date[2],
                         blurred, cumsum, ratios);
  draw->set_products(signal);
  // Copied out now because `view` is moved into the inputs below, while the tile loop still needs
  // its size and geometry.
  const double view_width = double(view.target_width());
  const double view_height = double(view.target_height());
  const RenderGeometry geometry = view.geometry;
  RenderJobInputs inputs{engine, handle, F, S, frame_buffer, target, selection.lod_fraction, n, L, msd,
                         std::move(view)};
  draw->set_task(
      [inputs = std::move(inputs)](const LodValue &l0, const ds::ColorInfo &ci, const Signal &, const Signal &,
                                   const Signal &, const gpu::Texture &bg_blurred, const gpu::Texture &bg_cumsum,
                                   const gpu::Texture &hl, jrs::ResRef<Signal> &out) mutable {
        return run_render_job(inputs, *l0, ci, bg_blurred, bg_cumsum, hl, out);
      },
      TypeSpec<Types<LodValue, ds::ColorInfo, Signal, Signal, Signal, gpu::Texture, gpu::Texture, gpu::Texture>,
               Uints<0, 0, 0, 0, 0, G, G, G>>{},
      TypeSpec<Types<Signal>, Uints<0>>{});

  // 13. Denoised tiles of the view.
  if (msd) {
    std::shared_ptr<Job> restart;
    // A realtime draw does not wait for tiles, so this job waits in its place and then sets the
    // caller's signal. If no upload is added to it, it has no dependencies.
    if (realtime && restart_signal) {
      restart = engine->job_system.create_job("non-realtime restart signaler");
      restart->description = E->name;
      restart->set_products(restart_signal);
      restart->set_task(
          [](jrs::ResRef<Signal, jrs::k_optional> &out) {
            out.set_ready();
            return Job::Status::SUCCESS;
          },
          TypeSpec<Types<>, Uints<>>{}, TypeSpec<Types<Signal>, Uints<jrs::k_optional>>{});
      restart->kind = Job::GPU;
      restart->cost = k_restart_signaler_cost;
      restart->set_fixed_priority(k_restart_signaler_priority);
    }
    for (size_t i = 0; i < 3; ++i) {
      // Repeated levels stand at the end, so the first repeat can end the loop: for 4, 5, 5 it
      // visits 4 and 5 once.
      if ((i == 1 && L[1] == L[0]) || (i == 2 && L[2] == L[1])) break;
      SharedPerLOD_FastPipelineFrameState *p = P[i];
      if (L[i] >= n) continue;
      const size_t tiles = p->grid.tile_count();
      if (p->uploaded_tile_count.load() >= tiles) continue;
      const LodRef &lod = chain[size_t(L[i] - first)];
      const size_t visible = for_each_visible_tile(p->grid, geometry, view_width, view_height, [&](int col, int row) {
        if (!banks || p->lod >= levels) return;
        create_src_texture(handle, lod, F, S, p, engine);
        jrs::ResRef<Signal> uploaded =
            create_denoised_src_texture_tile(handle, lod, span, F, S, p, msd, col, row, engine);
        if (!uploaded) return;
        // A non-realtime draw waits for the visible tiles' uploads, so these dependencies must be
        // added before it is launched. A realtime render without a restart job still requests the
        // tiles, but neither job waits for them.
        if (!realtime)
          draw->add_dependency(uploaded);
        else if (restart)
          restart->add_dependency(uploaded);
      });
      log::denoise().debug("Number overlapping tiles: {}", visible);
    }
    // Launched after the loop has added its dependencies; any earlier, the signal could be set
    // before the tiles are in place.
    if (restart) restart->launch(true);
  }

  // 14.
  draw->launch(true);
}

}  // namespace corvane::pipeline
