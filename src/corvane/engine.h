// corvane::Engine: the raw engine: job system, start-up loads, data frames, engine frames and their levels of detail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "corvane/datasource/DataSourceNew.h"
#include "corvane/engine_data_frame.h"
#include "corvane/engine_data_frame_lod.h"
#include "corvane/engine_frame.h"
#include "corvane/engine_memory_pools.h"
#include "corvane/gpu/EffectsRenderer.h"
#include "corvane/adjustments/GPUPhotoMemoryFormat.h"
#include "corvane/integer_memory_usage.h"
#include "corvane/jrs/JRS.h"
#include "corvane/pipeline/pipeline.h"

namespace rawspeed {
class CameraMetaData;
}

namespace corvane {

using FilterBankArrays = std::vector<FilterBankArrayPtr>;

// Where the start-up loads read from, relative to the working directory.
struct EngineResources {
  std::filesystem::path camera_database = "res/corvane/cameras.xml";
  std::filesystem::path denoising_filters =
      "res/corvane/phase5_ms_denoise_sfb_ifs7_gfs3_2taps_quadruple_snrbuckets_soebucket.blade";
};

// Job priorities of the two start-up loads: ahead of everything else.
inline constexpr int32_t k_priority_load_cameras = 2147483647;
inline constexpr int32_t k_priority_load_filters = 2147483646;

// Limit of "semaphore photos": max(2, workers / 2), or PM_MAX_CONCURRENT_PHOTOS clamped to 1..32.
int32_t max_concurrent_photos_from_environment(int32_t workers);

class alignas(64) Engine {
 public:
  explicit Engine(EngineMemoryPools &pools, EngineResources resources = {});
  ~Engine();
  Engine(const Engine &) = delete;
  Engine &operator=(const Engine &) = delete;

  // Waits until no launched job is unfinished, then stops every thread.
  void shutdown();
  // Marks the calling thread as the job system's GPU thread and, once the graphics layer
  // runs, sets up the effects renderer (a failure is logged here and fails every render).
  void init_gpu();
  void set_pipeline(pipeline::Pipeline *pipeline_) { pipeline = pipeline_; }

  // Wait for their start-up load; a failed load is returned as its Error.
  Result<const rawspeed::CameraMetaData *> get_camera_metadata();
  Result<const FilterBankArrays *> get_denoising_filter_banks();

  // Main thread, between two reset_view_ids.
  uint16_t next_view_id(const char *name);
  void reset_view_ids() { view_counter = 0; }

  // Builds a data frame; launches nothing.
  std::unique_ptr<EngineDataFrame> create_data_frame(ds::DataSource &&source);
  std::unique_ptr<EngineFrame> create_frame(std::shared_ptr<EngineDataFrame> &&data_frame,
                                            int data_frame_lod_level, std::string &&name);

  // The pipeline's preparation of an edit (the pipeline must be set).
  std::shared_ptr<pipeline::PipelinePrepareHandle> prepare(const std::shared_ptr<EngineFrame> &frame,
                                                           pipeline::PrepareFlags flags,
                                                           std::shared_ptr<jrs::SemaphoreToken> token);
  std::shared_ptr<gpu::FrameBuffer> get_frame_buffer(const std::shared_ptr<EngineFrame> &frame);
  // Builds the render's jobs; `signal` must be set up and not READY. The render draws the
  // frame and its adjustments as they are now, on the calling thread, which must be the one
  // that sets the frame up.
  void render(const std::shared_ptr<pipeline::PipelinePrepareHandle> &handle, const std::shared_ptr<gpu::Texture> &target,
              const ds::ColorInfo &color_info, jrs::ResRef<jrs::Signal> signal, bool realtime,
              jrs::ResRef<jrs::Signal, jrs::k_optional> restart_signal, std::shared_ptr<jrs::SemaphoreToken> token);
  // As above with a view taken earlier (EngineFrame::view_for_render), from any thread.
  void render(const std::shared_ptr<pipeline::PipelinePrepareHandle> &handle, const std::shared_ptr<gpu::Texture> &target,
              const ds::ColorInfo &color_info, jrs::ResRef<jrs::Signal> signal, bool realtime,
              jrs::ResRef<jrs::Signal, jrs::k_optional> restart_signal, std::shared_ptr<jrs::SemaphoreToken> token,
              FrameView view);

  // Levels of detail: a reference to level i, creating its jobs when this call claims it.
  LodRef get_lod(const std::shared_ptr<EngineDataFrame> &frame, size_t i,
                 std::shared_ptr<jrs::SemaphoreToken> token);
  // For a caller that has claimed slot i itself.
  void create_lod_job(const std::shared_ptr<EngineDataFrame> &frame, const LodRef &lod, size_t i,
                      std::shared_ptr<jrs::SemaphoreToken> token);
  void load_base_lod(const std::shared_ptr<EngineDataFrame> &frame, const LodRef &lod,
                     std::shared_ptr<jrs::SemaphoreToken> token);
  // Set up, not launched; owns `by_product` from now on.
  std::shared_ptr<jrs::Job> create_loading_step_job(const std::shared_ptr<EngineDataFrame> &frame,
                                                    const LodRef &lod, int step,
                                                    std::unique_ptr<ds::LoadingByProduct> by_product,
                                                    std::shared_ptr<jrs::SemaphoreToken> token);
  void create_next_lod(const std::shared_ptr<EngineDataFrame> &frame, size_t i, const LodRef &lod,
                       std::shared_ptr<jrs::SemaphoreToken> token);
  // Levels starting_lod to 9; from level 3 on through denoised_data_frame_lod.
  std::vector<LodRef> get_lod_chain(const std::shared_ptr<EngineDataFrame> &frame, size_t starting_lod,
                                    std::shared_ptr<jrs::SemaphoreToken> token);

  // Denoised level i while denoising is due for it, else the plain level.
  LodRef denoised_data_frame_lod(const std::shared_ptr<EngineDataFrame> &frame, size_t i,
                                 std::shared_ptr<jrs::SemaphoreToken> token);
  // New denoiser settings; the denoised levels they touch are made again on request.
  void apply_denoiser_settings(EngineDataFrame &frame, FilterBankArrayPtr filter_banks, float noise_amplitude);
  // The frame's tiled denoiser, set up for the photo's size when `size` is given;
  // a stale one is retired and replaced. Empty while the frame has no filter banks.
  std::shared_ptr<pipeline::TiledMultiscaleDenoiser> get_or_create_denoiser(EngineDataFrame &frame,
                                                                           const ds::ColorInfo *size,
                                                                           float noise_amplitude);

  EngineMemoryPools &pools;
  jrs::ResSlot<std::unique_ptr<rawspeed::CameraMetaData>> camera_metadata_slot;
  jrs::ResRef<std::unique_ptr<rawspeed::CameraMetaData>> camera_metadata;
  int32_t max_concurrent_photos = 1;
  uint16_t view_counter = 0;
  pipeline::Pipeline *pipeline = nullptr;
  // How levels of detail are packed for the GPU; RGBa16, never changed.
  gpu::GPUPhotoMemoryFormat gpu_memory_format = gpu::GPUPhotoMemoryFormat::RGBa16;
  jrs::ResSlot<FilterBankArrays> denoising_filter_banks_slot;
  jrs::ResRef<FilterBankArrays> denoising_filter_banks;
  jrs::JobSystem job_system;
  int32_t photo_semaphore = -1;
  // Used by render jobs on the GPU thread only; released before the job system.
  gpu::EffectsRenderer effects_renderer;

 private:
  void launch_start_up_loads();

  EngineResources m_resources;
};

// Denoised levels due for (array, amplitude), at most the number of denoised slots.
size_t denoised_lod_count(const BLADE::BLADE_Multiscale_FilterBank_Array *filter_banks, float noise_amplitude);

}  // namespace corvane
