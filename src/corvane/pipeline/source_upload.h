// The develop pipeline's source upload: a level of detail packed into the engine's GPU memory
// format on the pipeline worker, then uploaded into the photo's shared source texture.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "corvane/common/halide_buffer.h"
#include "base/result.h"
#include "corvane/engine_data_frame_lod.h"
#include "corvane/adjustments/GPUPhotoMemoryFormat.h"
#include "corvane/pipeline/fast_pipeline_prepare_handle.h"
#include "platform/gfx/gfx.h"

namespace corvane {
class Engine;
}

namespace corvane::pipeline {

// Writes the packed level (width x height x bytes per pixel bytes) to the destination.
using Converter = std::function<Result<void>(const HalideBuffer<uint16_t, 3> &, uint8_t *)>;

struct GpuMemoryLayout {
  Converter converter;
  bgfx::TextureFormat::Enum texture_format;
  uint64_t bytes_per_pixel;
};

// A format outside the table is a programming error: logged, then the program stops.
GpuMemoryLayout gpu_memory_layout(gpu::GPUPhotoMemoryFormat format);

Result<void> pack_RGBa16(const HalideBuffer<uint16_t, 3> &image, uint8_t *destination);
Result<void> pack_Y16CoCg8(const HalideBuffer<uint16_t, 3> &image, uint8_t *destination);
Result<void> pack_Y12CoCg10(const HalideBuffer<uint16_t, 3> &image, uint8_t *destination);
Result<void> pack_sRGBa8(const HalideBuffer<uint16_t, 3> &image, uint8_t *destination);
// Entry i: the sRGB encoding of i / 4096 in bytes, truncated; the top entry is 254.
std::array<uint8_t, 4096> srgb_table();

// A texture of that size fits the graphics layer, else the Error to fail with.
Result<void> check_texture_size(int64_t width, int64_t height);

// The level's packed memory, produced or pending; `out` is set to false.
jrs::ResRef<GpuMemory> create_raw_image_gpu_memory(const std::shared_ptr<EngineFrame> &frame, const LodRef &lod,
                                                   FastPipelineFrameState *frame_state,
                                                   SharedPerLOD_FastPipelineFrameState *record, Engine *engine,
                                                   bool &out);
jrs::ResRef<GpuMemory> create_gpu_memory_helper(const std::shared_ptr<EngineFrame> &frame, const LodRef &lod,
                                                FastPipelineFrameState *frame_state,
                                                SharedPerLOD_FastPipelineFrameState *record, Engine *engine,
                                                gpu::GPUPhotoMemoryFormat format,
                                                bgfx::TextureFormat::Enum texture_format, uint64_t bytes_per_pixel,
                                                Converter converter);
// Afterwards the handle's entry of the level holds the shared source texture and its
// up-to-date signal, and a job that makes the signal READY exists. The caller holds
// shared_state->render_mutex: a new upload resets the level's tile records.
void create_src_texture(const std::shared_ptr<FastPipelinePrepareHandle> &handle, const LodRef &lod,
                        FastPipelineFrameState *frame_state, SharedFastPipelineFrameState *shared_state,
                        SharedPerLOD_FastPipelineFrameState *record, Engine *engine);

}  // namespace corvane::pipeline
