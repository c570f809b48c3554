#include "pelmora/ui/components/EditTileComponent.h"

#include <cmath>

#include "pelmora/photo/PresetBitColors.h"
#include "pelmora/ui/components/BitsViz.h"
#include "vunt/Image.h"
#include "vunt/Rating.h"
#include "vunt/Statistic.h"

namespace pelmora::ui::components {

EditTileComponent::EditTileComponent(bool preset_tile, float header_height, float footer_height) {
  name = "Container";
  auto img = std::make_unique<vunt::Image>();
  img->corner_radius = 3.0f;
  img->keep_aspect = true;
  image = static_cast<vunt::Image *>(add(std::move(img)));
  if (!preset_tile) {
    auto r = std::make_unique<vunt::Rating>(5);
    r->star_radius = header_height * 0.5f;
    rating = static_cast<vunt::Rating *>(add(std::move(r)));
    const float d = 2 * std::floor(footer_height * 0.48f) + 1;
    for (vunt::Statistic **g : {&quality_gauge, &confidence_gauge}) {
      auto s = std::make_unique<vunt::Statistic>("", vunt::Statistic::RING);
      s->glyph_size = d;
      s->cached_text_width = -1;
      *g = static_cast<vunt::Statistic *>(add(std::move(s)));
    }
  } else {
    auto b = std::make_unique<BitsViz>(24, 3, 8);
    b->colors = photo::preset_bit_colors.data();
    bits = static_cast<BitsViz *>(add(std::move(b)));
  }
}

}  // namespace pelmora::ui::components
