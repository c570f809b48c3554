#include "corvane/pipeline/denoised_tiles.h"

#include <mutex>

#include "base/log.h"
#include "corvane/engine.h"
#include "corvane/gpu/Flush.h"
#include "corvane/gpu/HalideBufferAsTexture.h"
#include "corvane/jrs/JRS.h"
#include "corvane/pipeline/cpu_pipeline_job.h"
#include "pipelines/layout_entry_points.h"

namespace corvane::pipeline {

namespace {

using jrs::Job;
using jrs::TypeSpec;
using jrs::detail::Types;
using jrs::detail::Uints;

// The converter writes exactly the tile's rectangle, read from the same rectangle of the level.
// A failed allocation or conversion fails `uploaded`: its pixels were never written.
template <typename T, int N>
Job::Status convert_and_flush(int (*converter)(halide_buffer_t *, halide_buffer_t *), const DenoisedImage &level,
                              const std::shared_ptr<gpu::Texture> &texture, int32_t x, int32_t y, int32_t w,
                              int32_t h, Engine *engine, jrs::ResRef<jrs::Signal> &uploaded,
                              std::function<void()> on_uploaded) {
  auto tile = std::make_shared<gpu::HalideBufferAsTexture<T, N>>(texture, x, y, w, h);
  int code = tile->buffer.allocate(level, false);
  if (code == 0) {
    CpuPipelineJob counted(engine->job_system);
    code = converter(const_cast<DenoisedImage &>(level).raw(), tile->buffer.raw());
  }
  if (code != 0) {
    uploaded.set_failed(Error("halide", fmt::format("denoised tile {}x{} at ({}, {}) not converted", w, h, x, y),
                              code));
    return Job::Status::FAILED;
  }
  gpu::flush(std::move(tile), uploaded, &engine->job_system, std::move(on_uploaded));
  return Job::Status::SUCCESS;
}

}  // namespace

Job::Status convert_denoised_tile(const std::shared_ptr<TiledMultiscaleDenoiser> &denoiser, const DenoisedImage &level,
                                  const std::shared_ptr<gpu::Texture> &src_texture,
                                  SharedPerLOD_FastPipelineFrameState *record, int32_t x, int32_t y, int32_t w,
                                  int32_t h, Engine *engine, jrs::ResRef<jrs::Signal> &uploaded,
                                  uint32_t grid_generation, std::shared_ptr<const void> owner) {
  if (denoiser == nullptr || denoiser->is_retired()) return Job::Status::CANCELLED;

  // Counted on the GPU thread right after the rectangle is written; the owner keeps the record
  // alive until then, as the photo may be closed while the upload waits for its frame.
  auto on_uploaded = [record, grid_generation, owner = std::move(owner)] {
    record->has_denoised_tiles = true;
    std::lock_guard lock(record->tile_count_mutex);
    if (record->grid_generation == grid_generation) record->uploaded_tile_count.fetch_add(1);
  };
  switch (record->gpu_memory_format) {
    case gpu::GPUPhotoMemoryFormat::RGBa16:
      return convert_and_flush<uint16_t, 3>(&corvane_interleave_rgb16_insert_alpha, level, src_texture, x, y, w, h,
                                            engine, uploaded, on_uploaded);
    case gpu::GPUPhotoMemoryFormat::Y16CoCg8:
      return convert_and_flush<uint32_t, 2>(&corvane_convert_RGB16_to_Y16CoCg8, level, src_texture, x, y, w, h, engine,
                                            uploaded, on_uploaded);
    case gpu::GPUPhotoMemoryFormat::Y12CoCg10:
      return convert_and_flush<uint32_t, 2>(&corvane_convert_RGB16_to_Y12CoCg10, level, src_texture, x, y, w, h, engine,
                                            uploaded, on_uploaded);
    default:
      // Renders wait for this signal: a format without a tile conversion must fail it.
      uploaded.set_failed(Error("pipeline", fmt::format("No denoised tile conversion for {}",
                                                        gpu::name_of(record->gpu_memory_format))));
      return Job::Status::FAILED;
  }
  return Job::Status::SUCCESS;
}

jrs::ResRef<jrs::Signal> create_denoised_src_texture_tile(const std::shared_ptr<FastPipelinePrepareHandle> &handle,
                                                         const LodRef &, const LodSpan &chain, FastPipelineFrameState *,
                                                         SharedFastPipelineFrameState *,
                                                         SharedPerLOD_FastPipelineFrameState *record,
                                                         const std::shared_ptr<TiledMultiscaleDenoiser> &denoiser,
                                                         int col, int row, Engine *engine) {
  DenoisingTile &tile = record->grid.at(col, row);
  auto [uploaded, op] = tile.uploaded.acquire(&engine->job_system, true);
  if (op != jrs::AcquireOp::CREATED) return std::move(uploaded);
  tile.uploaded_ref = uploaded;

  // The job holds the level image it reads: the denoiser lets go of a coarser level as soon
  // as the finer one is done, which may be before this tile's turn.
  jrs::ResRef<DenoisedImage> level_image;
  jrs::ResRef<jrs::Signal> denoised = tile__compute_denoised(denoiser, tile.lod, col, row, chain, &level_image);
  const FastPipelinePrepareHandle::PerLod &entry = handle->per_lod[record->lod];
  if (!denoised || !level_image || !entry.src_texture_up_to_date || !entry.src_texture) {
    // A retired denoiser schedules nothing: the tile is not written this time.
    uploaded.set_failed(Error("pipeline", "denoised tile not scheduled"));
    return std::move(uploaded);
  }
  std::shared_ptr<Job> job = engine->job_system.create_job("convert_denoised_tile_to_YCoCg");
  job->description = handle->frame->name;
  job->set_dependencies(entry.src_texture_up_to_date, denoised, level_image);
  job->set_products(uploaded);
  job->set_task(
      [handle, denoiser, texture = entry.src_texture, record, x = tile.x, y = tile.y, w = tile.w, h = tile.h, engine,
       generation = record->grid_generation](const jrs::Signal &, const jrs::Signal &, const DenoisedImage &level,
                                             jrs::ResRef<jrs::Signal> &out) {
        return convert_denoised_tile(denoiser, level, texture, record, x, y, w, h, engine, out, generation, handle);
      },
      TypeSpec<Types<jrs::Signal, jrs::Signal, DenoisedImage>, Uints<0, 0, 0>>{},
      TypeSpec<Types<jrs::Signal>, Uints<0>>{});
  job->kind = Job::HALIDE;
  job->cost = k_tile_job_cost;
  job->set_fixed_priority(k_tile_job_priority);
  job->launch(true);
  return std::move(uploaded);
}

}  // namespace corvane::pipeline
