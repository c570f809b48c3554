// The develop pipeline's highlight-ratio map: computed once per photo from its denoised level 3
// on the pipeline worker and uploaded as an RGBA32F texture on the GPU thread.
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

TextureRef create_highlight_ratio_map_texture(const std::shared_ptr<EngineFrame> &frame, FastPipelineFrameState *,
                                              SharedFastPipelineFrameState *shared_state, Engine *engine,
                                              std::shared_ptr<jrs::SemaphoreToken> token);
jrs::ResRef<GpuMemory> create_highlight_ratio_map_gpu_memory(const std::shared_ptr<EngineFrame> &frame,
                                                             FastPipelineFrameState *,
                                                             SharedFastPipelineFrameState *shared_state,
                                                             Engine *engine,
                                                             std::shared_ptr<jrs::SemaphoreToken> token);

// The relaxed W x H x 4 field, planes interleaved: 16 bytes per pixel.
Result<GpuMemory> interleave_highlight_ratio_map(const HalideBuffer<float, 3> &field);

}  // namespace corvane::pipeline
