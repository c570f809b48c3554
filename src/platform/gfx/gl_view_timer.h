// gfx::detail::GlViewTimer: GPU times of each view from GL timestamp queries, read back a few
// frames late so that no frame waits for the GPU.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/backend.h"

namespace gfx::detail {

class GlViewTimer {
 public:
  // Frames whose queries may still be in flight; a frame the GPU has not finished by the time
  // its slot comes round again loses its times rather than stall.
  static constexpr uint32_t kFramesInFlight = 4;

  struct Times {
    int64_t begin = 0, end = 0;  // GPU clock, nanoseconds
    uint32_t frame = 0;          // 0: never measured
  };

  GlViewTimer() = default;
  GlViewTimer(const GlViewTimer &) = delete;
  GlViewTimer &operator=(const GlViewTimer &) = delete;
  ~GlViewTimer() = default;  // destroy() frees the queries while the context is current

  // Takes the results the GPU has finished, then opens this frame's slot.
  void begin_frame(uint32_t frame_number);
  void begin_view(ViewId view, const std::string &name);
  void end_view();
  void end_frame();
  void destroy();

  // The latest finished times of the view that had this id and name; frame 0 when none.
  Times view(ViewId view, const std::string &name) const;
  // The span of the latest finished frame, from its first view's start to its last one's end.
  const Times &frame() const { return frame_; }
  // Frames between the latest finished one and the one being recorded.
  uint32_t latency() const { return latency_; }

 private:
  struct Slot {
    std::vector<uint32_t> queries;  // two per view: start, end
    std::vector<ViewId> views;
    std::vector<std::string> names;
    uint32_t used = 0;  // queries written this time round
    uint32_t frame = 0;
    bool pending = false;
  };
  struct Latest {
    std::string name;
    Times times;
  };

  bool collect(Slot &slot);
  uint32_t next_query(Slot &slot);

  std::array<Slot, kFramesInFlight> slots_{};
  std::array<Latest, kMaxViews> latest_{};
  Times frame_;
  uint32_t latency_ = 0;
  uint32_t current_ = 0;
  uint32_t recording_frame_ = 0;
  bool open_ = false;
};

}  // namespace gfx::detail
