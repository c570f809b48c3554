// corvane::jrs::SpinMutex: the scheduler lock, held for short passes: waiters spin a while before they sleep.
#pragma once

#include <atomic>
#include <cstdint>

#include <immintrin.h>

namespace corvane::jrs {

// A waiter that slept would cost the thread that lets go a system call to wake
// it, on every unlock while the lock is busy; a pass takes well under a
// microsecond, so waiting threads spin about 30 us (1000 pause hints) first.
class SpinMutex {
 public:
  void lock() {
    uint32_t seen = 0;
    if (m_state.compare_exchange_strong(seen, k_held, std::memory_order_acquire, std::memory_order_relaxed)) return;
    for (int i = 0; i < k_spins; ++i) {
      _mm_pause();
      seen = m_state.load(std::memory_order_relaxed);
      if (seen == k_free &&
          m_state.compare_exchange_weak(seen, k_held, std::memory_order_acquire, std::memory_order_relaxed))
        return;
    }
    // Sleep, and mark the lock so that whoever lets go wakes one sleeper.
    while (m_state.exchange(k_held_with_sleepers, std::memory_order_acquire) != k_free)
      m_state.wait(k_held_with_sleepers, std::memory_order_relaxed);
  }

  bool try_lock() {
    uint32_t seen = k_free;
    return m_state.compare_exchange_strong(seen, k_held, std::memory_order_acquire, std::memory_order_relaxed);
  }

  void unlock() {
    if (m_state.exchange(k_free, std::memory_order_release) == k_held_with_sleepers) m_state.notify_one();
  }

 private:
  static constexpr uint32_t k_free = 0, k_held = 1, k_held_with_sleepers = 2;
  static constexpr int k_spins = 1000;
  std::atomic<uint32_t> m_state{k_free};
};

}  // namespace corvane::jrs
