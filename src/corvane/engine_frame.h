// corvane::EngineFrame: one edit's view of a data frame for one purpose (develop, export, thumbnail).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/adjustments/CropGeometry.h"
#include "corvane/common/halide_buffer.h"
#include "corvane/common/instance_tracker.h"
#include "corvane/common/timer_suite.h"
#include "corvane/engine_data_frame.h"
#include "corvane/frame_view.h"
#include "corvane/jrs/ResRef.h"
#include "corvane/pipeline/pipeline_frame_state.h"
#include "corvane/render_geometry.h"

namespace corvane::pipeline {
class Pipeline;
class FastPipelineFrameState;
}

namespace corvane {

// Slots of the develop pipeline that an engine frame can feed.
inline constexpr size_t NUM_FRAME_LOD_SLOTS = 6;

// Members go in reverse order: the pipeline's buffers (last to first) after the
// adjustments and before the data frame they came from.
struct EngineFrame : InstanceTracker<EngineFrame> {
  EngineFrame(std::shared_ptr<EngineDataFrame> &&data_frame_, int32_t data_frame_lod_level_, std::string &&name_);
  EngineFrame(const EngineFrame &) = delete;
  EngineFrame &operator=(const EngineFrame &) = delete;

  std::shared_ptr<EngineDataFrame> data_frame;
  int32_t data_frame_lod_level = 0;  // first level the frame renders from
  // The denoiser's result of a level, held until every tile of it is in its source texture.
  std::array<jrs::ResRef<HalideBuffer<uint16_t, 3>>, NUM_FRAME_LOD_SLOTS> level_results;
  pipeline::Pipeline *pipeline = nullptr;
  pipeline::FrameStatePtr<pipeline::FastPipelineFrameState> frame_state;  // made by `pipeline`
  std::shared_ptr<AdjustmentsModel> adjustments;
  std::array<QuadSlot, NUM_QUAD_SLOTS> quad_slots{};
  std::string name;
  float gpu_cost = 1.0f;
  std::function<int()> priority;
  // Set by the thread that asks for renders; each render works on its own FrameView of these.
  RenderGeometry geometry;
  uint8_t geometry_flag = 8;
  int64_t render_width = 0;
  int64_t render_height = 0;
  int64_t max_render_width = 0;  // 0: no limit
  int64_t max_render_height = 0;
  float fit_factor = 1.0f;
  int32_t output_bit_depth = 8;  // 8, 10 or 16
  // A target of exactly this size instead of the resolved render size times the fit factor.
  bool fixed_size = false;
  int64_t fixed_width = 0;
  int64_t fixed_height = 0;
  TimerSuite timers;
  std::atomic<uint64_t> render_requests{0};

  // Render size, fit factor and geometry at the frame's first level for an image of that
  // full-resolution size; true when the orientation turns the image by 90 degrees.
  bool resolve_render_size(int32_t width, int32_t height);
  // The frame's fields and a copy of `model` as the next render will draw them, on the
  // thread that sets the frame up; the copy is the render's alone.
  FrameView view_for_render(const AdjustmentsModel &model);

 private:
  FrameView fields_of_view() const;
};

}  // namespace corvane
