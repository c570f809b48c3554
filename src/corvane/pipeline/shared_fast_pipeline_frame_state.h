// corvane::pipeline::SharedFastPipelineFrameState: what the develop pipeline keeps per photo and
// shares between all its edits: per level of detail the packed upload, the source texture and
// the denoised-tile grid; once the bilateral grid and the highlight-ratio map.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include <Eigen/Core>

#include "corvane/common/memory_buffer.h"
#include "corvane/engine_data_frame_lod.h"
#include "corvane/adjustments/GPUPhotoMemoryFormat.h"
#include "corvane/gpu/Texture.h"
#include "corvane/image_processing/BilateralGrid.h"
#include "corvane/jrs/ResSlot.h"
#include "corvane/jrs/Signal.h"
#include "corvane/pipeline/denoising_tile.h"
#include "corvane/pipeline/frame_state_name.h"
#include "corvane/pipeline/pipeline_frame_state.h"
#include "corvane/pipeline/tile_grid.h"
#include "platform/gfx/gfx.h"

namespace corvane::BLADE {
struct BLADE_Multiscale_FilterBank_Array;
}

namespace corvane::pipeline {

using GpuMemory = MemoryBuffer<uint8_t>;
using TextureSlot = jrs::ResSlot<gpu::Texture, jrs::k_destroy_on_gpu>;
using TextureRef = jrs::ResRef<gpu::Texture, jrs::k_destroy_on_gpu>;

// One renderable level of detail of a photo. Members go in the order of release.
struct SharedPerLOD_FastPipelineFrameState {
  uint16_t lod = 0;
  int32_t width = 0;  // as packed; written by the packing job, read by the upload
  int32_t height = 0;
  std::mutex src_texture_mutex;  // guards src_texture, read and written
  std::weak_ptr<gpu::Texture> src_texture;
  jrs::ResSlot<jrs::Signal> src_texture_up_to_date;  // READY when the texture holds the level
  TileGrid<DenoisingTile> grid;  // set up and reset by renders
  std::atomic<uint32_t> grid_tile_count{0};  // the grid's tiles, for the render job's thread
  // Written by uploads and renders, which may run on different threads. An upload counts
  // only into the grid it was scheduled for: a reset starts a new generation.
  std::mutex tile_count_mutex;
  uint32_t grid_generation = 0;
  std::atomic<uint32_t> uploaded_tile_count{0};
  std::atomic<bool> has_denoised_tiles{false};
  std::atomic<bool> denoising_complete{false};
  bgfx::TextureFormat::Enum texture_format = bgfx::TextureFormat::Count;
  gpu::GPUPhotoMemoryFormat gpu_memory_format = gpu::GPUPhotoMemoryFormat::RGBa16;
  jrs::ResSlot<GpuMemory> gpu_memory;  // the packed level
};

class SharedFastPipelineFrameState : public PipelineFrameState {
 public:
  static constexpr size_t LOD_SLOTS = 6;

  SharedFastPipelineFrameState(std::string_view name, jrs::AllocatorReference allocator);
  SharedFastPipelineFrameState(const SharedFastPipelineFrameState &) = delete;
  SharedFastPipelineFrameState &operator=(const SharedFastPipelineFrameState &) = delete;
  ~SharedFastPipelineFrameState() override = default;  // members release in the order above

  // Held while a render of any of the photo's frames builds its jobs, while a prepare makes
  // their source textures and while a drawing job lets go of the denoiser's level results:
  // all read and reset the tile grids.
  std::mutex render_mutex;
  // What the last render saw of the denoiser (the render keeps them).
  const BLADE::BLADE_Multiscale_FilterBank_Array *filter_bank_seen = nullptr;
  float noise_amplitude_seen = 0.0f;
  int32_t denoising_lod_count = 0;
  uint16_t filter_bank_generation = 0;
  std::array<SharedPerLOD_FastPipelineFrameState, LOD_SLOTS> per_lod;
  float bilateral_grid_mean_log_luminance = 0.0f;
  jrs::ResSlot<int32_t> bilateral_grid_lod_level;
  jrs::ResSlot<LodRef> bilateral_grid_lod_resref;  // the level the maps are built from
  jrs::ResSlot<image_processing::BilateralGrid> bilateral_grid;
  jrs::ResSlot<GpuMemory> bilateral_grid_blurred_gpu_memory;
  TextureSlot bilateral_grid_blurred_texture;
  Eigen::Vector2f bilateral_grid_sample_correction_factor = Eigen::Vector2f(1.0f, 1.0f);
  jrs::ResSlot<GpuMemory> bilateral_grid_cumsum_gpu_memory;
  TextureSlot bilateral_grid_cumsum_texture;
  jrs::ResSlot<GpuMemory> highlight_ratios_gpu_memory;
  TextureSlot highlight_ratios_texture;
  FrameStateName name;
};

}  // namespace corvane::pipeline
