#include "vunt/RelativeDragging.h"

#include "vunt/Gui.h"

namespace vunt {

void RelativeDragging::start_drag(Component &c, vec2 point) {
  start = position = raw_position = point;
  dragging = true;
  moved = false;
  if (Gui *g = c.get_gui()) g->window_system().set_relative_mouse_mode(g->window, true);
}

vec2 RelativeDragging::drag_motion(const Event &event) {
  if (!event.sdl || event.sdl->type != SDL_EVENT_MOUSE_MOTION) return {0, 0};
  const vec2 step{sensitivity * event.sdl->motion.xrel, sensitivity * event.sdl->motion.yrel};
  position += step;
  raw_position += step;
  if (step.x != 0 || step.y != 0) moved = true;
  return step;
}

void RelativeDragging::stop_drag(Component &c, vec2 point) {
  if (!dragging) return;
  dragging = false;
  if (moved) {
    moved = false;
    warp_mouse_to(c, point);
  }
  if (Gui *g = c.get_gui()) g->window_system().set_relative_mouse_mode(g->window, false);
}

void RelativeDragging::warp_mouse_to(Component &c, vec2 point) {
  Gui *g = c.get_gui();
  if (!g) return;
  const vec2 p = (c.get_absolute_position() + point) * g->settings.scale;
  g->window_system().warp_mouse(g->window, p.x, p.y);
}

}  // namespace vunt
