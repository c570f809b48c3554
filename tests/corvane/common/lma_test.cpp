/*
 * Exercises an allocator that carves blocks of fixed bucket sizes out of one reserved address
 * range and falls back to the C heap when the range cannot serve a request. Freed blocks go to a
 * free list per bucket and are reused from there, even after their pages were decommitted. On top
 * of that sits an aligned front end, which stores the block's start just before the pointer it
 * hands out. Most tests use an arena of their own, and the last group works on the global one,
 * which must be initialised before it has a range.
 */
#include "corvane/common/lma.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

namespace {

using corvane::memory::LargeMemoryAllocator;
using corvane::memory::LmaBlockHeader;

constexpr uint64_t k_mib = uint64_t(1) << 20;

// A carved block has its header one page below its start. The pointer must therefore be a block
// start inside the range, not a heap block or an aligned front-end pointer.
uint64_t bucket_of(const LargeMemoryAllocator &arena, void *block) {
  return reinterpret_cast<const LmaBlockHeader *>(static_cast<char *>(block) - arena.page_size())
      ->bucket;
}

TEST(LmaBuckets, TableIsExact) {
  // Each size is 1.4 times the one before, rounded up to a multiple of 4 MiB: 12 * 1.4 = 16.8
  // becomes 20, and 20 * 1.4 = 28 stays.
  const uint64_t mib[] = {4,   8,   12,  20,   28,   40,   56,   80,   112,  160,  224,  316,
                          444, 624, 876, 1228, 1720, 2408, 3372, 4724, 6616, 9264, 12972, 18164};
  const auto &sizes = LargeMemoryAllocator::bucket_sizes();
  for (int i = 0; i < corvane::memory::k_lma_bucket_count; ++i)
    EXPECT_EQ(sizes[i], mib[i] * k_mib) << "bucket " << i;
  EXPECT_EQ(sizes[23], uint64_t(19046334464));
}

TEST(LmaBuckets, ExactSizeStaysAndOneByteMoreMovesOn) {
  const auto &sizes = LargeMemoryAllocator::bucket_sizes();
  // A request gets the smallest bucket that holds it, and -1 means that no bucket is large enough.
  struct Case {
    uint64_t size;
    int bucket;
  } const cases[] = {
      {0, 0},          {1, 0},          {sizes[0], 0},      {sizes[0] + 1, 1},
      {sizes[11], 11}, {sizes[11] + 1, 12}, {sizes[23], 23}, {sizes[23] + 1, -1},
      {UINT64_MAX, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(LargeMemoryAllocator::bucket_for(c.size), c.bucket) << c.size;
}

// Honours PM_LMA_RESERVE_GIB, so that valgrind (which cannot map 128 GiB) runs
// with a smaller range; tests that need more than that skip.
class LmaTest : public testing::Test {
 protected:
  void SetUp() override {
    arena.init(corvane::memory::lma_reserve_bytes());
    // A null base means the arena has no range. Skipping in SetUp also keeps the test body from
    // running.
    if (arena.base() == nullptr) GTEST_SKIP() << "heap-only arena";
  }
  LargeMemoryAllocator arena;
};

TEST_F(LmaTest, CarvesBlocksOfTheBucketFromTheRange) {
  // A request for zero bytes still gets a real block from the smallest bucket.
  void *a = arena.allocate(0, false);
  void *b = arena.allocate(4 * k_mib + 1, false);
  ASSERT_TRUE(arena.contains(a));
  ASSERT_TRUE(arena.contains(b));
  EXPECT_EQ(bucket_of(arena, a), 0u);
  EXPECT_EQ(bucket_of(arena, b), 1u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % arena.page_size(), 0u);
  // Fresh pages are writable over the whole bucket size and read as zero.
  auto *bytes = static_cast<unsigned char *>(b);
  EXPECT_EQ(bytes[0] | bytes[8 * k_mib - 1], 0);
  bytes[8 * k_mib - 1] = 7;
  arena.free(a);
  arena.free(b);
}

TEST_F(LmaTest, TheLargestBucketComesFromTheRangeAndOneByteMoreFromTheHeap) {
  const uint64_t largest = LargeMemoryAllocator::bucket_sizes()[23];
  // The extra page is for the header in front of the block.
  if (corvane::memory::lma_reserve_bytes() < largest + arena.page_size())
    GTEST_SKIP() << "the range is smaller than the largest bucket";
  void *block = arena.allocate(largest, false);  // address space only; nothing is touched
  EXPECT_TRUE(arena.contains(block));
  EXPECT_EQ(bucket_of(arena, block), 23u);
  arena.free(block);
  void *heap = nullptr;
  try {
    heap = arena.allocate(largest + 1, false);
  } catch (const std::bad_alloc &) {
    GTEST_SKIP() << "the heap refuses a 19 GB reservation on this machine";
  }
  EXPECT_FALSE(arena.contains(heap));
  // This block did not come from the range, so it goes straight back to the C heap.
  std::free(heap);
}

TEST_F(LmaTest, ReusesFreedBlocksLastInFirstOutWithTheirContents) {
  // 5, 6 and 8 MiB all fall into bucket 1, which holds blocks of 8 MiB, so the later requests can
  // take these two again.
  auto *a = static_cast<char *>(arena.allocate(5 * k_mib, false));
  auto *b = static_cast<char *>(arena.allocate(5 * k_mib, false));
  std::strcpy(a, "first");
  std::strcpy(b, "second");
  arena.free(a);
  arena.free(b);
  EXPECT_EQ(arena.free_count(1), 2u);
  // b was freed last and so comes back first. Its text is still there because the request did not
  // ask for zeroed memory.
  char *again_b = static_cast<char *>(arena.allocate(6 * k_mib, false));
  char *again_a = static_cast<char *>(arena.allocate(8 * k_mib, false));
  EXPECT_EQ(again_b, b);
  EXPECT_EQ(again_a, a);
  EXPECT_STREQ(again_a, "first");
  EXPECT_STREQ(again_b, "second");
  arena.free(again_a);
  arena.free(again_b);
}

TEST_F(LmaTest, ZeroedRequestsClearReusedBlocksOnly) {
  auto *a = static_cast<unsigned char *>(arena.allocate(1, true));
  std::memset(a, 0xAB, 4 * k_mib);
  arena.free(a);
  auto *b = static_cast<unsigned char *>(arena.allocate(1, true));
  ASSERT_EQ(b, a);
  EXPECT_EQ(b[0], 0);
  // The request was for one byte, but the whole 4 MiB of the bucket must have been cleared.
  EXPECT_EQ(b[4 * k_mib - 1], 0);
  arena.free(b);
}

TEST_F(LmaTest, DecommittedBlocksComeBackCommittedAndZero) {
  auto *a = static_cast<unsigned char *>(arena.allocate(1, false));
  std::memset(a, 0xCD, 4 * k_mib);
  arena.free(a);
  arena.decommit_bucket(0);
  arena.decommit_bucket(99);  // out of range: nothing happens
  EXPECT_EQ(arena.free_count(0), 1u);
  // Does not ask for zeroes. The bytes read as zero because decommitting dropped the old pages,
  // while the address and the free list entry stayed.
  auto *b = static_cast<unsigned char *>(arena.allocate(1, false));
  ASSERT_EQ(b, a);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[4 * k_mib - 1], 0);
  b[0] = 1;
  arena.free(b);
}

TEST_F(LmaTest, ABlockThatCannotBeCommittedAgainStaysOnItsFreeList) {
  void *a = arena.allocate(1, false);
  arena.free(a);
  arena.decommit_bucket(0);
  // Pulls the pages away under the arena, so committing them again fails.
  ASSERT_EQ(munmap(a, 4 * k_mib), 0);
  EXPECT_THROW(arena.allocate(1, false), std::bad_alloc);
  // The block may leave the list for good only once its pages are usable, or a failed allocation
  // would lose it.
  EXPECT_EQ(arena.free_count(0), 1u);
}

TEST_F(LmaTest, AlignedBlocksStoreTheirStartJustBeforeThePointer) {
  // 24 is not a power of two, so rounding up by a bit mask would not pass.
  for (uint64_t alignment : {uint64_t(1), uint64_t(16), uint64_t(24), uint64_t(128), uint64_t(4096)}) {
    auto *p = static_cast<char *>(corvane::memory::aligned_alloc_from(arena, alignment, 100));
    char *start = nullptr;
    // Copied bytewise, because with an alignment of 1 the stored pointer need not itself be
    // aligned.
    std::memcpy(&start, p - 8, sizeof(start));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
    // Eight bytes hold the stored start and rounding adds less than one alignment. From a
    // page-aligned start, 16 gives an offset of 16 and 4096 gives 4096, below the limit of 4104.
    EXPECT_GE(p - start, 8) << alignment;
    EXPECT_LT(p - start, static_cast<ptrdiff_t>(8 + alignment)) << alignment;
    EXPECT_TRUE(arena.contains(start));
    corvane::memory::aligned_free_to(arena, p);
  }
  corvane::memory::aligned_free_to(arena, nullptr);
}

TEST_F(LmaTest, FrontEndAddsAlignmentAndHeaderToTheRequest) {
  void *p = corvane::memory::aligned_alloc_from(arena, 128, 4 * k_mib);
  char *start = nullptr;
  std::memcpy(&start, static_cast<char *>(p) - 8, sizeof(start));
  // 4 MiB alone would fit bucket 0. The 128 + 8 extra bytes push the request into bucket 1.
  EXPECT_EQ(bucket_of(arena, start), 1u);
  corvane::memory::aligned_free_to(arena, p);
  EXPECT_EQ(arena.free_count(1), 1u);
}

// A pointer inside a block is not a block: taking it would corrupt a free list.
TEST_F(LmaTest, FreeingAPointerThatIsNotABlockStartIsFatal) {
  void *p = corvane::memory::aligned_alloc_from(arena, 64, 1000);
  // The pointer lies in the range, so a range check alone would not notice that it is not a block
  // start.
  ASSERT_TRUE(arena.contains(p));
  // The abort happens in a child process, so the block is still in use here and is freed properly
  // below.
  EXPECT_EXIT(arena.free(p), testing::KilledBySignal(SIGABRT), "");
  corvane::memory::aligned_free_to(arena, p);
}

TEST_F(LmaTest, ThreadsShareBucketsSafely) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Cycles through 4, 8 and 12 MiB, which are exactly buckets 0, 1 and 2, with neighbouring
        // threads out of step.
        auto *p = static_cast<int *>(arena.allocate(uint64_t(1 + (i + t) % 3) * 4 * k_mib, false));
        p[0] = t;
        EXPECT_EQ(p[0], t);
        arena.free(p);
      }
    });
  for (auto &t : threads) t.join();
  size_t blocks = 0;
  for (int b = 0; b < 3; ++b) blocks += arena.free_count(b);
  // A thread holds one block at a time, so a bucket never needs more than 8 blocks: 8 threads * 3
  // sizes = 24. More would mean that freed blocks were not reused.
  EXPECT_LE(blocks, 24u);  // at most one block per thread and size
}

// A range holding exactly one 4 MiB block.
TEST(LmaSmallRange, FreeListsStillServeAfterTheRangeIsUsedUp) {
  LargeMemoryAllocator arena;
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  // One page for the header and 4 MiB for the block, so the second request already has to go to
  // the heap.
  arena.init(4 * k_mib + page);
  void *in_range = arena.allocate(1, false);
  void *past_end = arena.allocate(1, false);
  EXPECT_TRUE(arena.contains(in_range));
  EXPECT_FALSE(arena.contains(past_end));
  std::free(past_end);
  arena.free(in_range);
  // The range has no room left, so this block can come from the free list alone.
  EXPECT_EQ(arena.allocate(2, false), in_range);
  // A front-end block of the heap goes back to the heap (checked by ASan/valgrind).
  void *heap_block = corvane::memory::aligned_alloc_from(arena, 32, 10);
  char *start = nullptr;
  std::memcpy(&start, static_cast<char *>(heap_block) - 8, sizeof(start));
  EXPECT_FALSE(arena.contains(start));
  corvane::memory::aligned_free_to(arena, heap_block);
  arena.free(in_range);
}

TEST(LmaHeapOnly, ServesEverythingFromTheHeap) {
  // An arena without init and one with a reserve of 0 behave alike: requests go to the heap and
  // contains() is false.
  LargeMemoryAllocator never_initialised;
  void *a = never_initialised.allocate(1, false);
  EXPECT_FALSE(never_initialised.contains(a));
  std::free(a);

  LargeMemoryAllocator heap_only;
  heap_only.init(0);
  auto *p = static_cast<char *>(corvane::memory::aligned_alloc_from(heap_only, 128, 1000));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
  std::memset(p, 1, 1000);
  corvane::memory::aligned_free_to(heap_only, p);
}

TEST(LmaGlobal, AwareFreeHandsOnlyActiveRangeBlocksToTheArena) {
  void *heap = std::malloc(16);
  corvane::memory::lma_activate();
  corvane::memory::lma_aware_aligned_free(heap);  // not in the range: the heap takes it
  corvane::memory::lma_aware_aligned_free(nullptr);
  corvane::memory::lma_deactivate();
  void *p = corvane::memory::lma_aligned_alloc(16, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  corvane::memory::lma_aligned_free(p);
}

TEST(LmaGlobal, ReserveSizeComesFromTheEnvironment) {
  LargeMemoryAllocator &arena = corvane::memory::lma();
  // The global arena is set up once per process, so the variable has no effect if an earlier test
  // or the runner got there first.
  if (arena.base() != nullptr) GTEST_SKIP() << "already initialised in this process";
  setenv("PM_LMA_RESERVE_GIB", "1", 1);
  corvane::memory::lma_init();
  unsetenv("PM_LMA_RESERVE_GIB");
  const char *base = static_cast<const char *>(arena.base());
  ASSERT_NE(base, nullptr);
  // The reserve is exactly 1 GiB: its last byte is inside and the next one is not.
  EXPECT_TRUE(arena.contains(base + (uint64_t(1) << 30) - 1));
  EXPECT_FALSE(arena.contains(base + (uint64_t(1) << 30)));
  void *p = corvane::memory::lma_aligned_alloc(128, 10);
  char *start = nullptr;
  std::memcpy(&start, static_cast<char *>(p) - 8, sizeof(start));
  EXPECT_TRUE(arena.contains(start));
  corvane::memory::lma_aligned_free(p);
  // 10 bytes plus alignment and stored start fit the smallest bucket, so the freed block shows up
  // in list 0.
  EXPECT_EQ(arena.free_count(0), 1u);
}

}  // namespace
