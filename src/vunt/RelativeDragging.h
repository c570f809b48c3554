// vunt::RelativeDragging: a second base of widgets dragged with the pointer hidden and
// unbounded (relative mouse mode), which put the pointer back on what was dragged.
#pragma once

#include "platform/sdl/window_system.h"
#include "vunt/Component.h"

namespace vunt {

class RelativeDragging {
 public:
  RelativeDragging() = default;
  RelativeDragging(const RelativeDragging &) = delete;
  RelativeDragging &operator=(const RelativeDragging &) = delete;
  // A widget that goes away mid-drag gives the pointer back.
  ~RelativeDragging();

  void start_drag(Component &c, vec2 point);
  // The step of a motion event (sensitivity x relative motion); (0, 0) for other events.
  vec2 drag_motion(const Event &event);
  void stop_drag(Component &c, vec2 point);
  // Ends a drag without a release (the window lost the focus, the widget leaves the tree):
  // relative mode off, the pointer left where it is. False when no drag was running.
  bool cancel_drag();
  void warp_mouse_to(Component &c, vec2 point);

  bool dragging = false;
  bool moved = false;
  float sensitivity = 1.0f;
  vec2 start;
  vec2 position;
  vec2 raw_position;

 private:
  void release_pointer();

  // Where relative mode was switched on: the widget may have left its Gui since.
  sdl3::WindowSystem *m_system = nullptr;
  SDL_Window *m_window = nullptr;
};

}  // namespace vunt
