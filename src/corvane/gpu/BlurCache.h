// corvane::gpu::BlurCache: what the last blur of an edit ran with, so an unchanged blur is skipped.
#pragma once

#include <array>
#include <cstdint>

#include "corvane/render_geometry.h"

namespace corvane::gpu {

struct BlurCache {
  float radius = -1.0f;  // no blur ran yet
  int32_t orientation = 0;
  RenderGeometry geometry;
  // The colour denoise blur holds white-balanced chromaticity: a new white needs a new blur.
  std::array<float, 3> white_balance{};
  uint64_t source_version = 0;
};

}  // namespace corvane::gpu
