// corvane::jrs::ResRef<T, F> and WeakResRef<T, F>: the strong and the weak reference to a typed resource.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "corvane/common/assert.h"
#include "base/result.h"
#include "corvane/jrs/ResControlBlock.h"

namespace corvane::jrs {

// Owns one strong count of a block, or nothing when control_block is null. F is part of the type,
// so references to the same block can carry different flags, and a conversion applies the flags of
// the target, not of the source.
template <typename T, uint8_t F = 0>
class ResRef {
 public:
  using value_type = T;
  static constexpr uint8_t flags = F;

  ResRef() = default;
  ResRef(const ResRef &o) : control_block(o.control_block) { retain(); }
  template <uint8_t G>
  ResRef(const ResRef<T, G> &o) : control_block(o.control_block) {
    retain();
  }
  ResRef(ResRef &&o) noexcept : control_block(std::exchange(o.control_block, nullptr)) { mark(); }
  template <uint8_t G>
  ResRef(ResRef<T, G> &&o) noexcept : control_block(std::exchange(o.control_block, nullptr)) {
    // The count came along with the pointer, but the source type may lack the GPU flag, so the
    // block still has to be marked.
    mark();
  }
  ResRef &operator=(ResRef o) noexcept {
    // The old block ends up in `o`, whose destructor drops its count; assigning a reference to
    // itself therefore works.
    std::swap(control_block, o.control_block);
    mark();
    return *this;
  }
  ~ResRef() { reset(); }

  // Takes over one strong count that the caller already holds.
  static ResRef adopt(ResControlBlock<T> *cb) {
    ResRef r;
    r.control_block = cb;
    r.mark();
    return r;
  }

  void reset() {
    // The pointer is cleared before the count drops, so a second reset() does nothing.
    if (ResControlBlock<T> *cb = std::exchange(control_block, nullptr)) cb->decr_strong((F & k_destroy_on_gpu) != 0);
  }
  explicit operator bool() const { return control_block != nullptr; }
  // An empty reference reports DEFINED, just like a block that was never acquired.
  ResourceState state() const { return control_block ? control_block->state.load() : ResourceState::DEFINED; }
  const char *name() const { return control_block ? control_block->name : nullptr; }

  // The stored error when the resource failed, else the value (READY required).
  Result<const T *> get() const {
    CV_ASSERT(control_block != nullptr, "Resource not valid");
    // A failed resource is READY as well, so the error has to be tested before the value is handed
    // out.
    if (control_block->error.has_value()) return *control_block->error;
    CV_ASSERT(control_block->state.load() == ResourceState::READY, "resource not ready");
    return &control_block->value;
  }

  // A shared pointer to the value that keeps the resource alive while it is
  // held (an upload keeps its buffer this way). The argument is not used.
  std::shared_ptr<T> alias(int) const {
    CV_ASSERT(control_block != nullptr, "Resource not valid");
    // The result points at the value but owns a heap copy of this reference; when the last shared
    // pointer goes, that copy gives back its strong count.
    auto keeper = std::make_shared<ResRef>(*this);
    return std::shared_ptr<T>(keeper, &control_block->value);
  }

  void set_value(T v) {
    std::unique_lock<std::mutex> lock = begin();
    control_block->value = std::move(v);
    // Clears any stored error, since get() would otherwise return it instead of the new value.
    control_block->finish_settle(lock, true);
  }
  void set_ready() {
    // The value stays as it is, which after a fresh acquire is a default-constructed T.
    std::unique_lock<std::mutex> lock = begin();
    control_block->finish_settle(lock, true);
  }
  void set_failed(Error e) {
    std::unique_lock<std::mutex> lock = begin();
    // A reference with k_optional fails its resource without a log entry.
    if (!(F & k_optional)) control_block->log_failed(e);
    control_block->error = std::move(e);
    control_block->finish_settle(lock, false);
  }

  ResControlBlock<T> *control_block = nullptr;
  uint8_t reserved = 0;

 private:
  std::unique_lock<std::mutex> begin() {
    if (control_block == nullptr) {
      const ResourceState state = ResourceState::READY;
      CV_ASSERT(true &&(control_block != nullptr) &&(state != ResourceState::READY), "Resource not 'valid and not ready'");
    }
    return control_block->begin_settle();
  }
  void retain() {
    if (control_block != nullptr) {
      // Relaxed order is enough, because the source reference already holds a count and the block
      // cannot expire meanwhile.
      control_block->strong_refs.fetch_add(1, std::memory_order_relaxed);
      mark();
    }
  }
  void mark() {
    // The mark stays on the block: even if the last reference to go has no GPU flag, decr_strong
    // still sees gpu_release.
    if constexpr ((F & k_destroy_on_gpu) != 0)
      if (control_block != nullptr) control_block->gpu_release.store(true, std::memory_order_relaxed);
  }
};

// Keeps the block's memory but not its value, which is reached only through lock().
template <typename T, uint8_t F = 0>
class WeakResRef {
 public:
  using value_type = T;
  static constexpr uint8_t flags = F;

  WeakResRef() = default;
  template <uint8_t G>
  explicit WeakResRef(const ResRef<T, G> &strong) : control_block(strong.control_block) {
    if (control_block != nullptr) control_block->incr_weak();
  }
  WeakResRef(const WeakResRef &o) : control_block(o.control_block) {
    if (control_block != nullptr) control_block->incr_weak();
  }
  WeakResRef(WeakResRef &&o) noexcept : control_block(std::exchange(o.control_block, nullptr)) {}
  WeakResRef &operator=(WeakResRef o) noexcept {
    std::swap(control_block, o.control_block);
    return *this;
  }
  ~WeakResRef() { reset(); }

  void reset() {
    if (ResControlBlock<T> *cb = std::exchange(control_block, nullptr)) cb->decr_weak();
  }

  // A strong reference while the resource is alive, else an empty one. Never waits.
  ResRef<T, F> lock() const {
    // Expired and never acquired resources both give an empty reference. On success the count is
    // already raised, so adopt() takes it over without adding another.
    if (control_block == nullptr || !control_block->try_incr_strong()) return {};
    return ResRef<T, F>::adopt(control_block);
  }

  ResControlBlock<T> *control_block = nullptr;
};

}  // namespace corvane::jrs
