// Test helpers for the job system: a gate that holds jobs on a worker and a one-line job.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/jrs/JRS.h"

namespace corvane::jrs::testing {

// Jobs wait in `pass()` until the test opens the gate; `wait_for(n)` waits until n are inside.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(m_mutex);
    ++m_inside;
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_open; });
    --m_inside;
  }
  void wait_for(int n) {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [&] { return m_inside >= n; });
  }
  void open() {
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_cv.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_inside = 0;
  bool m_open = false;
};

inline std::shared_ptr<Job> simple_job(JobSystem &js, std::string name, std::function<void()> body,
                                       float cost = 1.0f) {
  std::shared_ptr<Job> job = js.create_job(std::move(name));
  job->cost = cost;
  job->set_task([body = std::move(body)] {
    body();
    return Job::Status::SUCCESS;
  });
  return job;
}

}  // namespace corvane::jrs::testing
