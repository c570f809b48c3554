/*
 * Resolves what size a render has, from the image size, the crop and the limits, and derives the
 * target size from that. The adjustments must be set before resolve_render_size, which reads crop
 * and orientation from them, and the target sizes follow it unless the size is fixed.
 */
#include "corvane/frame_view.h"

#include <algorithm>
#include <limits>

#include "base/log.h"

namespace corvane {

bool FrameView::resolve_render_size(int32_t width, int32_t height) {
  geometry.crop = adjustments->crop_parameters();
  const int32_t orientation = adjustments->orientation.value;
  // Clamps before narrowing, so a 64-bit limit beyond the int32 range becomes the largest int32
  // instead of wrapping to a negative one.
  auto limit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max())); };
  OutputSizeRequest request;
  request.geometry = &geometry;
  request.width = width;
  request.height = height;
  request.level = uint8_t(std::clamp(data_frame_lod_level, 0, 255));
  request.orientation = orientation;
  request.max_width = limit(max_render_width);
  request.max_height = limit(max_render_height);
  const ResolvedOutputSize resolved = resolve_output_size(request);
  geometry = resolved.geometry;
  render_width = int64_t(resolved.cropped_size.x());
  render_height = int64_t(resolved.cropped_size.y());
  fit_factor = resolved.fit_factor;
  log::pipeline().debug("Resolved render size to: {}x{}, with fit factor: {} to get {}x{}", render_width,
                        render_height, fit_factor, int64_t(resolved.render_size.x()),
                        int64_t(resolved.render_size.y()));
  return orientation >= 5;
}

int64_t FrameView::target_width() const {
  // The product is cut, not rounded: 1001 at a fit factor of 0.5 gives 500.
  return fixed_size ? fixed_width : int64_t(float(render_width) * fit_factor);
}

int64_t FrameView::target_height() const {
  return fixed_size ? fixed_height : int64_t(float(render_height) * fit_factor);
}

}  // namespace corvane
