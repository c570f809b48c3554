// The processor's time-stamp counter: reading it, calibrating it, and its published rate.
#pragma once

#include <x86intrin.h>

#include <cstdint>

namespace corvane {

inline uint64_t rdtsc() { return __rdtsc(); }

// Ticks per second, measured against the monotonic clock over about 5 ms.
int64_t rdtsc_calibrate();

// Published by the start-up job; 0 before it has run.
int64_t rdtsc_rate();
float ticks_per_ms();
void set_rdtsc_rate(int64_t ticks_per_second);

}  // namespace corvane
