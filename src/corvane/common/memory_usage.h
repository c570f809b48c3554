// corvane::MemoryUsage: host and device bytes that one value holds, as resource reports measure them.
#pragma once

#include <cstdint>

namespace corvane {

struct MemoryUsage {
  uint64_t host_bytes = 0;
  uint64_t device_bytes = 0;
};

}  // namespace corvane
