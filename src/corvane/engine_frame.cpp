#include "corvane/engine_frame.h"

namespace corvane {

EngineFrame::EngineFrame(std::shared_ptr<EngineDataFrame> &&data_frame_, int32_t data_frame_lod_level_,
                         std::string &&name_)
    : data_frame(std::move(data_frame_)), data_frame_lod_level(data_frame_lod_level_),
      adjustments(std::make_shared<AdjustmentsModel>()), name(std::move(name_)), timers("engine", "EngineFrame") {}

}  // namespace corvane
