// corvane::pipeline::LodSelection: the three levels of detail a render samples for a zoom,
// and how far between the first two it lies.
#pragma once

#include <array>
#include <cstdint>

namespace corvane::pipeline {

// The coarsest level a render samples.
inline constexpr int32_t k_coarsest_render_lod = 5;

struct LodSelection {
  float lod_float = 0.0f;
  std::array<int32_t, 3> lods{};  // L0, L1, L2, each at most k_coarsest_render_lod
  float lod_fraction = 0.0f;
};

// zoom: output pixels per full-resolution pixel. A zoom of 1 or more shows
// `data_frame_lod_level`; a non-finite or non-positive zoom gives a finite choice as well.
LodSelection select_lods(double zoom, int32_t data_frame_lod_level);

}  // namespace corvane::pipeline
