/*
 * Gives out an edit's frame buffer and auxiliary textures on request and keeps just weak
 * references to them, so the callers' shared pointers decide how long they live.
 */
#include "corvane/pipeline/fast_pipeline_frame_state.h"

#include "corvane/gpu/GpuShared.h"

namespace corvane::pipeline {

FastPipelineFrameState::FastPipelineFrameState(std::string_view name_) {
  name.assign(name_);
  name_pointer = name.c_str();
}

std::shared_ptr<gpu::FrameBuffer> FastPipelineFrameState::get_frame_buffer(jrs::JobSystem &job_system) {
  std::lock_guard<std::mutex> lock(frame_buffer_mutex);
  // Looking up and making share one lock; otherwise two threads finding the reference expired
  // could each make a frame buffer.
  if (std::shared_ptr<gpu::FrameBuffer> held = frame_buffer.lock()) return held;
  std::shared_ptr<gpu::FrameBuffer> made = gpu::make_gpu_shared<gpu::FrameBuffer>(job_system);
  frame_buffer = made;
  return made;
}

std::shared_ptr<FastPipelineFrameState::AuxTextures> FastPipelineFrameState::get_aux_textures(
    jrs::JobSystem &job_system) {
  std::lock_guard<std::mutex> lock(aux_textures_mutex);
  if (std::shared_ptr<AuxTextures> held = aux_textures.lock()) return held;
  std::shared_ptr<AuxTextures> made = gpu::make_gpu_shared<AuxTextures>(job_system);
  aux_textures = made;
  return made;
}

}  // namespace corvane::pipeline
