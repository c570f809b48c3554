// corvane::jrs::SemaphoreToken: one slot of a job-system semaphore, shared by the jobs that count once against it.
#pragma once

#include <atomic>
#include <cstdint>

namespace corvane::jrs {

class JobSystem;

class SemaphoreToken {
 public:
  SemaphoreToken(JobSystem *job_system, uint8_t idx) : job_system(job_system), idx(idx) {}
  // Gives the slot back; the pass it may trigger is deferred when the releasing
  // thread holds the scheduler lock.
  ~SemaphoreToken();
  SemaphoreToken(const SemaphoreToken &) = delete;
  SemaphoreToken &operator=(const SemaphoreToken &) = delete;

  // Takes the slot unless taken already: only the thread that flips `taken`
  // adds to the count, so a shared token never counts twice.
  bool take();

  JobSystem *const job_system;
  std::atomic<bool> taken{false};
  const uint8_t idx;
};

}  // namespace corvane::jrs
