// A callback that one thread may replace while other threads call it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace corvane::jrs {

template <typename Signature>
class AtomicCallback;

template <typename R, typename... Args>
class AtomicCallback<R(Args...)> {
 public:
  using Function = std::function<R(Args...)>;

  AtomicCallback &operator=(Function fn) {
    m_fn.store(fn ? std::make_shared<const Function>(std::move(fn)) : nullptr);
    return *this;
  }
  AtomicCallback &operator=(std::nullptr_t) {
    m_fn.store(nullptr);
    return *this;
  }
  // A caller keeps the function alive for its call even if it is replaced meanwhile.
  std::shared_ptr<const Function> load() const { return m_fn.load(); }

 private:
  std::atomic<std::shared_ptr<const Function>> m_fn;
};

}  // namespace corvane::jrs
