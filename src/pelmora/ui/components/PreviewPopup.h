// pelmora::ui::components::PreviewPopup: the focussed grid photo centred over the dimmed window, with "(Space to close)".
#pragma once

#include "vunt/Popup.h"

namespace vunt {
class Image;
}

namespace pelmora::ui::components {

class PreviewPopup : public vunt::Popup {
 public:
  PreviewPopup();
  void draw(vunt::DrawContext &ctx) override;

  // Where the hint's centre goes for a window of w × h and an image `image_height` high.
  static vunt::vec2 hint_centre(float w, float h, float image_height);

  vunt::Image *image = nullptr;  // its source and size are the preview plugin's
};

}  // namespace pelmora::ui::components
