#include "corvane/common/rdtsc.h"

#include <atomic>
#include <chrono>

#include <spdlog/spdlog.h>

namespace corvane {

namespace {
std::atomic<int64_t> g_rate{0};
std::atomic<float> g_ticks_per_ms{0.0f};

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A counter reading and the clock time it was taken at. Taken again when the thread was
// interrupted between the reads, so the two belong together.
struct Sample {
  uint64_t ticks;
  int64_t ns;
};

Sample sample() {
  for (int attempt = 0;; ++attempt) {
    const int64_t before = now_ns();
    const uint64_t ticks = rdtsc();
    const int64_t after = now_ns();
    if (after - before < 20000 || attempt == 100) return {ticks, before + (after - before) / 2};
  }
}

// Ticks per second between two samples, from the time that really passed: a thread put
// aside by the scheduler must not shrink the rate.
int64_t rate_between(const Sample &from, const Sample &to) {
  const int64_t ns = to.ns - from.ns;
  return ns > 0 ? static_cast<int64_t>(static_cast<double>(to.ticks - from.ticks) * 1e9 / static_cast<double>(ns)) : 0;
}

}  // namespace

int64_t rdtsc_calibrate() {
  (void)rdtsc();
  const Sample b = sample();
  while (now_ns() - b.ns < 150000) {
  }
  const Sample c = sample();
  while (now_ns() - b.ns < 5000000) {
  }
  const Sample d = sample();
  spdlog::debug("Estimated RDTSC tick rate on {} us: {}/s", 150, rate_between(b, c));
  spdlog::debug("Estimated RDTSC tick rate on {} us: {}/s", 5000, rate_between(b, d));
  const int64_t rate = rate_between(c, d);
  spdlog::debug("Estimated RDTSC rate: {}/s", rate);
  return rate;
}

int64_t rdtsc_rate() { return g_rate.load(std::memory_order_acquire); }
float ticks_per_ms() { return g_ticks_per_ms.load(std::memory_order_acquire); }

void set_rdtsc_rate(int64_t ticks_per_second) {
  g_ticks_per_ms.store(static_cast<float>(ticks_per_second) / 1000.0f, std::memory_order_release);
  g_rate.store(ticks_per_second, std::memory_order_release);
}

}  // namespace corvane
