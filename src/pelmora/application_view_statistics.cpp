/*
 * Gathers the CPU and GPU times of submitted views in one table shared by the program. Views
 * beyond its capacity are dropped until clear() resets the count.
 */
#include "pelmora/application_view_statistics.h"

#include <cstring>

namespace pelmora {

void ViewStatistics::append(const bgfx::Stats &stats) {
  if (stats.viewStats == nullptr) return;
  for (uint16_t i = 0; i < stats.numViews && count < k_capacity; ++i) {
    const bgfx::ViewStats &v = stats.viewStats[i];
    Entry &e = entries[count++];
    std::memcpy(e.name, v.name, sizeof(e.name));
    // Keeps the name terminated even when the source fills the field.
    e.name[sizeof(e.name) - 1] = '\0';
    e.view = v.view;
    e.cpu_begin = v.cpuTimeBegin;
    e.cpu_end = v.cpuTimeEnd;
    e.gpu_begin = v.gpuTimeBegin;
    e.gpu_end = v.gpuTimeEnd;
  }
}

ViewStatistics &view_statistics() {
  static ViewStatistics table;
  return table;
}

}  // namespace pelmora
