#include "corvane/jrs/WorkerCount.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace corvane::jrs {

int32_t worker_count_from_environment() {
  const int32_t fallback = std::max(1, int32_t(std::thread::hardware_concurrency() / 2));
  const char *text = std::getenv("PM_WORKER_THREADS");
  if (text == nullptr) return fallback;
  const int32_t value = std::atoi(text);
  return value >= 1 ? value : fallback;
}

}  // namespace corvane::jrs
