// corvane::EngineMemoryPools: the node pools that data frames and engine frames take their small records from.
#pragma once

#include <cstddef>
#include <mutex>
#include <type_traits>

#include <foonathan/memory/memory_pool.hpp>
#include <foonathan/memory/memory_pool_collection.hpp>

#include "corvane/jrs/ResControlBlock.h"

namespace corvane {

class EngineMemoryPools {
 public:
  static constexpr size_t k_max_node_size = 1024;
  static constexpr size_t k_block_size = 131072;

  using is_stateful = std::true_type;

  EngineMemoryPools();
  EngineMemoryPools(const EngineMemoryPools &) = delete;
  EngineMemoryPools &operator=(const EngineMemoryPools &) = delete;

  // Jobs on any thread allocate through it, so every call takes the lock.
  void *allocate_node(size_t size, size_t alignment);
  void deallocate_node(void *node, size_t size, size_t alignment) noexcept;
  size_t max_node_size() const { return k_max_node_size; }

  jrs::AllocatorReference allocator() { return jrs::AllocatorReference(*this); }

 private:
  using Collection =
      foonathan::memory::memory_pool_collection<foonathan::memory::node_pool, foonathan::memory::log2_buckets>;
  std::mutex m_mutex;
  Collection m_pools;
};

}  // namespace corvane
