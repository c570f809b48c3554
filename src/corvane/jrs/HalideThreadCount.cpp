// Every call of halide_set_num_threads in a program that links the job system
// comes here first (the linker's --wrap, see CMakeLists.txt): the runtime's own
// thread pool still gets the value, and the job system's parallel-for reads it.
#include "corvane/jrs/HalideThreadCount.h"

#include <atomic>

extern "C" int __real_halide_set_num_threads(int n);  // NOLINT: named by the linker

namespace corvane::jrs {

namespace {
std::atomic<int32_t> g_thread_count{0};
}

int32_t halide_thread_count() { return g_thread_count.load(std::memory_order_relaxed); }

}  // namespace corvane::jrs

extern "C" int __wrap_halide_set_num_threads(int n) {  // NOLINT: named by the linker
  // The runtime refuses negative counts itself; those leave ours unchanged too.
  if (n >= 0) corvane::jrs::g_thread_count.store(n, std::memory_order_relaxed);
  return __real_halide_set_num_threads(n);
}
