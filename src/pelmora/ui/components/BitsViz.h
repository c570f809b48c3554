// pelmora::ui::components::BitsViz: a mask of adjustment groups as a grid of squares, chosen bits large and bright.
#pragma once

#include <cstdint>

#include "vunt/Component.h"

namespace pelmora::ui::components {

class BitsViz : public vunt::Component {
 public:
  struct Square {
    float x, y, w, h;
    uint32_t color;
  };

  BitsViz(int count, int rows, int columns);

  void layout(vunt::LayoutContext &ctx, int pass) override;
  void draw(vunt::DrawContext &ctx) override;

  // Bit i, filled column by column; in the component's coordinates.
  Square square(int bit, bool dark) const;

  int count;
  int rows, columns;
  uint64_t mask = 0;
  const uint32_t *colors = nullptr;  // one packed colour per bit, or none
};

}  // namespace pelmora::ui::components
