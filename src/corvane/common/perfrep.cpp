#include "corvane/common/perfrep.h"

#include "corvane/common/rdtsc.h"
#include "corvane/common/system_info.h"
#include "corvane/common/timer_suite.h"

namespace corvane {

void perfrep_init() {
  create_timer_node_pool();
  set_rdtsc_rate(rdtsc_calibrate());
  auto *info = new SystemInfo();  // kept for the life of the process
  gather_system_info(*info);
  publish_system_info(info);
}

}  // namespace corvane
