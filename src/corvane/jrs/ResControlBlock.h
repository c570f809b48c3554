// corvane::jrs::ResControlBlock<T>: the shared state of one generation of a typed resource.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include <foonathan/memory/allocator_storage.hpp>
#include <foonathan/memory/heap_allocator.hpp>

#include "corvane/common/resource_tracker.h"
#include "base/result.h"
#include "corvane/jrs/ResourceState.h"

namespace corvane::jrs {

class Job;
class JobSystem;

using AllocatorReference = foonathan::memory::any_allocator_reference;
// The process-wide default heap allocator, for blocks set up without one.
AllocatorReference default_allocator();

// Everything of a control block that does not depend on the payload type.
class ResControlBlockBase {
 public:
  struct Dependent {
    std::weak_ptr<Job> job;
    uint8_t flags = 0;
  };
  using ValueFn = void (*)(ResControlBlockBase *);

  ResControlBlockBase(const char *name_, const char *description_, AllocatorReference allocator_,
                      const std::type_info &type_, void *value_, ValueFn release_value_, ValueFn free_block_)
      : name(name_), owned_description(description_ ? description_ : ""), description(owned_description.c_str()),
        allocator(allocator_), type(&type_),
        value_address(value_), release_value(release_value_), free_block(free_block_) {}
  ResControlBlockBase(const ResControlBlockBase &) = delete;
  ResControlBlockBase &operator=(const ResControlBlockBase &) = delete;

  const char *name;         // borrowed: outlives the resource
  // Copied: a block can outlive what named it (a frame whose jobs still hold it).
  std::string owned_description;
  const char *description;  // owned_description's text
  AllocatorReference allocator;
  std::atomic<ResourceState> state{ResourceState::DEFINED};
  std::atomic<int32_t> strong_refs{-1};  // -1 never created, 0 expired
  std::atomic<int32_t> weak_refs{0};
  std::atomic<bool> creation_claimed{false};
  std::optional<Error> error;
  std::atomic<JobSystem *> job_system{nullptr};
  std::mutex mutex;  // dependents, producers and the change to READY
  std::vector<Dependent> dependents;
  std::vector<std::shared_ptr<Job>> producers;
  const std::type_info *type;
  void *value_address;
  ValueFn release_value;  // resets the value to empty
  ValueFn free_block;     // destroys the block and frees it through its allocator
  std::atomic<bool> gpu_release{false};  // a reference with the GPU flag has seen this block

  void register_dependent(Job &job, bool optional);
  void register_producer(const std::shared_ptr<Job> &job);
  // Entered with `lock` holding the mutex after the change to READY; releases it.
  void wake_dependents(std::unique_lock<std::mutex> &lock);

  bool try_incr_strong();
  void decr_strong(bool on_gpu_thread);
  void incr_weak() { weak_refs.fetch_add(1, std::memory_order_relaxed); }
  void decr_weak() {
    if (weak_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
  }
  void destroy();

  // set_value / set_ready / set_failed: the checked start and the common end.
  std::unique_lock<std::mutex> begin_settle();
  void finish_settle(std::unique_lock<std::mutex> &lock, bool clear_error);
  void log_failed(const Error &e) const;

  // Fails the resource unless it is READY. With `only_if_latest`, only when
  // the producers list is empty or ends with that job. Returns whether it failed it.
  bool fail_unless_ready(const Error &e, bool silent, const Job *only_if_latest);
  // Not READY, and `job` is the latest registered producer.
  bool is_unproduced_by(const Job *job);
};

template <typename T>
class ResControlBlock : public ResControlBlockBase {
 public:
  T value{};

  static ResControlBlock *create(const char *name, const char *description, AllocatorReference allocator) {
    void *memory = allocator.allocate_node(sizeof(ResControlBlock), alignof(ResControlBlock));
    auto *cb = ::new (memory) ResControlBlock(name, description, allocator);
    notify_resource_created(cb, &cb->value, typeid(T), &usage, name ? name : "", description ? description : "");
    return cb;
  }

 private:
  ResControlBlock(const char *name, const char *description, AllocatorReference allocator)
      : ResControlBlockBase(name, description, allocator, typeid(T), nullptr, &release_value_of, &free_block_of) {
    value_address = &value;
  }

  static void release_value_of(ResControlBlockBase *base) {
    auto *cb = static_cast<ResControlBlock *>(base);
    cb->value.~T();
    ::new (&cb->value) T();
  }
  static void free_block_of(ResControlBlockBase *base) {
    auto *cb = static_cast<ResControlBlock *>(base);
    AllocatorReference allocator = cb->allocator;
    cb->~ResControlBlock();
    allocator.deallocate_node(cb, sizeof(ResControlBlock), alignof(ResControlBlock));
  }

  static std::pair<uint64_t, uint64_t> measure(const T &v) {
    if constexpr (requires { memory_usage(v); }) {
      const auto [host, device] = memory_usage(v);
      return {uint64_t(host), uint64_t(device)};
    } else {
      return {sizeof(T), 0};
    }
  }

  // The tracker's measurement: payload memory while READY with a value, the
  // bare payload size otherwise, plus the block itself.
  static ResourceUsage usage(void *p) {
    auto *cb = static_cast<ResControlBlock *>(p);
    ResourceUsage u;
    u.value = &cb->value;
    u.strong_count = uint32_t(std::max(cb->strong_refs.load(), 0));
    u.weak_count = uint32_t(std::max(cb->weak_refs.load(), 0));
    const bool held = cb->try_incr_strong();
    if (held && cb->state.load(std::memory_order_acquire) == ResourceState::READY && !cb->error.has_value()) {
      const auto [host, device] = measure(cb->value);
      u.host_bytes = host;
      u.device_bytes = device;
    } else {
      u.host_bytes = sizeof(T);
    }
    if (held) cb->decr_strong(cb->gpu_release.load());
    u.host_bytes += sizeof(ResControlBlock) - sizeof(T);
    return u;
  }
};

}  // namespace corvane::jrs
