// corvane::EngineDataFrameLOD: one level of detail of an opened photo, a planar 16-bit RGB image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "corvane/common/halide_buffer.h"
#include "corvane/jrs/ResRef.h"

namespace corvane {

inline constexpr size_t MAX_NUM_LODS = 10;
// Levels 0 to 5 can be served denoised.
inline constexpr size_t NUM_DENOISED_LOD_SLOTS = 6;

struct EngineDataFrameLOD {
  HalideBuffer<uint16_t, 3> image{0, 0, 0};  // x, y, channel; planar
  int32_t level = 0;
  float scale = 1.0f;  // width of this level / width of level 0
};

using LodRef = jrs::ResRef<std::unique_ptr<EngineDataFrameLOD>>;

}  // namespace corvane
