// A callback that one thread may replace while other threads call it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace corvane::jrs {

template <typename Signature>
class AtomicCallback;

// Callbacks are installed a few times per run but read after every job: a
// read is one plain atomic load. Every function ever installed lives until the
// callback itself, so a caller may still be running one that was replaced.
template <typename R, typename... Args>
class AtomicCallback<R(Args...)> {
 public:
  using Function = std::function<R(Args...)>;

  AtomicCallback &operator=(Function fn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Function *installed = nullptr;
    if (fn) {
      m_installed.push_back(std::make_unique<const Function>(std::move(fn)));
      installed = m_installed.back().get();
    }
    m_fn.store(installed, std::memory_order_release);
    return *this;
  }
  AtomicCallback &operator=(std::nullptr_t) {
    m_fn.store(nullptr, std::memory_order_release);
    return *this;
  }
  const Function *load() const { return m_fn.load(std::memory_order_acquire); }

 private:
  std::atomic<const Function *> m_fn{nullptr};
  std::mutex m_mutex;
  std::vector<std::unique_ptr<const Function>> m_installed;
};

}  // namespace corvane::jrs
