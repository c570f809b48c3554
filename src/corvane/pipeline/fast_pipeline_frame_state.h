// corvane::pipeline::FastPipelineFrameState: what the develop pipeline keeps per edit and intent:
// the frame buffer it renders into and its auxiliary textures, each while someone holds it.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string_view>

#include "corvane/gpu/AuxTextures.h"
#include "corvane/gpu/FrameBuffer.h"
#include "corvane/gpu/Texture.h"
#include "corvane/pipeline/frame_state_name.h"
#include "corvane/pipeline/pipeline_frame_state.h"

namespace corvane::jrs {
class JobSystem;
}

namespace corvane::pipeline {

class FastPipelineFrameState : public PipelineFrameState {
 public:
  using AuxTextures = gpu::AuxTextures;

  explicit FastPipelineFrameState(std::string_view name_);
  FastPipelineFrameState(const FastPipelineFrameState &) = delete;
  FastPipelineFrameState &operator=(const FastPipelineFrameState &) = delete;
  ~FastPipelineFrameState() override = default;

  // The same object while someone holds it, else a new one; its last release, on any
  // thread, destroys it on the GPU thread.
  std::shared_ptr<gpu::FrameBuffer> get_frame_buffer(jrs::JobSystem &job_system);
  std::shared_ptr<AuxTextures> get_aux_textures(jrs::JobSystem &job_system);

  const char *name_pointer = nullptr;
  std::mutex frame_buffer_mutex;
  std::weak_ptr<gpu::FrameBuffer> frame_buffer;
  std::mutex aux_textures_mutex;
  std::weak_ptr<AuxTextures> aux_textures;
  // The target the frame's last draw went into and that render's sequence; GPU thread only.
  std::weak_ptr<gpu::Texture> last_target;
  uint64_t last_drawn_sequence = 0;
  FrameStateName name;
};

}  // namespace corvane::pipeline
