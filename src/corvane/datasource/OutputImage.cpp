/*
 * Allocates the three-channel 16-bit images that decoders write into, after checking the size
 * against what the pipelines accept. The selected compute device decides between device and host
 * memory, and both routes report failure as an Error under the caller's category.
 */
#include "corvane/datasource/OutputImage.h"

#include <optional>
#include <string>

#include "corvane/compute/Halide_GPU_Selector.h"

namespace corvane::ds {

bool gpu_selected() { return selected_compute_api_device_interface() != nullptr; }

namespace {

// Sizes come from the file: refused before anything is allocated.
std::optional<Error> size_problem(int32_t width, int32_t height, const char *category) {
  // Three planes of two-byte samples take 6 bytes a pixel, so 20000 x 20000 needs 2.4e9 bytes and
  // exceeds the limit named in the message.
  if (ImageU16::fits_pipelines({width, height, 3})) return std::nullopt;
  return Error(category, "image too large", halide_error_code_buffer_allocation_too_large,
               std::to_string(width) + " x " + std::to_string(height) +
                   " pixels: the pipelines take at most 2^31 - 1 bytes");
}

}  // namespace

Result<ImageU16> allocate_host_output(int32_t width, int32_t height, const char *category) {
  if (auto problem = size_problem(width, height, category)) return std::move(*problem);
  return host_image(width, height);
}

Result<ImageU16> allocate_output(int32_t width, int32_t height, const char *category) {
  const halide_device_interface_t *device = selected_compute_api_device_interface();
  if (device == nullptr) return allocate_host_output(width, height, category);
  if (auto problem = size_problem(width, height, category)) return std::move(*problem);
  ImageU16 image(width, height, 3);
  // A nonzero code becomes an Error; there is no fallback to host memory.
  if (const int rc = image.device_malloc(device, false, nullptr); rc != 0)
    return Error(category, "device allocation failed", rc, "halide pipeline error");
  return image;
}

}  // namespace corvane::ds
