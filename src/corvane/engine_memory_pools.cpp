/*
 * Serves small allocations from one pool collection behind a mutex, with nodes of up to 1024
 * bytes.
 */
#include "corvane/engine_memory_pools.h"

#include <foonathan/memory/allocator_traits.hpp>

namespace corvane {

EngineMemoryPools::EngineMemoryPools() : m_pools(k_max_node_size, k_block_size) {}

void *EngineMemoryPools::allocate_node(size_t size, size_t alignment) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return foonathan::memory::allocator_traits<Collection>::allocate_node(m_pools, size, alignment);
}

// Size and alignment must be those given to allocate_node, because the collection picks the pool
// to return the node to by size.
void EngineMemoryPools::deallocate_node(void *node, size_t size, size_t alignment) noexcept {
  std::lock_guard<std::mutex> lock(m_mutex);
  foonathan::memory::allocator_traits<Collection>::deallocate_node(m_pools, node, size, alignment);
}

}  // namespace corvane
