// corvane::jrs::worker_count_from_environment: how many worker threads the engine's job system gets.
#pragma once

#include <cstdint>

namespace corvane::jrs {

// PM_WORKER_THREADS as a decimal number when it is one and at least 1, else
// max(1, hardware threads / 2): a count of 0 would leave CPU jobs without a thread.
int32_t worker_count_from_environment();

}  // namespace corvane::jrs
