// pelmora::plugins::bindings::GridBindings: the grid's keys (focus, selection, album, rotation, tile size) and Ctrl+wheel.
#pragma once

#include <cstdint>

#include "pelmora/plugin.h"

namespace pelmora::plugins::bindings {

class GridBindings : public Plugin {
 public:
  explicit GridBindings(Application *app);
  bool input_event(const SDL_Event &event) override;

  // One wheel notch of `amount` at `timestamp_ns`: +1 a larger tile, -1 a smaller one, 0 none.
  int accumulate_wheel(uint64_t timestamp_ns, float amount);

  uint64_t last_wheel_time = 0;
  float wheel_accumulator = 0;
};

}  // namespace pelmora::plugins::bindings
