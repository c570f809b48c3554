/*
 * Names the photo's resource slots and gives them their allocator, so that renders can later
 * acquire them; nothing is packed, uploaded or computed at this point.
 */
#include "corvane/pipeline/shared_fast_pipeline_frame_state.h"

#include "corvane/pipeline/interned_text.h"

namespace corvane::pipeline {

SharedFastPipelineFrameState::SharedFastPipelineFrameState(std::string_view name_, jrs::AllocatorReference allocator) {
  // Static, so the pointers handed to `setup` stay valid for the life of the program. The list has
  // one entry per slot; raising `LOD_SLOTS` without adding names would leave null pointers at its
  // end.
  static constexpr const char *k_texture_names[LOD_SLOTS] = {
      "SharedFPFS [LoD 0]::src_texture up-to-date", "SharedFPFS [LoD 1]::src_texture up-to-date",
      "SharedFPFS [LoD 2]::src_texture up-to-date", "SharedFPFS [LoD 3]::src_texture up-to-date",
      "SharedFPFS [LoD 4]::src_texture up-to-date", "SharedFPFS [LoD 5]::src_texture up-to-date"};
  static constexpr const char *k_memory_names[LOD_SLOTS] = {
      "SharedFPFS [LoD 0]::gpu_memory", "SharedFPFS [LoD 1]::gpu_memory", "SharedFPFS [LoD 2]::gpu_memory",
      "SharedFPFS [LoD 3]::gpu_memory", "SharedFPFS [LoD 4]::gpu_memory", "SharedFPFS [LoD 5]::gpu_memory"};
  // Has to come before the description, which is made from the stored name and not from the
  // argument.
  name.assign(name_);
  // The state's name, in storage that outlives a resource whose destruction waits for the GPU thread.
  const char *description = interned_text(name.view());
  for (size_t i = 0; i < LOD_SLOTS; ++i) {
    // Not just a label: `create_src_texture` uses it as the index into the prepare handle's own
    // levels.
    per_lod[i].lod = uint16_t(i);
    per_lod[i].src_texture_up_to_date.setup(k_texture_names[i], description, allocator);
    per_lod[i].gpu_memory.setup(k_memory_names[i], description, allocator);
  }
  // From here on there is one slot per photo, whatever the number of levels.
  bilateral_grid.setup("SharedFPFS::bilateral_grid", description, allocator);
  bilateral_grid_lod_level.setup("SharedFPFS::bilateral_grid_lod_level", description, allocator);
  bilateral_grid_lod_resref.setup("SharedFPFS::bilateral_grid_lod_resref", description, allocator);
  bilateral_grid_blurred_gpu_memory.setup("SharedFPFS::bilateral_grid_blurred_gpu_memory", description, allocator);
  bilateral_grid_blurred_texture.setup("SharedFPFS::bilateral_grid_blurred_texture", description, allocator);
  bilateral_grid_cumsum_gpu_memory.setup("SharedFPFS::bilateral_grid_cumsum_gpu_memory", description, allocator);
  bilateral_grid_cumsum_texture.setup("SharedFPFS::bilateral_grid_cumsum_texture", description, allocator);
  highlight_ratios_gpu_memory.setup("SharedFPFS::highlight_ratios_gpu_memory", description, allocator);
  highlight_ratios_texture.setup("SharedFPFS::highlight_ratios_texture", description, allocator);
}

}  // namespace corvane::pipeline
