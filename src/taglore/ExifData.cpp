/*
 * Compares the recorded images by pixel area to settle on one orientation for the whole file.
 */
#include "taglore/ExifData.h"

namespace taglore {

uint16_t ExifData::largest_image_orientation() const {
  uint64_t best_area = 0;
  uint16_t best = 0;
  for (uint8_t i = 0; i < image_count; ++i) {
    const ImageDescriptor &im = images[i];
    if (!im.orientation.is_set) continue;
    const uint64_t area = uint64_t(im.image_width.value) * im.image_height.value;
    // While best is 0 nothing has been taken yet, so an image without a size (area 0) can still
    // supply one.
    if (best == 0 || area > best_area) {
      best_area = area;
      best = im.orientation.value;
    }
  }
  if (best == 0 && orientation.is_set) best = orientation.value;
  return best >= 1 && best <= 8 ? best : 1;
}

}  // namespace taglore
