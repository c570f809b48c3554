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
}  // namespace

int64_t rdtsc_calibrate() {
  (void)rdtsc();
  const int64_t t0 = now_ns();
  const uint64_t b = rdtsc();
  while (now_ns() - t0 < 150000) {
  }
  const uint64_t c = rdtsc();
  while (now_ns() - t0 < 5000000) {
  }
  const uint64_t d = rdtsc();
  spdlog::debug("Estimated RDTSC tick rate on {} us: {}/s", 150,
                static_cast<int64_t>(static_cast<double>(c - b) / 0.00015));
  spdlog::debug("Estimated RDTSC tick rate on {} us: {}/s", 5000,
                static_cast<int64_t>(static_cast<double>(d - b) / 0.005));
  const auto rate = static_cast<int64_t>(static_cast<double>(d - c) / ((5000.0 - 150.0) / 1000000.0));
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
