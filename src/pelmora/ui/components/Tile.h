// pelmora::ui::components::Tile and TileType: one cell of a Masonry and the kind that makes, draws and frees it.
#pragma once

#include <cstdint>
#include <memory>

namespace vunt {
class Component;
struct DrawContext;
}  // namespace vunt

namespace pelmora::ui::components {

struct Tile {
  enum Flags : uint8_t { SELECTED = 1, FOCUSSED = 2 };

  uint32_t index = 0xF0000000u;  // position in the masonry, set by add_tile
  uint32_t flash_time = 0;       // ms tick of the last highlight_tile
  vunt::Component *component = nullptr;  // owned by the masonry's child list
  uint8_t flags = 0;
};

// One instance per masonry, owned by whoever owns the masonry.
class TileType {
 public:
  virtual ~TileType() = default;
  virtual Tile *create_tile() = 0;
  // Frees a record of create_tile; the masonry calls it after removing the tile's component.
  virtual void destroy_tile(Tile *tile) = 0;
  virtual std::unique_ptr<vunt::Component> create_component() = 0;
  // Lays out and draws one visible tile, in the masonry's coordinates.
  virtual void draw_tile(Tile *tile, vunt::DrawContext &ctx) = 0;

  float aspect_ratio = 1.0f;  // width / height
  float min_size = 150.0f;    // smallest tile edge: bounds the number of columns
  float max_size = 800.0f;    // largest tile edge
  bool show_priorities = false;
};

}  // namespace pelmora::ui::components
