// corvane::pipeline::Pipeline: the interface through which the engine makes frame states,
// prepares edits and hands out frame buffers.
#pragma once

#include <memory>
#include <string>

#include "corvane/frame_view.h"
#include "corvane/jrs/ResControlBlock.h"
#include "corvane/jrs/ResRef.h"
#include "corvane/jrs/Signal.h"
#include "corvane/pipeline/pipeline_frame_state.h"
#include "corvane/pipeline/pipeline_prepare_handle.h"
#include "corvane/pipeline/prepare_flags.h"

namespace corvane {
class Engine;
struct EngineFrame;
namespace ds {
struct ColorInfo;
}
}  // namespace corvane
namespace corvane::gpu {
class FrameBuffer;
class Texture;
}
namespace corvane::jrs {
class SemaphoreToken;
}

namespace corvane::pipeline {

class SharedFastPipelineFrameState;
class FastPipelineFrameState;

class Pipeline {
 public:
  virtual ~Pipeline() = default;

  // `allocator` makes the control blocks of the state's resources.
  virtual FrameStatePtr<SharedFastPipelineFrameState> create_shared_frame_state(std::string name,
                                                                                jrs::AllocatorReference allocator) = 0;
  virtual FrameStatePtr<FastPipelineFrameState> create_frame_state(std::string name,
                                                                   jrs::AllocatorReference allocator) = 0;
  virtual std::shared_ptr<PipelinePrepareHandle> prepare(const std::shared_ptr<EngineFrame> &frame, PrepareFlags flags,
                                                         Engine *engine,
                                                         std::shared_ptr<jrs::SemaphoreToken> token) = 0;
  // Never empty; the same frame buffer while someone holds it.
  virtual std::shared_ptr<gpu::FrameBuffer> get_frame_buffer(EngineFrame *frame, Engine *engine) = 0;
  // Builds and launches the jobs that draw the prepared edit into `target`; waits for nothing.
  // `signal` turns READY once the draw is recorded; `restart_signal`, when set up, once the
  // denoised tiles a realtime render did not wait for are in place.
  virtual void render(const std::shared_ptr<PipelinePrepareHandle> &handle, const std::shared_ptr<gpu::Texture> &target,
                      const ds::ColorInfo &color_info, jrs::ResRef<jrs::Signal> signal, bool realtime,
                      jrs::ResRef<jrs::Signal, jrs::k_optional> restart_signal, Engine *engine,
                      std::shared_ptr<jrs::SemaphoreToken> token, FrameView view) = 0;
};

}  // namespace corvane::pipeline
