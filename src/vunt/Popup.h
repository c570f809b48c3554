// vunt::Popup: a container shown above the root, placed against an anchor or the window.
#pragma once

#include <cstdint>
#include <functional>

#include "vunt/Container.h"

namespace vunt {

class Popup : public Container {
 public:
  struct Placement {
    int8_t pivot_x = 50, pivot_y = 50;    // point of the popup, percent of its size
    int8_t target_x = 0, target_y = 0;    // point of the anchor (or window), percent
    bool anchored = false;
  };
  enum PopupFlags : uint8_t { CLOSE_ON_OUTSIDE = 0x01, CHILDREN_HIT_ONLY = 0x02, NO_DIM = 0x04 };

  explicit Popup(Component *anchor = nullptr);
  ~Popup() override;

  // Inclusive on every edge; p in Gui coordinates.
  bool hit_test(vec2 p) const override;
  void layout(LayoutContext &ctx, int pass) override;
  // Asks the Gui to close this popup and every popup above it.
  void close();
  void close_then(const std::function<void()> &then);

  Placement placement;
  Component *anchor = nullptr;
  uint8_t popup_flags = CLOSE_ON_OUTSIDE;
  std::function<void()> on_close;
};

}  // namespace vunt

namespace vunt {
class Gui;
// Targets the popup at the mouse: target = int(mouse / root size x 100), toward zero.
void place_at_mouse(Popup::Placement &placement, Gui &gui);
}  // namespace vunt
