// corvane::create_priority_indicator: the priority function of every job that works for a frame.
#pragma once

#include <functional>
#include <memory>

namespace corvane {

class EngineDataFrame;
struct EngineFrame;

// Priority of jobs whose frame is gone: ahead of live frames, behind the start-up loads.
inline constexpr int k_orphan_priority = 100000000;

// The frame's own priority plus `offset` while the frame lives, else k_orphan_priority.
// Holds only a weak reference; a frame without a priority function counts as 0.
std::function<int()> create_priority_indicator(const std::shared_ptr<EngineFrame> &frame, int offset);
std::function<int()> create_priority_indicator(const std::shared_ptr<EngineDataFrame> &frame, int offset);

}  // namespace corvane
