/*
 * Keeps the settings of one frame and hands them out as FrameView copies, so a render in flight is
 * not touched by later changes to the frame. The size arithmetic lives in FrameView: the frame
 * builds a view, resolves it and copies the four results back.
 */
#include "corvane/engine_frame.h"

namespace corvane {

EngineFrame::EngineFrame(std::shared_ptr<EngineDataFrame> &&data_frame_, int32_t data_frame_lod_level_,
                         std::string &&name_)
    : data_frame(std::move(data_frame_)), data_frame_lod_level(data_frame_lod_level_),
      adjustments(std::make_shared<AdjustmentsModel>()), name(std::move(name_)), timers("engine", "EngineFrame") {}

FrameView EngineFrame::fields_of_view() const {
  FrameView v;
  v.geometry = geometry;
  v.data_frame_lod_level = data_frame_lod_level;
  v.max_render_width = max_render_width;
  v.max_render_height = max_render_height;
  v.render_width = render_width;
  v.render_height = render_height;
  v.fit_factor = fit_factor;
  v.output_bit_depth = output_bit_depth;
  v.fixed_size = fixed_size;
  v.fixed_width = fixed_width;
  v.fixed_height = fixed_height;
  v.quad_slots = quad_slots;
  return v;
}

FrameView EngineFrame::view_for_render(const AdjustmentsModel &model) {
  FrameView v = fields_of_view();
  v.adjustments = std::make_shared<AdjustmentsModel>(model);
  // fetch_add returns the count before the addition, so the first request gets 0 + 1 = 1 and 0
  // stays free for a view no render asked for.
  v.sequence = render_requests.fetch_add(1) + 1;
  return v;
}

bool EngineFrame::resolve_render_size(int32_t width, int32_t height) {
  FrameView v = fields_of_view();
  // The adjustments are shared here, not copied, because this view is gone when the call returns.
  v.adjustments = adjustments;
  const bool turned = v.resolve_render_size(width, height);
  geometry = v.geometry;
  render_width = v.render_width;
  render_height = v.render_height;
  fit_factor = v.fit_factor;
  return turned;
}

}  // namespace corvane
