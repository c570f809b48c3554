// The develop pipeline's bilateral grid: built once per photo from its denoised level 3 on the
// pipeline worker, made into GPU memory on the workers and into 3-D textures on the GPU thread.
#pragma once

#include <memory>

#include "corvane/common/halide_buffer.h"
#include "base/result.h"
#include "corvane/pipeline/shared_fast_pipeline_frame_state.h"

namespace corvane {
class Engine;
struct EngineFrame;
}  // namespace corvane
namespace corvane::jrs {
class SemaphoreToken;
}

namespace corvane::pipeline {

class FastPipelineFrameState;
using Token = std::shared_ptr<jrs::SemaphoreToken>;

// The level the maps are built from, held as a resource that is READY at once.
jrs::ResRef<LodRef> get_bilateral_grid_lod(const std::shared_ptr<EngineFrame> &frame, FastPipelineFrameState *,
                                           SharedFastPipelineFrameState *shared_state, Engine *engine, Token token);
jrs::ResRef<image_processing::BilateralGrid> create_bilateral_grid(const std::shared_ptr<EngineFrame> &frame,
                                                                   FastPipelineFrameState *,
                                                                   SharedFastPipelineFrameState *shared_state,
                                                                   Engine *engine, Token token);
jrs::ResRef<GpuMemory> create_bilateral_grid_blurred_gpu_memory(const std::shared_ptr<EngineFrame> &frame,
                                                                FastPipelineFrameState *,
                                                                SharedFastPipelineFrameState *shared_state,
                                                                Engine *engine, Token token);
jrs::ResRef<GpuMemory> create_bilateral_grid_cumsum_gpu_memory(const std::shared_ptr<EngineFrame> &frame,
                                                               FastPipelineFrameState *,
                                                               SharedFastPipelineFrameState *shared_state,
                                                               Engine *engine, Token token);
TextureRef create_bilateral_grid_blurred_texture(const std::shared_ptr<EngineFrame> &frame, FastPipelineFrameState *,
                                                 SharedFastPipelineFrameState *shared_state, Engine *engine,
                                                 Token token);
TextureRef create_bilateral_grid_cumsum_texture(const std::shared_ptr<EngineFrame> &frame, FastPipelineFrameState *,
                                                SharedFastPipelineFrameState *shared_state, Engine *engine,
                                                Token token);

// The GPU-memory images: (channel 0, channel 1) pairs of `blurred` with the weighted mean log
// luminance (NaN below two values), and `cumsum` as it is.
struct BlurredGridMemory {
  GpuMemory memory;
  float mean_log_luminance = 0.0f;
};
Result<BlurredGridMemory> blurred_grid_memory(const image_processing::BilateralGrid &grid);
Result<GpuMemory> cumsum_grid_memory(const image_processing::BilateralGrid &grid);

}  // namespace corvane::pipeline
