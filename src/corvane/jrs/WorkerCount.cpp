#include "corvane/jrs/WorkerCount.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>

namespace corvane::jrs {

int32_t worker_count_from_environment() {
  const int32_t fallback = std::max(1, int32_t(std::thread::hardware_concurrency() / 2));
  const char *text = std::getenv("PM_WORKER_THREADS");
  if (text == nullptr) return fallback;
  // A whole decimal number that fits; anything else (atoi would read "4x" as 4
  // and overflow on long digit runs) means the default.
  errno = 0;
  char *end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > INT32_MAX) return fallback;
  return int32_t(value);
}

}  // namespace corvane::jrs
