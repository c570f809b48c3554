// corvane::jrs::IdleWorkers: which threads of a group wait for work, and which of those are still awake.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>

namespace corvane::jrs {

// One word per 32 threads: bit i says thread i waits for work and may be given
// a job, bit 32 + i that it still spins, so giving it work needs no wake-up
// call. Giving a thread work clears both bits in one compare-and-swap, so a
// thread is never given two jobs and a thread that falls asleep meanwhile is
// seen as asleep by the one that claimed it.
class IdleWorkers {
 public:
  static constexpr uint32_t k_per_word = 32;
  static constexpr uint32_t k_max_threads = 1024;

  struct Claim {
    int32_t index = -1;  // -1: nobody waits
    bool asleep = false;  // the claimer must wake it
  };

  // Threads 0 .. n-1 take part; the words of the others are never read.
  void set_threads(uint32_t n) { m_threads.store(n, std::memory_order_release); }
  uint32_t threads() const { return m_threads.load(std::memory_order_acquire); }

  // Thread i waits for work again, awake.
  void publish(uint32_t i) { word(i).fetch_or(idle_bit(i) | awake_bit(i), std::memory_order_seq_cst); }
  // Thread i stops waiting. False when it was claimed first: its job is on the way.
  bool withdraw(uint32_t i) {
    return (word(i).fetch_and(~(idle_bit(i) | awake_bit(i)), std::memory_order_seq_cst) & idle_bit(i)) != 0;
  }
  // Thread i is about to sleep. False when it was claimed first.
  bool mark_asleep(uint32_t i) {
    return (word(i).fetch_and(~awake_bit(i), std::memory_order_seq_cst) & idle_bit(i)) != 0;
  }
  // Thread i spins again after a wake-up. False when it was claimed meanwhile.
  bool mark_awake(uint32_t i) {
    std::atomic<uint64_t> &w = word(i);
    uint64_t m = w.load(std::memory_order_relaxed);
    while ((m & idle_bit(i)) != 0) {
      if ((m & awake_bit(i)) != 0) return true;
      if (w.compare_exchange_weak(m, m | awake_bit(i), std::memory_order_seq_cst, std::memory_order_relaxed))
        return true;
    }
    return false;
  }

  // Takes one waiting thread, awake ones first, searching from `hint` on so
  // that successive claims spread over the group.
  Claim claim(uint32_t hint) {
    const uint32_t n = threads();
    if (n == 0) return {};
    const uint32_t words = (n + k_per_word - 1) / k_per_word;
    const uint32_t start = hint % n;
    for (uint32_t k = 0; k < words; ++k) {
      const uint32_t wi = (start / k_per_word + k) % words;
      const uint32_t from = k == 0 ? start % k_per_word : 0;
      std::atomic<uint64_t> &w = m_words[wi].bits;
      uint64_t m = w.load(std::memory_order_relaxed);
      while (uint32_t(m) != 0) {
        const uint32_t idle = uint32_t(m);
        const uint32_t awake = idle & uint32_t(m >> 32);
        const uint32_t pick = awake != 0 ? awake : idle;
        const uint32_t ahead = pick & (~0u << from);
        const uint32_t b = uint32_t(std::countr_zero(ahead != 0 ? ahead : pick));
        const uint64_t both = (uint64_t(1) << b) | (uint64_t(1) << (b + 32));
        if (w.compare_exchange_weak(m, m & ~both, std::memory_order_acq_rel, std::memory_order_relaxed))
          return {int32_t(wi * k_per_word + b), (m & (uint64_t(1) << (b + 32))) == 0};
      }
    }
    return {};
  }

  // Marks one sleeping waiter awake and returns it for the caller to wake; -1 when none sleeps.
  int32_t rouse_one(uint32_t hint) {
    const uint32_t n = threads();
    if (n == 0) return -1;
    const uint32_t words = (n + k_per_word - 1) / k_per_word;
    for (uint32_t k = 0; k < words; ++k) {
      const uint32_t wi = (hint / k_per_word + k) % words;
      std::atomic<uint64_t> &w = m_words[wi].bits;
      uint64_t m = w.load(std::memory_order_relaxed);
      while (uint32_t(m) & ~uint32_t(m >> 32)) {
        const uint32_t b = uint32_t(std::countr_zero(uint32_t(m) & ~uint32_t(m >> 32)));
        if (w.compare_exchange_weak(m, m | (uint64_t(1) << (b + 32)), std::memory_order_seq_cst,
                                    std::memory_order_relaxed))
          return int32_t(wi * k_per_word + b);
      }
    }
    return -1;
  }

  uint32_t count_waiting() const { return count(0); }
  uint32_t count_awake() const { return count(32); }

  // After the threads are gone: nobody waits any more.
  void clear() {
    for (uint32_t i = 0; i < k_max_threads / k_per_word; ++i) m_words[i].bits.store(0, std::memory_order_seq_cst);
  }

 private:
  struct alignas(64) Word {
    std::atomic<uint64_t> bits{0};
  };

  static uint64_t idle_bit(uint32_t i) { return uint64_t(1) << (i % k_per_word); }
  static uint64_t awake_bit(uint32_t i) { return uint64_t(1) << (i % k_per_word + 32); }
  std::atomic<uint64_t> &word(uint32_t i) { return m_words[i / k_per_word].bits; }

  uint32_t count(int shift) const {
    const uint32_t words = (threads() + k_per_word - 1) / k_per_word;
    uint32_t total = 0;
    for (uint32_t k = 0; k < words; ++k) {
      const uint64_t m = m_words[k].bits.load(std::memory_order_seq_cst);
      total += uint32_t(std::popcount(shift == 0 ? uint32_t(m) : uint32_t(m) & uint32_t(m >> 32)));
    }
    return total;
  }

  std::unique_ptr<Word[]> m_words = std::make_unique<Word[]>(k_max_threads / k_per_word);
  std::atomic<uint32_t> m_threads{0};
};

}  // namespace corvane::jrs
