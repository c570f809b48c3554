// pelmora::plugins::bindings::BlenderGridBindings ("GridKeyboardBindings"): keeps its place in the plugin order, with no keys of its own.
#pragma once

#include <string>

#include "pelmora/plugin.h"

namespace pelmora::plugins::bindings {

class BlenderGridBindings : public Plugin {
 public:
  explicit BlenderGridBindings(Application *app);
  bool input_event(const SDL_Event &event) override;
  std::string typed;
};

}  // namespace pelmora::plugins::bindings
