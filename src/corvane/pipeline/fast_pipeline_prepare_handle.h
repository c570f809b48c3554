// corvane::pipeline::FastPipelinePrepareHandle: the develop pipeline's prepare handle: strong
// references to an edit's packed levels, source textures, map memory and textures.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "corvane/gpu/Texture.h"
#include "corvane/jrs/ResRef.h"
#include "corvane/jrs/Signal.h"
#include "corvane/pipeline/fast_pipeline_frame_state.h"
#include "corvane/pipeline/pipeline_prepare_handle.h"
#include "corvane/pipeline/shared_fast_pipeline_frame_state.h"

namespace corvane::pipeline {

class TiledMultiscaleDenoiser;

class FastPipelinePrepareHandle : public PipelinePrepareHandle {
 public:
  struct PerLod {
    jrs::ResRef<jrs::Signal> src_texture_up_to_date;
    std::shared_ptr<gpu::Texture> src_texture;  // destroyed on the GPU thread
    jrs::ResRef<GpuMemory> gpu_memory;
  };

  using PipelinePrepareHandle::PipelinePrepareHandle;

  // In this order: packed levels, map memory, source signals, map textures.
  void add_dependencies_to(const std::shared_ptr<jrs::Job> &job) const override;
  bool is_ready() const override;
  bool is_ready_to_render() const override;
  std::optional<Error> failure() const override;

  std::array<PerLod, SharedFastPipelineFrameState::LOD_SLOTS> per_lod;
  std::shared_ptr<TiledMultiscaleDenoiser> denoiser;
  jrs::ResRef<GpuMemory> bilateral_grid_blurred_gpu_memory;
  jrs::ResRef<GpuMemory> bilateral_grid_cumsum_gpu_memory;
  jrs::ResRef<GpuMemory> highlight_ratios_gpu_memory;
  TextureRef bilateral_grid_blurred_texture;
  TextureRef bilateral_grid_cumsum_texture;
  TextureRef highlight_ratios_texture;
  std::shared_ptr<FastPipelineFrameState::AuxTextures> aux_textures;
};

}  // namespace corvane::pipeline
