/*
 * Brings a level of detail into its source texture through two chained jobs: one packs the image
 * into the engine's memory format, the next uploads the bytes on the GPU. `create_src_texture`
 * starts the chain; it acquires the level's signal, asks for the packed memory and makes the
 * upload depend on it. Both steps go through slots in the shared record, and a slot acquired as
 * LOCKED starts no second job. `gpu_memory_layout` ties each format to its converter, texture
 * format and pixel size, which have to agree.
 */
#include "corvane/pipeline/source_upload.h"

#include <cmath>

#include "corvane/color/GammaRamp.h"
#include "corvane/common/assert.h"
#include "base/log.h"
#include "corvane/engine.h"
#include "corvane/gpu/GpuShared.h"
#include "corvane/jrs/JRS.h"
#include "corvane/pipeline/cpu_pipeline_job.h"
#include "corvane/pipeline/frame_job.h"
#include "pipelines/layout_entry_points.h"
#include "pipelines/pipeline_error.h"

namespace corvane::pipeline {

namespace {

using jrs::Job;
using jrs::TypeSpec;
using jrs::detail::Types;
using jrs::detail::Uints;
using LodValue = std::unique_ptr<EngineDataFrameLOD>;

// Halide's generated functions take their inputs as non-const pointers too, hence the cast.
halide_buffer_t *raw(const halide_buffer_t &b) { return const_cast<halide_buffer_t *>(&b); }

// After a pipeline ran on a GPU target: the bytes back into the caller's memory, and the
// device copy the pipeline made for the description released.
template <typename T, int N>
Result<void> finish_on_host(HalideBuffer<T, N> &b) {
  // A dirty device copy means the result exists only on the GPU so far. It has to be copied before
  // the release below, which would otherwise throw the result away.
  if (b.device_dirty())
    if (const int code = b.copy_to_host(nullptr); code != 0)
      return Error("pipeline", "packed level not copied to the host", code, "halide device error");
  // Device memory that the description owns itself is left alone here. The release's own error
  // code is ignored, as the bytes are already on the host.
  if (b.halide_buffer_t::device != 0 && b.halide_buffer_t::device_interface != nullptr && !b.owns_device_memory())
    (void)b.halide_buffer_t::device_interface->device_free(nullptr, &b);
  return {};
}

// The caller's memory described as the pipeline's output.
template <typename T, int N>
void wrap(HalideBuffer<T, N> &b, uint8_t *destination) {
  // The description borrows the memory and allocates none, so `destination` must hold the whole
  // packed level.
  b.set_host(destination);
  // The memory has no content yet; marked clean, it is not copied to the device before the
  // pipeline writes it.
  b.set_host_dirty(false);
}

Result<void> pack_luma_chroma(const HalideBuffer<uint16_t, 3> &image, uint8_t *destination,
                              int (*pipeline)(halide_buffer_t *, halide_buffer_t *), const char *name) {
  // One 32-bit value per pixel holds luma and both chroma parts, which matches the 4 bytes per
  // pixel in `gpu_memory_layout`; the channel dimension disappears.
  HalideBuffer<uint32_t, 2> out(image.dim[0].extent, image.dim[1].extent);
  wrap(out, destination);
  if (Result<void> r = pipelines::pipeline_result(pipeline(raw(image), out.raw()), "pipeline",
                                                  fmt::format("packing to {} failed", name));
      !r)
    return r;
  return finish_on_host(out);
}

}  // namespace

Result<void> pack_RGBa16(const HalideBuffer<uint16_t, 3> &image, uint8_t *destination) {
  const int32_t w = image.dim[0].extent, h = image.dim[1].extent;
  HalideBuffer<uint16_t, 3> out(w, h, 4);
  // Strides count elements, not bytes, and lay the four channels of a pixel side by side as the
  // texture expects. At width 100, channel 1 of pixel (3, 2) is element 2 * 400 + 3 * 4 + 1 = 813,
  // at byte 1626.
  out.dim[0].stride = 4;
  out.dim[1].stride = 4 * w;
  out.dim[2].stride = 1;
  wrap(out, destination);
  if (Result<void> r = pipelines::pipeline_result(corvane_interleave_rgb16_insert_alpha(raw(image), out.raw()),
                                                  "pipeline", "packing to RGBa16 failed");
      !r)
    return r;
  return finish_on_host(out);
}

Result<void> pack_Y16CoCg8(const HalideBuffer<uint16_t, 3> &image, uint8_t *destination) {
  return pack_luma_chroma(image, destination, &corvane_convert_RGB16_to_Y16CoCg8, "Y16CoCg8");
}

Result<void> pack_Y12CoCg10(const HalideBuffer<uint16_t, 3> &image, uint8_t *destination) {
  return pack_luma_chroma(image, destination, &corvane_convert_RGB16_to_Y12CoCg10, "Y12CoCg10");
}

std::array<uint8_t, 4096> srgb_table() {
  const std::function<double(double)> encode = color::createGammaRamp(color::SRGB, false);
  std::array<uint8_t, 4096> table{};
  // Entry i stands for the value i / 4096, so the last one is for 4095 / 4096 and not for 1;
  // fractions are cut, not rounded.
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(std::trunc(255.0 * encode(double(i) / 4096.0)));
  return table;
}

// Unlike the other converters this one reads the pixels itself, in host memory, so it must first
// make sure that the newest copy is there.
Result<void> pack_sRGBa8(const HalideBuffer<uint16_t, 3> &image, uint8_t *destination) {
  if (image.device_dirty()) {
    // Only the producer's copy is newer on the device; bring it up before reading.
    auto &writable = const_cast<HalideBuffer<uint16_t, 3> &>(image);
    if (const int code = writable.copy_to_host(nullptr); code != 0)
      return Error("pipeline", "level not copied to the host for sRGBa8", code, "halide device error");
  }
  if (image.host == nullptr) return Error("pipeline", "level without host memory for sRGBa8");
  const std::array<uint8_t, 4096> table = srgb_table();
  const int32_t w = image.dim[0].extent, h = image.dim[1].extent;
  // The strides come from the image, so planar and interleaved levels both work.
  const int64_t sx = image.dim[0].stride, sy = image.dim[1].stride, sc = image.dim[2].stride;
  const uint16_t *data = image.data();
  for (int32_t y = 0; y < h; ++y) {
    // Widened before multiplying, so that the offset of a large level does not overflow 32 bits.
    uint8_t *row = destination + size_t(y) * size_t(w) * 4;
    for (int32_t x = 0; x < w; ++x) {
      const uint16_t *p = data + x * sx + y * sy;
      // Dropping 4 of 16 bits gives an index of at most 4095, within the table. A sample of 40000
      // reads entry 2500.
      row[4 * x + 0] = table[p[0] >> 4];
      row[4 * x + 1] = table[p[sc] >> 4];
      row[4 * x + 2] = table[p[2 * sc] >> 4];
      // Written although it carries no colour, so that no uninitialised byte is uploaded.
      row[4 * x + 3] = 0;
    }
  }
  return {};
}

// The pixel size decides how much memory the converter gets: too small a value here would make it
// write past the end. Y16CoCg8 and sRGBa8 share the RGBA8 texture format, so the texture alone
// does not tell them apart; the render job passes the memory format to the renderer as well.
GpuMemoryLayout gpu_memory_layout(gpu::GPUPhotoMemoryFormat format) {
  switch (format) {
    case gpu::GPUPhotoMemoryFormat::RGBa16: return {&pack_RGBa16, bgfx::TextureFormat::RGBA16, 8};
    case gpu::GPUPhotoMemoryFormat::Y16CoCg8: return {&pack_Y16CoCg8, bgfx::TextureFormat::RGBA8, 4};
    case gpu::GPUPhotoMemoryFormat::Y12CoCg10: return {&pack_Y12CoCg10, bgfx::TextureFormat::RGB10A2, 4};
    case gpu::GPUPhotoMemoryFormat::sRGBa8: return {&pack_sRGBa8, bgfx::TextureFormat::RGBA8, 4};
  }
  log::pipeline().critical("Not a valid GPU Memory format chosen.");
  std::abort();
}

Result<void> check_texture_size(int64_t width, int64_t height) {
  const bgfx::Caps *caps = bgfx::getCaps();
  // Without capabilities the limit is 0 and no size passes.
  const int64_t limit = caps != nullptr ? int64_t(caps->limits.maxTextureSize) : 0;
  if (width >= 1 && height >= 1 && width <= limit && height <= limit) return {};
  return Error("pipeline", fmt::format("Texture of {}x{} exceeds the graphics limit of 1..{}", width, height, limit));
}

jrs::ResRef<GpuMemory> create_raw_image_gpu_memory(const std::shared_ptr<EngineFrame> &frame, const LodRef &lod,
                                                   FastPipelineFrameState *frame_state,
                                                   SharedPerLOD_FastPipelineFrameState *record, Engine *engine,
                                                   bool &out) {
  out = false;
  GpuMemoryLayout layout = gpu_memory_layout(engine->gpu_memory_format);
  return create_gpu_memory_helper(frame, lod, frame_state, record, engine, engine->gpu_memory_format,
                                  layout.texture_format, layout.bytes_per_pixel, std::move(layout.converter));
}

jrs::ResRef<GpuMemory> create_gpu_memory_helper(const std::shared_ptr<EngineFrame> &frame, const LodRef &lod,
                                                FastPipelineFrameState *, SharedPerLOD_FastPipelineFrameState *record,
                                                Engine *engine, gpu::GPUPhotoMemoryFormat format,
                                                bgfx::TextureFormat::Enum texture_format, uint64_t bytes_per_pixel,
                                                Converter converter) {
  // LOCKED means that filling the slot is not up to this call: it returns the reference, and the
  // caller can depend on it as on a new one. The explicit move is needed because a structured
  // binding is not moved implicitly on return.
  auto [memory, op] = record->gpu_memory.acquire(&engine->job_system, true);
  if (op == jrs::AcquireOp::LOCKED) return std::move(memory);

  // The levels pack side by side, and the maps need not wait behind them.
  std::shared_ptr<Job> job = frame_job(*engine, std::string("convert_to_gpu_format_") + gpu::name_of(format), frame,
                                       short_pipeline_job_kind(), 0.1f);
  job->set_dependencies(lod);
  job->set_products(memory);
  // The task's parameters must match the dependency and product types listed after it. `record` is
  // a plain pointer; the captured frame is not read in the body but stays alive as long as the job
  // does.
  job->set_task(
      [engine, frame, record, texture_format, format, bytes_per_pixel, converter = std::move(converter)](
          const LodValue &level, jrs::ResRef<GpuMemory> &out) -> Job::Status {
        if (!level) {
          out.set_failed(Error("pipeline", "level of detail without an image"));
          return Job::Status::FAILED;
        }
        const HalideBuffer<uint16_t, 3> &image = level->image;
        record->texture_format = texture_format;
        record->gpu_memory_format = format;
        record->width = image.dim[0].extent;
        record->height = image.dim[1].extent;
        log::pipeline().debug("LOD: lod={} size={} x {}", level->level, record->width, record->height);
        // Computed in 64 bits: 24000 x 24000 at 8 bytes is 4608000000, more than 32 bits can hold.
        const uint64_t bytes = uint64_t(record->height) * uint64_t(record->width) * bytes_per_pixel;
        // The upload reads the size back from this list, height first and width second, so the
        // order has to stay the same in both places.
        GpuMemory packed =
            GpuMemory::allocate(bytes, 16, {record->height, record->width, int32_t(bytes_per_pixel), 0, 0});
        // The inner function ends the life of `counted` as soon as the conversion is over, so only
        // the conversion itself is counted.
        Result<void> converted = [&] {
          CpuPipelineJob counted(engine->job_system);
          return converter(image, packed.data.get());
        }();
        if (Result<void> r = std::move(converted); !r) {
          out.set_failed(r.error());
          return Job::Status::FAILED;
        }
        out.set_value(std::move(packed));
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<LodValue>, Uints<0>>{}, TypeSpec<Types<GpuMemory>, Uints<0>>{});
  job->launch(true);
  return std::move(memory);
}

void create_src_texture(const std::shared_ptr<FastPipelinePrepareHandle> &handle, const LodRef &lod,
                        FastPipelineFrameState *frame_state, SharedFastPipelineFrameState *,
                        SharedPerLOD_FastPipelineFrameState *record, Engine *engine) {
  // The signal and the texture go into the handle even when the slot is LOCKED, because the render
  // needs both whoever does the upload.
  auto [signal, op] = record->src_texture_up_to_date.acquire(&engine->job_system, true);
  FastPipelinePrepareHandle::PerLod &entry = handle->per_lod[record->lod];
  entry.src_texture_up_to_date = signal;
  if (!entry.src_texture) {
    // Renders of other frames of the photo may set it meanwhile: even the read takes the lock.
    std::lock_guard<std::mutex> lock(record->src_texture_mutex);
    // The record holds the texture weakly and the handles own it. Look-up and creation share one
    // lock; otherwise two renders could both find nothing and make a texture each.
    entry.src_texture = record->src_texture.lock();
    if (!entry.src_texture) {
      entry.src_texture = gpu::make_gpu_shared<gpu::Texture>(engine->job_system);
      record->src_texture = entry.src_texture;
    }
  }
  if (op == jrs::AcquireOp::LOCKED) return;

  log::pipeline().debug("create_src_texture: AcquireOp={}", int(op));
  const std::shared_ptr<EngineFrame> &frame = handle->frame;
  bool unused = false;
  jrs::ResRef<GpuMemory> memory = create_raw_image_gpu_memory(frame, lod, frame_state, record, engine, unused);

  // The upload replaces every denoised tile written into the texture before.
  if (record->grid.tiles)
    for (size_t i = 0; i < record->grid.tile_count(); ++i) record->grid.tiles[i].uploaded_ref.reset();
  record->uploaded_tile_count = 0;
  record->has_denoised_tiles = false;
  record->denoising_complete = false;

  // The job holds the texture, not the handle: the handle holds the job's product, and a
  // job that never runs must not keep both alive.
  const bgfx::TextureFormat::Enum texture_format = gpu_memory_layout(engine->gpu_memory_format).texture_format;
  std::shared_ptr<Job> job = frame_job(*engine, "upload src_block", frame, Job::GPU, frame->gpu_cost);
  job->set_dependencies(memory);
  job->set_products(signal);
  // `memory` is captured next to the dependency because the texture needs an alias of the
  // reference, while the parameter gives only the value.
  job->set_task(
      [texture = entry.src_texture, memory, texture_format, level = record->lod](
          const GpuMemory &packed, jrs::ResRef<jrs::Signal> &done) -> Job::Status {
        log::pipeline().debug("Upload original version. lod={}", level);
        const int32_t height = packed.info[0], width = packed.info[1];
        // Checked before the texture is touched; a size over the limit fails the signal instead of
        // reaching the graphics layer.
        Result<void> fits = check_texture_size(width, height);
        if (fits) {
          // Made with its bytes at once, which lets the graphics layer reuse storage of a
          // texture of the same size instead of allocating and clearing new storage.
          texture->allocate_2d_with(width, height, false, texture_format, 0, memory.alias(0));
          if (!bgfx::isValid(texture->handle))
            fits = Error("pipeline", fmt::format("Source texture of {}x{} not created", width, height));
        }
        if (!fits) {
          done.set_failed(fits.error());
          return Job::Status::FAILED;
        }
        done.set_ready();
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<GpuMemory>, Uints<0>>{}, TypeSpec<Types<jrs::Signal>, Uints<0>>{});
  job->launch(true);
}

}  // namespace corvane::pipeline
