/*
 * Serves large blocks from one reserved address range. A request is rounded up to a bucket size,
 * then taken from that bucket's free list or carved by advancing a shared atomic offset; malloc
 * steps in when neither applies. A header page in front of each carved block lets free() find the
 * bucket from the address alone. The aligned front end stores the block start just below the
 * pointer it returns and, on release, chooses arena or heap by address. Until init() has mapped
 * the range, m_base is null and every request goes to the heap.
 */
#include "corvane/common/lma.h"

#include "corvane/common/assert.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <spdlog/spdlog.h>

namespace corvane::memory {

namespace {

// Bucket sizes are multiples of 4 MiB, so they are whole pages at the usual page sizes; mprotect
// and madvise need page-aligned starts.
constexpr uint64_t k_granule = uint64_t(4) << 20;

// Each size is 1.4 times the one before, rounded up to the granule: 4 MiB, then 5.6 rounded to 8,
// 11.2 to 12, 16.8 to 20. The sizes must rise strictly, since bucket_for() takes the first that
// fits.
std::array<uint64_t, k_lma_bucket_count> make_bucket_sizes() {
  std::array<uint64_t, k_lma_bucket_count> sizes{};
  sizes[0] = k_granule;
  for (int i = 1; i < k_lma_bucket_count; ++i) {
    uint64_t next = static_cast<uint64_t>(static_cast<double>(sizes[i - 1]) * 1.4);
    next = (next + k_granule - 1) / k_granule * k_granule;
    sizes[i] = next > sizes[i - 1] ? next : sizes[i - 1] + k_granule;
  }
  return sizes;
}

std::atomic<bool> g_active{false};
// Written once by lma_static_init() and only reported afterwards.
std::atomic<int> g_mem_callstacks{0};

int read_mem_callstacks() {
  const char *text = std::getenv("PM_MEM_CALLSTACKS");
  if (text == nullptr) return 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Trailing text is tolerated, so "12x" gives 12; no digits, zero, negative or too large a value
  // gives 0.
  if (end == text || v <= 0 || v > INT32_MAX) return 0;
  return static_cast<int>(v);
}

}  // namespace

uint64_t lma_reserve_bytes() {
  const char *text = std::getenv("PM_LMA_RESERVE_GIB");
  if (text == nullptr || *text == '\0') return k_lma_default_reserve;
  char *end = nullptr;
  errno = 0;
  const unsigned long long gib = std::strtoull(text, &end, 10);
  // The whole text must be a number. strtoull accepts a minus sign and wraps, so "-1" becomes huge
  // and fails the upper limit, which also keeps the shift below from overflowing.
  if (end == text || *end != '\0' || errno != 0 || gib > 1024) {
    spdlog::warn("PM_LMA_RESERVE_GIB='{}' is not a number of GiB up to 1024; reserving 128 GiB.",
                 text);
    return k_lma_default_reserve;
  }
  return uint64_t(gib) << 30;
}

const std::array<uint64_t, k_lma_bucket_count> &LargeMemoryAllocator::bucket_sizes() {
  static const std::array<uint64_t, k_lma_bucket_count> sizes = make_bucket_sizes();
  return sizes;
}

// Size 0 lands in bucket 0, and 5 MiB in bucket 1 (8 MiB).
int LargeMemoryAllocator::bucket_for(uint64_t size) {
  const auto &sizes = bucket_sizes();
  for (int i = 0; i < k_lma_bucket_count; ++i)
    if (sizes[i] >= size) return i;
  return -1;
}

LargeMemoryAllocator::LargeMemoryAllocator() { bucket_sizes(); }

LargeMemoryAllocator::~LargeMemoryAllocator() {
  release_free_lists();
  // Arena blocks still handed out become invalid here, together with all headers.
  if (m_base != nullptr) munmap(m_base, m_reserve);
}

void LargeMemoryAllocator::init(uint64_t reserve_bytes) {
  // A non-zero page size doubles as the "already initialised" mark, so a later call with another
  // size has no effect.
  if (m_page_size != 0) return;  // once
  m_page_size = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  if (reserve_bytes > 0) {
    // This takes address space only; pages become usable when commit() opens them.
    void *p = mmap(nullptr, reserve_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    if (p == MAP_FAILED) {
      spdlog::critical("Cannot memory map the arena region for the LMA.");
      throw std::bad_alloc();
    }
    m_base = static_cast<char *>(p);
    m_reserve = reserve_bytes;
  }
  spdlog::debug("Page size: {}", m_page_size);
  spdlog::debug("LMA memory range: {} -> {}", static_cast<const void *>(m_base),
                static_cast<const void *>(m_base + m_reserve));
  const auto &sizes = bucket_sizes();
  for (int i = 0; i < k_lma_bucket_count; ++i)
    spdlog::debug("  LMA bucket[{:02}] = 0x{:010x} B = {:.0f} MB", i, sizes[i],
                  static_cast<float>(sizes[i]) * (1.0f / 1048576.0f));
}

bool LargeMemoryAllocator::contains(const void *p) const {
  const char *c = static_cast<const char *>(p);
  return m_base != nullptr && c >= m_base && c < m_base + m_reserve;
}

bool LargeMemoryAllocator::commit(void *p, uint64_t bytes) {
  return mprotect(p, bytes, PROT_READ | PROT_WRITE) == 0;
}

void *LargeMemoryAllocator::heap(uint64_t size) {
  // malloc(0) may return null, which would look like running out of memory.
  void *p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void *LargeMemoryAllocator::allocate(uint64_t size, bool zeroed) {
  const int index = bucket_for(size);
  // The caller may thus receive a heap block, which has no header; contains() tells the two apart
  // before release.
  if (index < 0 || m_base == nullptr) return heap(size);
  const uint64_t bucket_size = bucket_sizes()[index];
  Bucket &bucket = m_buckets[index];

  LmaBlockHeader *h = nullptr;
  {
    // The lock covers only the pop. Once off the list the block belongs to this thread, so the
    // system calls and clearing below run unlocked.
    std::lock_guard<std::mutex> lock(bucket.mutex);
    if (!bucket.free_list.empty()) {
      h = bucket.free_list.back();
      bucket.free_list.pop_back();
    }
  }
  if (h == nullptr) {
    // The atomic add gives each thread its own stretch without a lock. With 4 KiB pages and the 4
    // MiB bucket, the first header is at offset 0, its block at 4096 and the next header at
    // 4198400.
    const uint64_t offset = m_bump.fetch_add(bucket_size + m_page_size);
    // Past the end the range stays used up; free lists go on serving their sizes.
    if (offset + bucket_size + m_page_size > m_reserve) return heap(size);
    char *header_page = m_base + offset;
    if (!commit(header_page, bucket_size + m_page_size)) throw std::bad_alloc();
    h = reinterpret_cast<LmaBlockHeader *>(header_page);
    h->bucket = static_cast<uint64_t>(index);
    h->decommitted = 0;
    // Fresh anonymous pages read as zero, which saves the memset below.
    h->known_zero = 1;
  }
  char *block = reinterpret_cast<char *>(h) + m_page_size;
  if (h->decommitted) {
    if (!commit(block, bucket_size)) {
      // Keep the block for a later request instead of losing it.
      std::lock_guard<std::mutex> lock(bucket.mutex);
      bucket.free_list.push_back(h);
      throw std::bad_alloc();
    }
    h->decommitted = 0;
    // decommit_bucket() dropped the old pages, so the reopened ones read as zero again.
    h->known_zero = 1;
  }
  if (zeroed && !h->known_zero) std::memset(block, 0, bucket_size);
  // The caller may write from now on, so the mark must be gone before the block can come back
  // through free().
  h->known_zero = 0;
  return block;
}

void LargeMemoryAllocator::free(void *block) {
  auto *h = reinterpret_cast<LmaBlockHeader *>(static_cast<char *>(block) - m_page_size);
  // Block starts are page-aligned; anything else (an aligned front-end pointer)
  // would put a wrong header on a free list and corrupt the next block.
  CV_ASSERT(reinterpret_cast<uintptr_t>(block) % m_page_size == 0 && h->bucket < k_lma_bucket_count,
            "Pointer is not a block start of the arena");
  Bucket &bucket = m_buckets[h->bucket];
  std::lock_guard<std::mutex> lock(bucket.mutex);
  bucket.free_list.push_back(h);
}

void LargeMemoryAllocator::decommit_bucket(uint64_t index) {
  if (index >= k_lma_bucket_count) return;
  Bucket &bucket = m_buckets[index];
  std::vector<LmaBlockHeader *> detached;
  {
    std::lock_guard<std::mutex> lock(bucket.mutex);
    // Taking the whole list keeps the system calls below outside the lock; meanwhile allocate()
    // sees an empty list and carves new range.
    detached.swap(bucket.free_list);
  }
  for (LmaBlockHeader *h : detached) {
    if (h->decommitted) continue;
    char *block = reinterpret_cast<char *>(h) + m_page_size;
    const uint64_t bytes = bucket_sizes()[h->bucket];
    madvise(block, bytes, MADV_DONTNEED);
    mprotect(block, bytes, PROT_NONE);
    // The header page was left accessible, so the flag can be written here and read by allocate(),
    // which must reopen the block before use.
    h->decommitted = 1;
  }
  std::lock_guard<std::mutex> lock(bucket.mutex);
  bucket.free_list.insert(bucket.free_list.end(), detached.begin(), detached.end());
}

void LargeMemoryAllocator::release_free_lists() {
  for (int i = k_lma_bucket_count - 1; i >= 0; --i) {
    std::lock_guard<std::mutex> lock(m_buckets[i].mutex);
    // Swapping with an empty vector gives the storage back, which clear() would not do.
    std::vector<LmaBlockHeader *>().swap(m_buckets[i].free_list);
  }
}

size_t LargeMemoryAllocator::free_count(int bucket) {
  std::lock_guard<std::mutex> lock(m_buckets[bucket].mutex);
  return m_buckets[bucket].free_list.size();
}

LargeMemoryAllocator &lma() {
  // Never destroyed: blocks may still be freed by other objects' destructors at
  // exit; the exit handler only releases the free lists' storage.
  alignas(LargeMemoryAllocator) static unsigned char storage[sizeof(LargeMemoryAllocator)];
  static LargeMemoryAllocator *instance = [] {
    auto *p = new (storage) LargeMemoryAllocator();
    std::atexit([] { reinterpret_cast<LargeMemoryAllocator *>(storage)->release_free_lists(); });
    return p;
  }();
  return *instance;
}

void lma_static_init() {
  lma();
  g_mem_callstacks.store(read_mem_callstacks());
}

namespace {
// Runs before main() uses the arena, but only builds the instance and reads the environment;
// reserving the range is left to lma_init().
[[maybe_unused]] const bool g_static_init = (lma_static_init(), true);
}  // namespace

void lma_init() { lma().init(lma_reserve_bytes()); }
void lma_activate() { g_active.store(true); }
void lma_deactivate() { g_active.store(false); }
int lma_mem_callstacks() { return g_mem_callstacks.load(); }

void *aligned_alloc_from(LargeMemoryAllocator &arena, uint64_t alignment, uint64_t size) {
  if (alignment == 0) alignment = 1;
  // Without this check the sum below could wrap to a small number and yield a block that is too
  // short.
  if (size > UINT64_MAX - alignment - 8) throw std::bad_alloc();
  char *block = static_cast<char *>(arena.allocate(size + alignment + 8, false));
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  // The shift is at most alignment + 7 bytes, which the extra alignment + 8 covers. For a block at
  // 4096 and alignment 128, 4231 / 128 * 128 gives 4224.
  const uintptr_t aligned = (start + 8 + alignment - 1) / alignment * alignment;
  // memcpy, because with a small alignment this slot need not be aligned for a pointer.
  std::memcpy(reinterpret_cast<char *>(aligned) - 8, &block, sizeof(block));
  return reinterpret_cast<void *>(aligned);
}

void aligned_free_to(LargeMemoryAllocator &arena, void *p) {
  if (p == nullptr) return;
  void *block = nullptr;
  std::memcpy(&block, static_cast<char *>(p) - 8, sizeof(block));
  if (arena.contains(block))
    arena.free(block);
  else
    std::free(block);
}

void *lma_aligned_alloc(uint64_t alignment, uint64_t size) {
  return aligned_alloc_from(lma(), alignment, size);
}

void lma_aligned_free(void *p) { aligned_free_to(lma(), p); }

// Takes p itself as the block start and never looks below it, so pointers from lma_aligned_alloc()
// must go to lma_aligned_free() instead.
void lma_aware_aligned_free(void *p) {
  if (p != nullptr && g_active.load() && lma().contains(p))
    lma().free(p);
  else
    std::free(p);
}

}  // namespace corvane::memory
