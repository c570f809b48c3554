// corvane::pipeline::FastPipeline: the develop pipeline. It holds no data: what it builds lives
// in the frame states it makes for the engine's data frames and frames.
#pragma once

#include <memory>
#include <string>

#include "corvane/pipeline/fast_pipeline_frame_state.h"
#include "corvane/pipeline/fast_pipeline_prepare_handle.h"
#include "corvane/pipeline/pipeline.h"
#include "corvane/pipeline/shared_fast_pipeline_frame_state.h"

namespace corvane::pipeline {

class FastPipeline : public Pipeline {
 public:
  FrameStatePtr<SharedFastPipelineFrameState> create_shared_frame_state(std::string name,
                                                                        jrs::AllocatorReference allocator) override;
  FrameStatePtr<FastPipelineFrameState> create_frame_state(std::string name,
                                                           jrs::AllocatorReference allocator) override;
  // Launches the jobs that make what `flags` asks for; every job holds a copy of the token.
  std::shared_ptr<PipelinePrepareHandle> prepare(const std::shared_ptr<EngineFrame> &frame, PrepareFlags flags,
                                                 Engine *engine, std::shared_ptr<jrs::SemaphoreToken> token) override;
  std::shared_ptr<gpu::FrameBuffer> get_frame_buffer(EngineFrame *frame, Engine *engine) override;
  void render(const std::shared_ptr<PipelinePrepareHandle> &handle, const std::shared_ptr<gpu::Texture> &target,
              const ds::ColorInfo &color_info, jrs::ResRef<jrs::Signal> signal, bool realtime,
              jrs::ResRef<jrs::Signal, jrs::k_optional> restart_signal, Engine *engine,
              std::shared_ptr<jrs::SemaphoreToken> token, FrameView view) override;
};

}  // namespace corvane::pipeline
