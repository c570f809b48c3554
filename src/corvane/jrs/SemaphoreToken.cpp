/*
 * Counts a semaphore slot once, at the first take(), and gives it back in the destructor only if
 * that take() happened.
 */
#include "corvane/jrs/SemaphoreToken.h"

#include "corvane/jrs/JobSystem.h"

namespace corvane::jrs {

bool SemaphoreToken::take() {
  bool expected = false;
  if (!taken.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return false;
  job_system->m_semaphores[idx].count.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

SemaphoreToken::~SemaphoreToken() {
  if (taken.load(std::memory_order_acquire)) job_system->release_semaphore_slot(idx);
}

}  // namespace corvane::jrs
