#include "pelmora/ui/display_scale.h"

#include <algorithm>
#include <cmath>

namespace pelmora::ui {

float display_ui_scale(float dpi, float pixel_density) {
  if (!std::isfinite(dpi) || !(dpi > 0)) return 1.0f;
  const float density = std::isfinite(pixel_density) && pixel_density > 1.0f ? pixel_density : 1.0f;
  // Quarter steps: a physical size rounded to whole millimetres, or a panel a few DPI off 96,
  // must not blur every line by a scale of 1.04. Never below 1: a low figure is more often a
  // wrong physical size than a coarse screen, and fewer pixels per glyph only hurt legibility.
  const float scale = std::round(dpi / 96.0f / density * 4.0f) / 4.0f;
  return std::clamp(scale, 1.0f, 3.0f);
}

}  // namespace pelmora::ui
