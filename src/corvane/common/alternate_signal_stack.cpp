#include "corvane/common/alternate_signal_stack.h"

#include <sys/mman.h>
#include <unistd.h>

namespace corvane {

AlternateSignalStack::AlternateSignalStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0) return;
  if ((current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= k_size) return;
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  const std::size_t size = k_size + page;
  void *mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) return;
  // A handler that overruns its stack then faults at once instead of writing over the neighbour.
  mprotect(mapping, page, PROT_NONE);
  stack_t alternate{};
  alternate.ss_sp = static_cast<char *>(mapping) + page;
  alternate.ss_size = k_size;
  if (sigaltstack(&alternate, &m_previous) != 0) {
    munmap(mapping, size);
    return;
  }
  m_mapping = mapping;
  m_mapping_size = size;
}

AlternateSignalStack::~AlternateSignalStack() {
  if (m_mapping == nullptr) return;
  stack_t previous = m_previous;
  previous.ss_flags &= SS_DISABLE;  // the flags sigaltstack takes back
  // While a handler runs on it the stack stays (sigaltstack refuses with EPERM).
  if (sigaltstack(&previous, nullptr) == 0) munmap(m_mapping, m_mapping_size);
}

}  // namespace corvane
