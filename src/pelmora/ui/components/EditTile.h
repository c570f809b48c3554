// pelmora::ui::components::EditTile: the tile record of one edit in a Masonry, with its thumbnail and render state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "corvane/common/instance_tracker.h"
#include "pelmora/Handles.h"
#include "pelmora/ui/components/TextureToImageHandleSyncer.h"
#include "pelmora/ui/components/Tile.h"

namespace corvane::jrs {
class Job;
}
namespace pelmora::photo {
class Edit;
}

namespace pelmora::ui::components {

struct EditTile : Tile, corvane::InstanceTracker<EditTile> {
  std::shared_ptr<photo::Edit> edit;
  std::unique_ptr<TextureToImageHandleSyncer> syncer;
  std::shared_ptr<corvane::jrs::Job> job;  // the pending thumbnail update
  EditRenderHandle render;                 // the last thumbnail render
  std::atomic<uint32_t> render_in_flight{0};
  int32_t render_generation = -1;
  uint8_t dirty = 0;              // bit 0: a render was asked for while one was pending
  int32_t last_frame_number = -1;  // the graphics frame in which its last update finished
  uint32_t gauge_state = 0;       // bits 0-1 quality, 2-3 confidence: 0 unset, 1 "-", 2 a value
  uint8_t image_bound = 0;
  // Held weakly by the tile's pending jobs: once the tile is gone they do nothing.
  std::shared_ptr<uint8_t> alive = std::make_shared<uint8_t>(0);
};

}  // namespace pelmora::ui::components
