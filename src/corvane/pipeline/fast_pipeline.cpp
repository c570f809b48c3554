/*
 * Connects frames to the pipeline's stages: it creates their state, gathers the resources a render
 * needs into a prepare handle, and passes that handle on to render_block. Both state objects must
 * exist before prepare runs. One belongs to the frame, the other to its data frame, which several
 * frames of a photo can share. The flags decide which parts of the handle get filled, and render
 * accepts only handles of this pipeline's own type.
 */
#include "corvane/pipeline/fast_pipeline.h"

#include <algorithm>
#include <mutex>

#include "corvane/common/assert.h"
#include "base/log.h"
#include "corvane/engine.h"
#include "corvane/pipeline/bilateral_grid_jobs.h"
#include "corvane/pipeline/highlight_ratio_map_jobs.h"
#include "corvane/pipeline/node_pool.h"
#include "corvane/pipeline/render_block.h"
#include "corvane/pipeline/source_upload.h"

namespace corvane::pipeline {

namespace {

// A state in a node of its type's pool; the deleter gives the node back.
template <typename T, typename... Args>
FrameStatePtr<T> pooled(Args &&...args) {
  // The node is raw memory, so the state is constructed in place. The deleter has to run the
  // destructor before it returns the node, since the pool may hand the node out again right away.
  void *node = NodePool<T>::instance().allocate();
  T *state = ::new (node) T(std::forward<Args>(args)...);
  return FrameStatePtr<T>(state, FrameStateDeleter<T>{[](T *s) {
                            s->~T();
                            NodePool<T>::instance().deallocate(s);
                          }});
}

}  // namespace

FrameStatePtr<SharedFastPipelineFrameState> FastPipeline::create_shared_frame_state(
    std::string name, jrs::AllocatorReference allocator) {
  // The view refers to the by-value parameter and is valid only until this function returns.
  return pooled<SharedFastPipelineFrameState>(std::string_view(name), allocator);
}

FrameStatePtr<FastPipelineFrameState> FastPipeline::create_frame_state(std::string name, jrs::AllocatorReference) {
  // Unlike the shared state, the per-frame state is not given the allocator.
  return pooled<FastPipelineFrameState>(std::string_view(name));
}

std::shared_ptr<PipelinePrepareHandle> FastPipeline::prepare(const std::shared_ptr<EngineFrame> &frame,
                                                             PrepareFlags flags, Engine *engine,
                                                             std::shared_ptr<jrs::SemaphoreToken> token) {
  auto handle = std::make_shared<FastPipelinePrepareHandle>(flags, frame);
  FastPipelineFrameState *f = frame->frame_state.get();
  SharedFastPipelineFrameState *s = frame->data_frame->shared_state.get();
  CV_ASSERT(f != nullptr && s != nullptr, "Frame without pipeline state");

  // A level that is negative or beyond the slots skips the per-level work only; maps and the
  // denoiser are still prepared.
  const int first = frame->data_frame_lod_level;
  if ((flags & (PREPARE_RAW_GPU_MEMORY | PREPARE_SRC_TEXTURES)) && first >= 0 &&
      first < int(SharedFastPipelineFrameState::LOD_SLOTS)) {
    std::vector<LodRef> chain = engine->get_lod_chain(frame->data_frame, size_t(first), token);
    // Limits the chain to the slots from `first` upwards. With 8 slots, first = 5 and a chain of
    // 6, count is 3 and levels 5, 6 and 7 are prepared. The range check above keeps the unsigned
    // subtraction from wrapping.
    const size_t count = std::min(SharedFastPipelineFrameState::LOD_SLOTS - size_t(first), chain.size());
    for (size_t k = 0; k < count; ++k) {
      // chain is indexed from the frame's own level, while per_lod in both the shared state and
      // the handle is indexed by absolute level.
      const size_t level = size_t(first) + k;
      SharedPerLOD_FastPipelineFrameState *record = &s->per_lod[level];
      if (flags & PREPARE_RAW_GPU_MEMORY) {
        bool unused = false;
        handle->per_lod[level].gpu_memory = create_raw_image_gpu_memory(frame, chain[k], f, record, engine, unused);
      }
      if (flags & PREPARE_SRC_TEXTURES) {
        // A new upload resets the level's tile records, which a render of another frame of
        // the photo may be setting up at the same time.
        std::lock_guard lock(s->render_mutex);
        // The lock covers a single level and is released before the next one, so another holder
        // can get in between levels.
        create_src_texture(handle, chain[k], f, s, record, engine);
      }
    }
  }
  // Map memory and map textures have separate flags, so either can be requested without the other.
  if (flags & PREPARE_MAP_GPU_MEMORY) {
    handle->bilateral_grid_blurred_gpu_memory = create_bilateral_grid_blurred_gpu_memory(frame, f, s, engine, token);
    handle->bilateral_grid_cumsum_gpu_memory = create_bilateral_grid_cumsum_gpu_memory(frame, f, s, engine, token);
    handle->highlight_ratios_gpu_memory = create_highlight_ratio_map_gpu_memory(frame, f, s, engine, token);
  }
  if (flags & PREPARE_MAP_TEXTURES) {
    handle->bilateral_grid_blurred_texture = create_bilateral_grid_blurred_texture(frame, f, s, engine, token);
    handle->bilateral_grid_cumsum_texture = create_bilateral_grid_cumsum_texture(frame, f, s, engine, token);
    handle->highlight_ratios_texture = create_highlight_ratio_map_texture(frame, f, s, engine, token);
    // These come from the frame's own state, with no use of the shared one.
    handle->aux_textures = f->get_aux_textures(engine->job_system);
  }
  // The denoiser is looked up by data frame and noise amplitude, and the handle keeps the
  // reference for later use.
  if (flags & PREPARE_LOCK_DENOISER) {
    // Without colour information a new denoiser is not set up yet; the render sets it up.
    handle->denoiser =
        engine->get_or_create_denoiser(*frame->data_frame, nullptr, frame->adjustments->raw_noise_amplitude.value);
    log::pipeline().trace("EDF={} : Lock MSD {}", static_cast<const void *>(frame->data_frame.get()),
                          static_cast<const void *>(handle->denoiser.get()));
  }
  return handle;
}

std::shared_ptr<gpu::FrameBuffer> FastPipeline::get_frame_buffer(EngineFrame *frame, Engine *engine) {
  CV_ASSERT(frame != nullptr && frame->frame_state != nullptr, "Frame without pipeline state");
  return frame->frame_state->get_frame_buffer(engine->job_system);
}

void FastPipeline::render(const std::shared_ptr<PipelinePrepareHandle> &handle,
                          const std::shared_ptr<gpu::Texture> &target, const ds::ColorInfo &color_info,
                          jrs::ResRef<jrs::Signal> signal, bool realtime,
                          jrs::ResRef<jrs::Signal, jrs::k_optional> restart_signal, Engine *engine,
                          std::shared_ptr<jrs::SemaphoreToken> token, FrameView view) {
  // A null handle or one of another type casts to null, which the assertion catches before the
  // frame is touched.
  auto fast = std::dynamic_pointer_cast<FastPipelinePrepareHandle>(handle);
  CV_ASSERT(fast != nullptr && fast->frame != nullptr, "Not a prepare handle of this pipeline");
  // The raw pointers taken from here on rely on the handle, which owns the frame and is passed
  // along to render_block.
  EngineFrame *frame = fast->frame.get();
  std::shared_ptr<gpu::FrameBuffer> frame_buffer = get_frame_buffer(frame, engine);
  // Both signals, the token and the view are moved away here, so nothing after this call may use
  // them.
  render_block(fast, frame_buffer, target, color_info, std::move(signal), frame->frame_state.get(),
               frame->data_frame->shared_state.get(), realtime, std::move(restart_signal), engine, std::move(token),
               std::move(view));
}

}  // namespace corvane::pipeline
