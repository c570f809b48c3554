// corvane::FrameView: what one render of a frame draws, copied when the render is asked for,
// so the frame and its adjustments can change for the next render while this one is in flight.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/render_geometry.h"

namespace corvane {

inline constexpr size_t NUM_QUAD_SLOTS = 14;

// A render parameter in the adjustment model's order: default, minimum, maximum, value.
struct QuadSlot {
  float default_value = 1.0f;
  float minimum = 0.0f;
  float maximum = 1.0f;
  float value = 1.0f;
};

struct FrameView {
  std::shared_ptr<AdjustmentsModel> adjustments;  // the render's own copy
  RenderGeometry geometry;
  int32_t data_frame_lod_level = 0;
  int64_t max_render_width = 0;  // 0: no limit
  int64_t max_render_height = 0;
  int64_t render_width = 0;  // resolved by resolve_render_size
  int64_t render_height = 0;
  float fit_factor = 1.0f;
  int32_t output_bit_depth = 8;
  bool fixed_size = false;
  int64_t fixed_width = 0;
  int64_t fixed_height = 0;
  std::array<QuadSlot, NUM_QUAD_SLOTS> quad_slots{};
  // The order in which the frame's renders were asked for, from 1.
  uint64_t sequence = 0;

  // Render size, fit factor and geometry at the first level for an image of that
  // full-resolution size; true when the orientation turns the image by 90 degrees.
  bool resolve_render_size(int32_t width, int32_t height);
  // The target: the fixed size, or the resolved size times the fit factor.
  int64_t target_width() const;
  int64_t target_height() const;
};

}  // namespace corvane
