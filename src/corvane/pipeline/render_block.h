// corvane::pipeline::render_block: one render request turned into its graph of jobs: the levels
// of detail for the zoom, the photo's denoised tiles kept in step with the denoising settings,
// the source textures and maps, and the "per_pixel_effects" job that draws the edit.
#pragma once

#include <cstdint>
#include <memory>

#include "corvane/frame_view.h"
#include "corvane/jrs/ResRef.h"
#include "corvane/jrs/SemaphoreToken.h"
#include "corvane/jrs/Signal.h"
#include "corvane/pipeline/fast_pipeline_prepare_handle.h"

namespace corvane {
class Engine;
namespace ds {
struct ColorInfo;
}
namespace BLADE {
struct BLADE_Multiscale_FilterBank_Array;
}
}  // namespace corvane

namespace corvane::pipeline {

// How many levels, from level 0, are denoised tile by tile for that amplitude; at most the
// pipeline's level slots whatever the amplitude.
int32_t denoising_lod_count(const BLADE::BLADE_Multiscale_FilterBank_Array &banks, float noise_amplitude);

// Renews what a change of the denoising settings makes stale: the denoised levels' uploads
// and every touched level's tile grid. Returns the number of levels touched, 0 without a change.
int32_t apply_filter_bank_change(SharedFastPipelineFrameState &shared, const BLADE::BLADE_Multiscale_FilterBank_Array *banks,
                                 bool has_denoiser, int32_t count, float noise_amplitude, const void *denoiser,
                                 const void *data_frame, const void *frame);

void render_block(const std::shared_ptr<FastPipelinePrepareHandle> &handle,
                  const std::shared_ptr<gpu::FrameBuffer> &frame_buffer, const std::shared_ptr<gpu::Texture> &target,
                  const ds::ColorInfo &color_info, jrs::ResRef<jrs::Signal> signal, FastPipelineFrameState *frame_state,
                  SharedFastPipelineFrameState *shared_state, bool realtime,
                  jrs::ResRef<jrs::Signal, jrs::k_optional> restart_signal, Engine *engine,
                  std::shared_ptr<jrs::SemaphoreToken> token, FrameView view);

}  // namespace corvane::pipeline
