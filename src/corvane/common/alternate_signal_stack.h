// corvane::AlternateSignalStack: a signal stack of the calling thread's own, so that a crash
// handler still has room to run after the thread has overflowed its stack.
#pragma once

#include <signal.h>

#include <cstddef>

namespace corvane {

// Made first thing on a thread and destroyed as it ends. A thread that already has an
// alternate stack of at least k_size keeps it and this object does nothing; a smaller one (a
// sanitizer's) is set aside and given back on destruction. Handlers use it only when
// installed with SA_ONSTACK.
class AlternateSignalStack {
 public:
  static constexpr std::size_t k_size = 256 * 1024;

  AlternateSignalStack();
  ~AlternateSignalStack();
  AlternateSignalStack(const AlternateSignalStack &) = delete;
  AlternateSignalStack &operator=(const AlternateSignalStack &) = delete;

  // False when the thread's own was kept or no memory could be had.
  bool installed() const { return m_mapping != nullptr; }

 private:
  void *m_mapping = nullptr;  // a guard page below the stack, then the stack
  std::size_t m_mapping_size = 0;
  stack_t m_previous{};
};

}  // namespace corvane
