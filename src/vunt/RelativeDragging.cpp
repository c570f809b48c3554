/*
 * Runs a drag in relative mouse mode: start_drag switches the mode on, drag_motion adds up scaled
 * steps, and stop_drag or cancel_drag ends it. Both ends use the window remembered at the start.
 */
#include "vunt/RelativeDragging.h"

#include "vunt/Gui.h"

namespace vunt {

RelativeDragging::~RelativeDragging() { cancel_drag(); }

void RelativeDragging::start_drag(Component &c, vec2 point) {
  start = position = raw_position = point;
  dragging = true;
  moved = false;
  if (Gui *g = c.get_gui()) {
    m_system = &g->window_system();
    m_window = g->window;
    m_system->set_relative_mouse_mode(m_window, true);
  }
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
  // A press without motion skips the warp, so a plain click leaves the pointer alone.
  if (moved) {
    moved = false;
    warp_mouse_to(c, point);
  }
  release_pointer();
}

bool RelativeDragging::cancel_drag() {
  if (!dragging) return false;
  dragging = false;
  moved = false;
  release_pointer();
  return true;
}

void RelativeDragging::release_pointer() {
  if (m_system) m_system->set_relative_mouse_mode(m_window, false);
  // Cleared so that a later release finds nothing to switch off.
  m_system = nullptr;
  m_window = nullptr;
}

void RelativeDragging::warp_mouse_to(Component &c, vec2 point) {
  Gui *g = c.get_gui();
  if (!g) return;
  // Component units become window coordinates: at scale 2, position 100 plus point 10 gives 220.
  const vec2 p = (c.get_absolute_position() + point) * g->settings.scale;
  g->window_system().warp_mouse(g->window, p.x, p.y);
}

}  // namespace vunt
