// corvane::jrs::halide_thread_count: the thread count last given to the pipeline runtime's halide_set_num_threads.
#pragma once

#include <cstdint>

namespace corvane::jrs {

// Threads a parallel loop may use, the calling thread included; 0 when never
// set or reset to the default (then every worker helps).
int32_t halide_thread_count();

}  // namespace corvane::jrs
