#include "corvane/datasource/OutputImage.h"

#include "corvane/compute/Halide_GPU_Selector.h"

namespace corvane::ds {

bool gpu_selected() { return selected_compute_api_device_interface() != nullptr; }

Result<ImageU16> allocate_output(int32_t width, int32_t height, const char *category) {
  const halide_device_interface_t *device = selected_compute_api_device_interface();
  if (device == nullptr) return host_image(width, height);
  ImageU16 image(width, height, 3);
  if (const int rc = image.device_malloc(device, false, nullptr); rc != 0)
    return Error(category, "device allocation failed", rc, "halide pipeline error");
  return image;
}

}  // namespace corvane::ds
