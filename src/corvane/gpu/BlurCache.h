// corvane::gpu::BlurCache: what the last blur of an edit ran with, so an unchanged blur is skipped.
#pragma once

#include <cstdint>

#include "corvane/render_geometry.h"

namespace corvane::gpu {

struct BlurCache {
  float radius = -1.0f;  // no blur ran yet
  int32_t orientation = 0;
  RenderGeometry geometry;
};

}  // namespace corvane::gpu
