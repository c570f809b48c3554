// corvane::memory::LockFreeAllocator<T>: a std allocator over one process-wide lock-free slot pool per type.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <thread>

namespace corvane::memory {

namespace detail {

// Slots of one size and alignment: 32 tagged free lists on their own cache
// lines, so threads freeing and allocating at once rarely touch the same word.
template <size_t Size, size_t Align>
class SlotPool {
 public:
  static constexpr uint32_t k_lists = 32;
  static constexpr uint32_t k_chunk_slots = 65536;
  static constexpr uint32_t k_max_chunks = 1024;
  // 65536 slots times 1024 chunks gives 67108864, so a slot index fits in 32 bits and can never
  // equal k_empty.
  static constexpr uint64_t k_max_slots = uint64_t(k_chunk_slots) * k_max_chunks;
  static constexpr uint32_t k_empty = 0xffffffffu;

  // There is one pool per size and alignment, so different types that agree in both share their
  // slots.
  static SlotPool &instance() {
    static SlotPool pool;  // never destroyed before the objects it holds: chunks are never returned
    return pool;
  }

  // Pops a freed slot from the first non-empty list, starting at a random one, and takes a
  // never-used slot only when all 32 looked empty.
  void *allocate() {
    const uint32_t x = next_random();
    for (uint32_t i = 0; i < k_lists; ++i) {
      Head &head = m_heads[(x + i) % k_lists];
      uint64_t word = head.word.load(std::memory_order_acquire);
      while (uint32_t(word) != k_empty) {
        const uint32_t first = uint32_t(word);
        // Another thread may pop this slot at the same moment. The read is still valid because
        // chunks stay allocated, and a stale `next` is thrown away when the exchange below fails.
        const uint32_t next = header(first)->next.load(std::memory_order_relaxed);
        // The upper half counts changes and the lower half is the first slot: tag 5 with slot 7,
        // whose next is 3, becomes tag 6 with slot 3. Without the tag, a slot popped and pushed
        // back in between would look unchanged and a stale `next` could be installed.
        const uint64_t replacement = ((word >> 32) + 1) << 32 | next;
        if (head.word.compare_exchange_weak(word, replacement, std::memory_order_acq_rel,
                                            std::memory_order_acquire))
          return object(first);
      }
    }
    const uint64_t index = m_next_index.fetch_add(1, std::memory_order_relaxed);
    if (index >= k_max_slots) {
      m_next_index.fetch_sub(1, std::memory_order_relaxed);
      throw std::bad_alloc();
    }
    const uint32_t chunk = uint32_t(index / k_chunk_slots);
    // Whoever draws a chunk's first index allocates it, and the others wait for the pointer. Index
    // 65536 allocates chunk 1; index 65537 yields until that chunk is published.
    if (index % k_chunk_slots == 0) {
      auto *memory = static_cast<std::byte *>(
          ::operator new(k_slot * size_t(k_chunk_slots), std::align_val_t{k_slot_align}));
      m_chunks[chunk].store(memory, std::memory_order_release);
    } else {
      while (m_chunks[chunk].load(std::memory_order_acquire) == nullptr) std::this_thread::yield();
    }
    Header *h = header(uint32_t(index));
    // Written once, when the slot is first used. It lies in front of the object and outlives each
    // free, which is how deallocate finds the slot's number.
    h->index = uint32_t(index);
    return object(uint32_t(index));
  }

  // Pushes the slot back on the list fixed by its index, so slot 70 goes to list 6 whichever
  // thread frees it. The pointer must come from this pool's allocate, since the header is read
  // just before it.
  void deallocate(void *p) {
    Header *h = reinterpret_cast<Header *>(static_cast<std::byte *>(p) - k_header);
    const uint32_t index = h->index;
    Head &head = m_heads[index % k_lists];
    uint64_t word = head.word.load(std::memory_order_relaxed);
    for (;;) {
      h->next.store(uint32_t(word), std::memory_order_relaxed);
      const uint64_t replacement = ((word >> 32) + 1) << 32 | index;
      // Release order makes the `next` link visible to the thread that pops this slot with an
      // acquire load.
      if (head.word.compare_exchange_weak(word, replacement, std::memory_order_release,
                                          std::memory_order_relaxed))
        return;
    }
  }

 private:
  struct Header {
    uint32_t index;
    std::atomic<uint32_t> next;
  };
  struct alignas(64) Head {
    // Starts with tag 0 and no first slot.
    std::atomic<uint64_t> word{k_empty};
  };

  // Rounds v up to a multiple of a: 8 with a = 16 gives 16, and 16 stays 16.
  static constexpr size_t round_up(size_t v, size_t a) { return (v + a - 1) / a * a; }
  static constexpr size_t k_align = Align > alignof(Header) ? Align : alignof(Header);
  static constexpr size_t k_header = round_up(sizeof(Header), k_align);
  // Rounding the whole slot keeps each following header and object aligned. With an 8-byte header,
  // an object of 24 bytes aligned to 16 starts at offset 16 and takes a slot of 48.
  static constexpr size_t k_slot = round_up(k_header + Size, k_align);
  static constexpr size_t k_slot_align = k_align > 64 ? k_align : 64;

  // Valid only for an index whose chunk has been published: 65537 lies one slot into chunk 1.
  Header *header(uint32_t index) const {
    std::byte *chunk = m_chunks[index / k_chunk_slots].load(std::memory_order_acquire);
    return reinterpret_cast<Header *>(chunk + size_t(index % k_chunk_slots) * k_slot);
  }
  void *object(uint32_t index) const { return reinterpret_cast<std::byte *>(header(index)) + k_header; }

  // xorshift32 per thread picks the first list to try.
  static uint32_t next_random() {
    thread_local uint32_t state = [] {
      const auto seed = uint32_t(std::hash<std::thread::id>{}(std::this_thread::get_id()));
      // Xorshift never leaves zero, so a zero hash is replaced.
      return seed != 0 ? seed : 0x9e3779b9u;
    }();
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    state = x ^ (x << 5);
    return x;
  }

  Head m_heads[k_lists];
  std::atomic<uint64_t> m_next_index{0};
  std::atomic<std::byte *> m_chunks[k_max_chunks] = {};
};

}  // namespace detail

// Holds no state: single objects come from the shared pool, other counts from operator new.
template <typename T>
class LockFreeAllocator {
 public:
  using value_type = T;

  LockFreeAllocator() noexcept = default;
  template <typename U>
  LockFreeAllocator(const LockFreeAllocator<U> &) noexcept {}

  T *allocate(size_t n) {
    if (n != 1) return static_cast<T *>(::operator new(n * sizeof(T), std::align_val_t{alignof(T)}));
    return static_cast<T *>(Pool::instance().allocate());
  }
  void deallocate(T *p, size_t n) noexcept {
    // The count must be the one given to allocate, because it alone decides where the memory goes
    // back.
    if (n != 1) return ::operator delete(p, std::align_val_t{alignof(T)});
    Pool::instance().deallocate(p);
  }

  template <typename U>
  bool operator==(const LockFreeAllocator<U> &) const noexcept {
    // Memory from one instance may be freed through another.
    return true;
  }

 private:
  using Pool = detail::SlotPool<sizeof(T), alignof(T)>;
};

}  // namespace corvane::memory
