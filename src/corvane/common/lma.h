// The large-memory arena: 24 fixed-size block buckets carved from one reserved address range.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace corvane::memory {

inline constexpr int k_lma_bucket_count = 24;
inline constexpr uint64_t k_lma_default_reserve = uint64_t(1) << 37;  // 128 GiB

// Sits in the page just before its block; that page stays committed for good.
struct LmaBlockHeader {
  uint64_t bucket;
  uint8_t decommitted;  // block pages released while on the free list
  uint8_t known_zero;   // committed since last handed out, so still zero
};

class LargeMemoryAllocator {
 public:
  LargeMemoryAllocator();
  // Unmaps the range; the process-wide instance is never destroyed.
  ~LargeMemoryAllocator();
  LargeMemoryAllocator(const LargeMemoryAllocator &) = delete;
  LargeMemoryAllocator &operator=(const LargeMemoryAllocator &) = delete;

  // Reserves `reserve_bytes` of address space with no access. 0 reserves nothing:
  // every request then goes to the heap. Throws std::bad_alloc when the range
  // cannot be reserved.
  void init(uint64_t reserve_bytes = k_lma_default_reserve);

  // A block of at least `size` bytes; with `zeroed`, its bucket-size bytes read as
  // zero. Sizes beyond the last bucket, carves past the range end and an arena
  // that was never initialised are served by malloc. Throws std::bad_alloc.
  void *allocate(uint64_t size, bool zeroed);
  // Takes back a block start that allocate() carved from the range.
  void free(void *block);
  // Releases the pages of one bucket's free blocks; their headers stay.
  void decommit_bucket(uint64_t index);
  // Empties every free list and releases its storage (process exit).
  void release_free_lists();

  bool contains(const void *p) const;
  uint64_t page_size() const { return m_page_size; }
  const void *base() const { return m_base; }
  size_t free_count(int bucket);

  static const std::array<uint64_t, k_lma_bucket_count> &bucket_sizes();
  // The bucket serving `size`, or -1 when the heap serves it.
  static int bucket_for(uint64_t size);

 private:
  struct Bucket {
    std::mutex mutex;
    std::vector<LmaBlockHeader *> free_list;  // used as a stack
  };
  bool commit(void *p, uint64_t bytes);
  void *heap(uint64_t size);

  std::array<Bucket, k_lma_bucket_count> m_buckets;
  char *m_base = nullptr;
  uint64_t m_reserve = 0;
  std::atomic<uint64_t> m_bump{0};
  uint64_t m_page_size = 0;
};

// The process-wide instance, built during static initialisation.
LargeMemoryAllocator &lma();

void lma_static_init();
// Reserves the range. The size comes from PM_LMA_RESERVE_GIB when set (0: heap
// only, e.g. under valgrind, which cannot map 128 GiB), else 128 GiB.
void lma_init();
// The reserve lma_init() takes: PM_LMA_RESERVE_GIB in GiB when set, else 128 GiB.
uint64_t lma_reserve_bytes();
void lma_activate();
void lma_deactivate();
// PM_MEM_CALLSTACKS as read at start; nothing depends on it.
int lma_mem_callstacks();

// Aligned blocks: the pointer is the first multiple of `alignment` (any non-zero
// value) at or above block start + 8, with the block start stored just before it.
void *lma_aligned_alloc(uint64_t alignment, uint64_t size);
void lma_aligned_free(void *p);
// In place of the C runtime's aligned free: hands range addresses to the arena
// while it is active, everything else to free().
void lma_aware_aligned_free(void *p);

// The front-end over a given arena (the process-wide one above).
void *aligned_alloc_from(LargeMemoryAllocator &arena, uint64_t alignment, uint64_t size);
void aligned_free_to(LargeMemoryAllocator &arena, void *p);

}  // namespace corvane::memory
