// pelmora::EditStrengths: how strongly each of the 14 effect groups of a render is shown.
#pragma once

#include <algorithm>
#include <array>

#include "corvane/frame_view.h"

namespace pelmora {

struct EditStrengths {
  // {default 1, min 0, max 1, value 1} each: 1 shows an effect fully, 0 switches it off.
  std::array<corvane::QuadSlot, corvane::NUM_QUAD_SLOTS> strengths{};

  void set_all(float v) {
    for (corvane::QuadSlot &s : strengths) s.value = std::clamp(v, s.minimum, s.maximum);
  }
  std::array<float, corvane::NUM_QUAD_SLOTS> values() const {
    std::array<float, corvane::NUM_QUAD_SLOTS> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = strengths[i].value;
    return out;
  }
};

}  // namespace pelmora
