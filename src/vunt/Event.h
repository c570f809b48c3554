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
};

}  // namespace vunt
