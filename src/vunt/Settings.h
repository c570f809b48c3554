// vunt::Settings: the per-Gui settings (UI scale, wheel factors, debug levels, quality).
#pragma once

#include <cstdint>

namespace vunt {

enum class Colorscheme : uint32_t { DARK = 0, LIGHT = 1, SYSTEM = 2 };

struct Settings {
  enum class Quality : uint32_t { LOW = 0, MEDIUM = 1, HIGH = 2 };

  bool auto_root_size = true;  // window pixel-size changes resize the root
  uint32_t reset_flags = 0x26000;  // back-buffer reset flags on a size change
  uint32_t debug_draw = 0;    // 1: outline containers and name them; 2: children and clips too
  int32_t debug_layout = 0;   // non-zero prints the tree after every pass; levels of reports
  float scale = 1.0f;         // UI units = window coordinates / scale
  float wheel_factor = 1.0f;
  float wheel_gain = 1.0f;
  bool invert_wheel_x = false;
  bool invert_wheel_y = false;
  Quality quality = Quality::HIGH;
};

}  // namespace vunt
