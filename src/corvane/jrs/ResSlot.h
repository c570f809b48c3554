// corvane::jrs::ResSlot<T, F>: the defining holder of a resource, which names it and re-creates it after expiry.
#pragma once

#include <atomic>
#include <thread>
#include <type_traits>
#include <utility>

#include <immintrin.h>

#include "corvane/common/assert.h"
#include "corvane/jrs/ResRef.h"
#include "corvane/jrs/Signal.h"

namespace corvane::jrs {

template <typename T, uint8_t F = 0>
class ResSlot {
 public:
  ResSlot() = default;
  ResSlot(const ResSlot &) = delete;
  ResSlot &operator=(const ResSlot &) = delete;
  ~ResSlot() { release(); }

  void setup(const char *name, const char *description, AllocatorReference allocator = default_allocator()) {
    ResControlBlock<T> *control_block = this->control_block.load();
    CV_ASSERT(control_block == nullptr, "Resource already setup");
    ResControlBlock<T> *cb = ResControlBlock<T>::create(name, description, allocator);
    cb->weak_refs.store(1, std::memory_order_relaxed);
    this->control_block.exchange(cb, std::memory_order_acq_rel);
  }

  void make_signal(const char *name)
    requires std::is_same_v<T, Signal>
  {
    setup(name, "", default_allocator());
  }

  // A strong reference, creating the resource on first use and after expiry.
  // CREATED hands the caller the production of this generation.
  std::pair<ResRef<T, F>, AcquireOp> acquire(JobSystem *job_system, bool claim) {
    bool renewal_claimed = false;
    for (;;) {
      if (renewal_claimed) {
        ResControlBlock<T> *cb = control_block.load(std::memory_order_acquire);
        if (cb == nullptr || cb->strong_refs.load() != 0)
          renewing.store(0);
        else
          renew();
        renewal_claimed = false;
      }
      ResControlBlock<T> *cb = hold();
      if (job_system != nullptr) cb->job_system.store(job_system);
      int32_t n = cb->strong_refs.load(std::memory_order_acquire);
      if (n == 0) {
        int32_t idle = 0;
        renewal_claimed = renewing.compare_exchange_strong(idle, 1);
        cb->decr_weak();
        if (!renewal_claimed) std::this_thread::yield();
        continue;
      }
      if (n == -1) {
        if (!cb->strong_refs.compare_exchange_strong(n, 1, std::memory_order_acq_rel)) {
          cb->decr_weak();
          continue;
        }
        cb->incr_weak();  // the strong references' shared weak reference
        ResourceState defined = ResourceState::DEFINED;
        cb->state.compare_exchange_strong(defined, ResourceState::CREATING);
        cb->release_value(cb);
        cb->error.reset();
        cb->creation_claimed.store(claim);
        ResRef<T, F> ref = ResRef<T, F>::adopt(cb);
        cb->state.store(ResourceState::PENDING, std::memory_order_release);
        cb->decr_weak();
        return {std::move(ref), claim ? AcquireOp::CREATED : AcquireOp::LOCKED};
      }
      if (!cb->strong_refs.compare_exchange_strong(n, n + 1, std::memory_order_acq_rel)) {
        cb->decr_weak();
        continue;
      }
      ResRef<T, F> ref = ResRef<T, F>::adopt(cb);
      ResourceState state = cb->state.load(std::memory_order_acquire);
      while (state == ResourceState::DEFINED || state == ResourceState::CREATING) {
        std::this_thread::yield();  // another thread is creating
        state = cb->state.load(std::memory_order_acquire);
      }
      CV_ASSERT(state != ResourceState::DESTRUCTING, "Resource Destructing");
      CV_ASSERT(state != ResourceState::EXPIRED, "Resource Expired");
      CV_ASSERT(state == ResourceState::PENDING || state == ResourceState::READY, "Resource has invalid state");
      AcquireOp op = AcquireOp::LOCKED;
      bool unclaimed = false;
      if (claim && cb->creation_claimed.compare_exchange_strong(unclaimed, true)) op = AcquireOp::CREATED;
      cb->decr_weak();
      return {std::move(ref), op};
    }
  }

  // Replaces the resource by a fresh, unowned one with the same name and
  // description; holders of the old one keep it, in whatever state it is.
  void renew_control_block() {
    for (int32_t idle = 0; !renewing.compare_exchange_weak(idle, 1); idle = 0) std::this_thread::yield();
    renew();
  }

  // Drops the slot's reference to its current block.
  void release() {
    if (ResControlBlock<T> *cb = control_block.exchange(nullptr, std::memory_order_acq_rel)) cb->decr_weak();
  }

  std::atomic<ResControlBlock<T> *> control_block{nullptr};
  std::atomic<int32_t> readers{0};
  std::atomic<int32_t> renewing{0};

 private:
  // Loads the block and takes a temporary weak hold on it; `readers` tells a
  // renewer that a thread is between the load and the hold. Both sides store,
  // then load the other's variable: only sequential consistency orders that.
  ResControlBlock<T> *hold() {
    readers.fetch_add(1);
    ResControlBlock<T> *cb = control_block.load();
    CV_ASSERT(cb != nullptr, "Resource not set up");
    cb->incr_weak();
    readers.fetch_sub(1, std::memory_order_acq_rel);
    return cb;
  }

  void renew() {
    readers.fetch_add(1);
    ResControlBlock<T> *old_cb = control_block.load();
    CV_ASSERT(old_cb != nullptr, "what?");
    old_cb->incr_weak();
    readers.fetch_sub(1, std::memory_order_acq_rel);
    ResControlBlock<T> *fresh = ResControlBlock<T>::create(old_cb->name, old_cb->description, old_cb->allocator);
    fresh->weak_refs.store(1, std::memory_order_relaxed);
    ResControlBlock<T> *expected = old_cb;
    control_block.compare_exchange_strong(expected, fresh);
    while (readers.load() != 0) _mm_pause();
    old_cb->decr_weak();  // the slot's reference
    renewing.store(0);
    old_cb->decr_weak();  // the temporary hold
  }
};

}  // namespace corvane::jrs
