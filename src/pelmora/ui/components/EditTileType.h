// pelmora::ui::components::EditTileType: the tile kind of edits, in photo-grid or preset mode: makes, draws and frees edit tiles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <foonathan/memory/memory_pool.hpp>

#include "pelmora/ui/components/EditTile.h"
#include "pelmora/ui/components/Tile.h"

namespace corvane::jrs {
class JobSystem;
}
namespace vunt {
class Theme;
}

namespace pelmora::ui::components {

class EditTileType : public TileType {
 public:
  // How a tile looks this frame; drawn by draw_tile.
  struct Appearance {
    float opacity = 1.0f;
    uint32_t card_color = 0;
    bool outline = false;
    uint32_t outline_color = 0;
    float outline_width = 0, outline_inset = 0;
    uint32_t title_color = 0;
  };

  explicit EditTileType(bool preset_tiles);
  ~EditTileType() override;

  Tile *create_tile() override;
  void destroy_tile(Tile *tile) override;
  std::unique_ptr<vunt::Component> create_component() override;
  void draw_tile(Tile *tile, vunt::DrawContext &ctx) override;

  EditTile *create_edit_tile() { return static_cast<EditTile *>(create_tile()); }
  Appearance appearance(const EditTile &tile, uint64_t now_ms, const vunt::Theme &theme, int depth) const;
  // Brings both gauges to the state of the edit's features and automatic-edit confidence.
  void update_gauges(EditTile &tile) const;

  bool preset_tiles;
  float padding = 7.0f;
  float image_margin = 4.0f;
  float header_height = 11.0f;
  float footer_height = 21.0f;

 private:
  foonathan::memory::memory_pool<> m_pool;
};

// The tile's flash: 4t(1-t) over 450 ms after `flash_time`, 0 outside it.
float tile_flash_pulse(uint32_t flash_time, uint64_t now_ms);
// "E {:+05} | P {:+05}".
std::string tile_priority_text(int32_t edit_priority, int32_t photo_priority);

// The job that moves the tile's current render (stored in tile->render first) into its
// image; not launched. Empty without a syncer. `on_done(tile, ok)` runs on the main thread.
std::shared_ptr<corvane::jrs::Job> create_update_thumbnail_job(EditTile *tile, corvane::jrs::JobSystem *jobs,
                                                               std::function<void(EditTile *, bool)> on_done);

}  // namespace pelmora::ui::components
