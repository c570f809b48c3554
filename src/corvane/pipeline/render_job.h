// corvane::pipeline::RenderJob: the body of a render's "per_pixel_effects" job, which fills the
// render parameters, sizes the target and blur textures and hands them to the effects renderer;
// and the small rules it follows, kept apart so they can be checked on their own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <Eigen/Core>

#include "corvane/color/ColorMatrix.h"
#include "corvane/engine_data_frame_lod.h"
#include "corvane/frame_view.h"
#include "corvane/gpu/FrameBuffer.h"
#include "corvane/gpu/Texture.h"
#include "corvane/jrs/Job.h"
#include "corvane/jrs/ResRef.h"
#include "corvane/jrs/Signal.h"
#include "corvane/pipeline/fast_pipeline_prepare_handle.h"
#include "platform/gfx/gfx.h"

namespace corvane {
class Engine;
struct EngineFrame;
namespace ds {
struct ColorInfo;
}
}  // namespace corvane

namespace corvane::pipeline {

class TiledMultiscaleDenoiser;

// Render-target flag of a texture that a frame buffer draws into.
inline constexpr uint64_t k_render_target_flag = 0x0000001000000000ull;
inline constexpr uint64_t k_srgb_flag = 0x0000200000000000ull;

// RGBA8, RGB10A2 or RGBA16 for 8, 10 and 16 bits; nothing for any other depth.
std::optional<bgfx::TextureFormat::Enum> target_format_for_bit_depth(int32_t bits);
// How many halvings below full size the blur textures are allocated at.
int32_t blur_texture_shift(int32_t data_frame_lod_level);

struct BlurTextureSize {
  int32_t alloc_width = 0, alloc_height = 0;
  int32_t used_width = 0, used_height = 0;
};
// Allocation (W >> shift) and the part a blur of that radius needs at that zoom.
BlurTextureSize blur_texture_size(int32_t full_width, int32_t full_height, int32_t shift, float radius, double zoom);
// The Y row of camera-to-XYZ at D65, one value per camera channel; a value of 0.05 or
// less gives the fixed fallback instead.
Eigen::Vector4f raw_lum_coef(const CameraToXYZMatrix &camera_to_xyz_d65);

// What the job body reads besides its dependencies; the states are held by the frame and
// the data frame, which the prepare handle keeps alive.
struct RenderJobInputs {
  Engine *engine = nullptr;
  std::shared_ptr<FastPipelinePrepareHandle> handle;
  FastPipelineFrameState *frame_state = nullptr;
  SharedFastPipelineFrameState *shared_state = nullptr;
  std::shared_ptr<gpu::FrameBuffer> frame_buffer;
  std::shared_ptr<gpu::Texture> target;
  float lod_fraction = 0.0f;
  int32_t denoising_lod_count = 0;
  std::array<int32_t, 3> lods{};
  std::shared_ptr<TiledMultiscaleDenoiser> denoiser;  // only kept alive
  FrameView view;  // what this render draws, resolved by the render
};

// Records the render on the GPU thread and makes `done` READY, or fails it with the renderer's
// Error. A render asked for before the one the target already holds draws nothing: the
// target keeps the newer settings.
jrs::Job::Status run_render_job(RenderJobInputs &in, const EngineDataFrameLOD &l0, const ds::ColorInfo &color_info,
                                const gpu::Texture &bilateral_grid_blurred, const gpu::Texture &bilateral_grid_cumsum,
                                const gpu::Texture &highlight_ratios, jrs::ResRef<jrs::Signal> &done);

// Denoised levels whose tiles are all in their source textures no longer need the
// denoiser's result: the frame lets go of it. Levels from `first` below the count.
void release_complete_level_results(EngineFrame &frame, SharedFastPipelineFrameState &shared, int32_t first,
                                    int32_t denoising_lod_count);

}  // namespace corvane::pipeline
