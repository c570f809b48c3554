// vunt::Animator: an animation of one component, stepped once per frame by the Gui.
#pragma once

#include <functional>

namespace vunt {

class Component;

struct Animator {
  Component *component = nullptr;
  float total = 0;  // seconds since it started
  float dt = 0;     // seconds of the last step
  float values[4] = {0, 0, 0, 0};  // the owner's (a scroller keeps start and target here)
  // True when the animation is finished.
  std::function<bool(Animator &)> step;
};

}  // namespace vunt
