// Where the level-0 images of the decoders live: on the chosen compute device, else on the host.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "corvane/image_processing/ImageBuffers.h"

namespace corvane::ds {

// True when the start-up selection chose a GPU compute API.
bool gpu_selected();

// Planar width x height x 3: device memory only when a GPU compute API is
// chosen, else host memory. A failed device allocation is an Error of
// `category`, and so is a size the pipelines cannot take ("image too large").
Result<ImageU16> allocate_output(int32_t width, int32_t height, const char *category);
// The same in host memory whatever the compute API.
Result<ImageU16> allocate_host_output(int32_t width, int32_t height, const char *category);

}  // namespace corvane::ds
