// pelmora::ViewStatistics: the views of the frames submitted since the last rendered frame, for debugging.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

namespace pelmora {

struct ViewStatistics {
  static constexpr int k_capacity = 32;
  struct Entry {
    char name[256];
    bgfx::ViewId view;
    int64_t cpu_begin, cpu_end, gpu_begin, gpu_end;
  };

  // Each rendered frame starts a new table.
  void clear() { count = 0; }
  // The views of one submitted frame, while room remains.
  void append(const bgfx::Stats &stats);

  Entry entries[k_capacity] = {};
  int count = 0;
};

// Every frame submission of the program appends here; main thread only.
ViewStatistics &view_statistics();

}  // namespace pelmora
