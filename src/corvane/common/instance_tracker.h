// InstanceTracker<T>: an empty base that keeps a process-wide count of live instances of T.
#pragma once

#include <atomic>
#include <cstdint>

namespace corvane {

// Every constructor, copy and move included, adds one to an atomic counter kept per T, and the
// destructor takes one off, so a moved-from object still counts until it is destroyed. Assignment
// leaves the count alone because no object begins or ends there.
template <typename T>
class InstanceTracker {
 public:
  static int32_t live_instances() { return counter().load(std::memory_order_relaxed); }

 protected:
  InstanceTracker() noexcept { counter().fetch_add(1, std::memory_order_relaxed); }
  InstanceTracker(const InstanceTracker &) noexcept { counter().fetch_add(1, std::memory_order_relaxed); }
  InstanceTracker(InstanceTracker &&) noexcept { counter().fetch_add(1, std::memory_order_relaxed); }
  InstanceTracker &operator=(const InstanceTracker &) noexcept = default;
  InstanceTracker &operator=(InstanceTracker &&) noexcept = default;
  ~InstanceTracker() { counter().fetch_sub(1, std::memory_order_relaxed); }

 private:
  static std::atomic<int32_t> &counter() {
    static std::atomic<int32_t> count{0};
    return count;
  }
};

}  // namespace corvane
