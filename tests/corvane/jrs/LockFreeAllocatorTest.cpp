/*
 * Eight threads repeatedly take single slots from one shared allocator, hold them in batches and
 * give them back, and the counter they share is read only after they have joined.
 */
#include "corvane/jrs/LockFreeAllocator.h"

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvane::memory {
namespace {

// The 44 bytes of members round up to a size of 64, and the alignment is above the 16 bytes that
// plain operator new usually gives, so the allocator has to provide it.
struct alignas(32) Slot {
  std::atomic<int> owner{-1};
  char payload[40];
};

// Threads that allocate and free at once must never hold the same slot.
TEST(LockFreeAllocatorTest, ConcurrentThreadsNeverShareASlot) {
  constexpr int k_threads = 8, k_rounds = 2000, k_held = 16;
  LockFreeAllocator<Slot> allocator;
  std::atomic<int> shared{0};
  std::barrier start(k_threads);
  std::vector<std::thread> threads;
  for (int t = 0; t < k_threads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      std::vector<Slot *> held;
      for (int r = 0; r < k_rounds; ++r) {
        Slot *s = allocator.allocate(1);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(s) % alignof(Slot), 0u);
        int free_mark = -1;
        ::new (s) Slot();
        if (!s->owner.compare_exchange_strong(free_mark, t)) ++shared;
        held.push_back(s);
        if (held.size() == k_held) {
          for (Slot *h : held) {
            h->owner.store(-1);
            h->~Slot();
            allocator.deallocate(h, 1);
          }
          held.clear();
        }
      }
      // 2000 rounds make exactly 125 batches of 16, so this loop has work only if the constants
      // change.
      for (Slot *h : held) allocator.deallocate(h, 1);
    });
  for (auto &t : threads) t.join();
  EXPECT_EQ(shared.load(), 0);
}

}  // namespace
}  // namespace corvane::memory
