// The benchmarks' small mode (PM_BENCH_SMALL=1): smallest sizes and one iteration, for the run that checks they still work.
#pragma once

#include <cstdlib>
#include <string_view>

namespace pm_bench {

inline bool small() {
  const char *v = std::getenv("PM_BENCH_SMALL");
  return v != nullptr && std::string_view(v) == "1";
}

// `full` normally, `reduced` in small mode.
template <typename T>
T pick(T full, T reduced) {
  return small() ? reduced : full;
}

}  // namespace pm_bench
