// vunt::RelativeDragging: a second base of widgets dragged with the pointer hidden and
// unbounded (relative mouse mode), which put the pointer back on what was dragged.
#pragma once

#include "vunt/Component.h"

namespace vunt {

class RelativeDragging {
 public:
  void start_drag(Component &c, vec2 point);
  // The step of a motion event (sensitivity x relative motion); (0, 0) for other events.
  vec2 drag_motion(const Event &event);
  void stop_drag(Component &c, vec2 point);
  void warp_mouse_to(Component &c, vec2 point);

  bool dragging = false;
  bool moved = false;
  float sensitivity = 1.0f;
  vec2 start;
  vec2 position;
  vec2 raw_position;
};

}  // namespace vunt
