// vunt::Image: a vector-graphics image fitted into the component, with placeholders while it
// loads or when it is missing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vunt/Component.h"

namespace vunt {

class Image : public Component {
 public:
  struct ImageSpec {
    enum Kind : int32_t { LOADING = 0, MISSING = 1, READY = 2 };
    int32_t kind = MISSING;
    uint16_t handle = 0xffff;
    int32_t width = 0, height = 0;
    std::string name;  // shown for a missing image
  };

  Image();

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;
  // A new size asks for a relayout (and a redraw); `redraw` asks for a redraw.
  void set_image(ImageSpec spec, bool redraw);
  void set_image_handle(uint16_t handle, int32_t width, int32_t height, bool redraw);
  void set_texture(uint16_t handle, int32_t width, int32_t height, bool redraw) {
    set_image_handle(handle, width, height, redraw);
  }

  bool shrinkable = false;
  bool keep_aspect = true;
  float corner_radius = 0;
  bool outline = true;
  ImageSpec spec;
  std::function<ImageSpec()> spec_provider;
};

}  // namespace vunt
