// vunt::Event: one input event as a component receives it, with the mouse in its coordinates.
#pragma once

#include "platform/sdl/sdl3.h"
#include "vunt/Vec2.h"

namespace vunt {

struct Event {
  const SDL_Event *sdl = nullptr;  // mouse coordinates already in UI units; null when synthetic
  vec2 local;                      // mouse relative to the receiving component's top-left
  vec2 window;                     // mouse in Gui coordinates
  bool enter = false, leave = false;  // synthetic hover events only
  // Synthetic: the drag this component received ended without a release (the window lost the
  // focus, or the component left the tree); it ends its drag as it stands.
  bool drag_lost = false;
};

}  // namespace vunt
