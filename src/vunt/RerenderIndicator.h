// vunt::RerenderIndicator: a debug box that changes colour and counts up at every draw, so a
// UI that redraws continuously shows it.
#pragma once

#include <cstdint>

#include "vunt/Component.h"

namespace vunt {

class RerenderIndicator : public Component {
 public:
  RerenderIndicator();
  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;

  uint32_t counter = 0;
};

}  // namespace vunt
