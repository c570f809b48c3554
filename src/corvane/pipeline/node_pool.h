// corvane::pipeline::NodePool<T>: the process-wide pool that frame states of one type come from,
// in blocks of 500 nodes, usable from every thread.
#pragma once

#include <cstddef>
#include <mutex>

#include <foonathan/memory/memory_pool.hpp>

namespace corvane::pipeline {

template <typename T>
class NodePool {
 public:
  static constexpr size_t k_nodes_per_block = 500;

  // Made on first use and kept to the end of the process, so that a state released
  // during static destruction still finds its pool; the blocks go with the process.
  static NodePool &instance() {
    static NodePool *pool = new NodePool();
    return *pool;
  }

  void *allocate() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pool.allocate_node();
  }
  void deallocate(void *node) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pool.deallocate_node(node);
  }

 private:
  static_assert(alignof(T) <= alignof(std::max_align_t), "pooled states need no over-alignment");
  using Pool = foonathan::memory::memory_pool<foonathan::memory::node_pool>;

  NodePool() : m_pool(sizeof(T), Pool::min_block_size(sizeof(T), k_nodes_per_block)) {}

  std::mutex m_mutex;
  Pool m_pool;
};

}  // namespace corvane::pipeline
