/*
 * Builds callbacks that ask the frame for its priority on each call, so one made earlier still
 * reports the current value; both public overloads share one template.
 */
#include "corvane/priority_indicator.h"

#include "corvane/engine_data_frame.h"
#include "corvane/engine_frame.h"

namespace corvane {

namespace {

template <typename Frame>
std::function<int()> indicator(const std::shared_ptr<Frame> &frame, int offset) {
  return [weak = std::weak_ptr<Frame>(frame), offset]() -> int {
    // The locked pointer keeps the frame alive until priority() returns, even if its other owners
    // let go meanwhile.
    const std::shared_ptr<Frame> f = weak.lock();
    if (!f) return k_orphan_priority;
    // Scheduler threads call this: an uninstalled function must not throw there.
    return (f->priority ? f->priority() : 0) + offset;
  };
}

}  // namespace

std::function<int()> create_priority_indicator(const std::shared_ptr<EngineFrame> &frame, int offset) {
  return indicator(frame, offset);
}

std::function<int()> create_priority_indicator(const std::shared_ptr<EngineDataFrame> &frame, int offset) {
  return indicator(frame, offset);
}

}  // namespace corvane
