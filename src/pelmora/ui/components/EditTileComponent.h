// pelmora::ui::components::EditTileComponent: the card of one edit tile: its thumbnail, rating and gauges or bits.
#pragma once

#include "vunt/Container.h"

namespace vunt {
class Image;
class Rating;
class Statistic;
}  // namespace vunt

namespace pelmora::ui::components {

class BitsViz;

// Placed and drawn by EditTileType::draw_tile; clicks reach the masonry's listener.
class EditTileComponent : public vunt::Container {
 public:
  EditTileComponent(bool preset_tile, float header_height, float footer_height);
  void layout(vunt::LayoutContext &, int) override {}

  vunt::Image *image = nullptr;
  vunt::Rating *rating = nullptr;              // photo tiles
  vunt::Statistic *quality_gauge = nullptr;    // photo tiles
  vunt::Statistic *confidence_gauge = nullptr;  // photo tiles
  BitsViz *bits = nullptr;                      // preset tiles
};

}  // namespace pelmora::ui::components
