/*
 * Carries a job from its launch to its end. launch() hands the job to its JobSystem, which later
 * calls run_task(); that runs the callback, turns an exception into FAILED, releases what the task
 * held and then stores the status. The destructor releases the same state for jobs that did not
 * run and reports launched ones as finished.
 */
#include "corvane/jrs/Job.h"

#include <exception>

#include "corvane/common/assert.h"
#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/jrs/JobSystem.h"
#include "corvane/jrs/ResRefPack.h"

namespace corvane::jrs {

namespace {
// Only uniqueness matters, so relaxed increments are enough.
std::atomic<uint64_t> g_next_job_id{1};
}

// The names are indexed by the enum's value, so both must keep the same order.
const char *status_name(Job::Status status) {
  static constexpr const char *k_names[] = {"CONSTRUCTING", "WAITING", "READY", "SUCCESS", "FAILED", "CANCELLED"};
  const auto index = size_t(status);
  return index < std::size(k_names) ? k_names[index] : "<INVALID_STATUS>";
}

Job::Job(JobSystem *job_system_, std::string name_)
    : id(g_next_job_id.fetch_add(1, std::memory_order_relaxed)),
      name(std::move(name_)),
      job_system(job_system_) {}

// Uses job_system at the end, so the system must outlive its jobs. For a job that already ran, the
// COUNTED flag turns the second count into a no-op.
Job::~Job() {
  if (flags & BREAK_ON_DESTRUCTION) {
    const Status s = status.load();
    if (s == Status::READY || s == Status::WAITING)
      log::jrs().warn("Destructing {} Job {} ({})", status_name(s), corvane::outside(name),
                      static_cast<const void *>(this));
  }
  cb_priority = nullptr;
  cb_run = nullptr;
  products.reset();
  dependencies.reset();
  attachments.clear();
  semaphore_token.reset();
  // A launched job that nobody wants any more still counts as finished, so
  // wait_until_idle sees it gone. One that was never launched was never counted.
  if (status.load() != Status::CONSTRUCTING) job_system->count_finished(*this);
}

int32_t Job::evaluate_priority() {
  if (flags & FIXED_PRIORITY) return priority;
  if (cb_priority) {
    try {
      priority = cb_priority();
    } catch (const std::exception &e) {
      log::jrs().error("Priority callback of job '{}' threw: {}", corvane::outside(name), corvane::outside(e.what()));
    } catch (...) {
      log::jrs().error("Priority callback of job '{}' threw.", corvane::outside(name));
    }
    // After an exception this is still the last stored value, so a job that last reported 7 stays
    // at 7.
    return priority;
  }
  return 0;
}

// The cast to bool reduces the polarity bit to 0 or 1 before the comparison. Without a pause flag
// a job is not paused.
bool Job::is_paused() const {
  return pause_flag != nullptr && pause_flag->load(std::memory_order_acquire) == bool(flags & PAUSE_POLARITY);
}

void Job::launch(bool schedule_now) {
  // Requires that a shared_ptr already owns the job. The extra reference keeps it alive throughout
  // the launch.
  std::shared_ptr<Job> self = shared_from_this();
  Job *job = this;
  CV_ASSERT(job->cb_run != nullptr, "Job does not have a task set.");
  if (schedule_now) return job_system->launch(std::move(self));
  if (JobSystem::Lock *held = JobSystem::lock_held_by_this_thread(*job_system))
    return job_system->launch_locked(self, *held, false);
  JobSystem::Lock lock(*job_system);
  job_system->launch_locked(self, lock, false);
}

void Job::set_task(std::function<Status()> task) {
  CV_ASSERT(dependencies == nullptr && products == nullptr, "Not a simple task.");
  cb_run = std::move(task);
}

void Job::run_task() {
  CV_ASSERT(cb_run != nullptr, "Job does not have a task set.");
  Status result;
  try {
    result = cb_run();
  } catch (const std::exception &e) {
    log::jrs().error("Job '{}' threw: {}", corvane::outside(name), corvane::outside(e.what()));
    result = Status::FAILED;
  } catch (...) {
    log::jrs().error("Job '{}' threw an unknown exception.", corvane::outside(name));
    result = Status::FAILED;
  }
  // Done before the status is stored, so whoever sees a final status finds the task and its
  // references already released.
  release_task_state();
  // Counted as finished by the job system once its finished-callback has run too.
  status.store(result);
}

void Job::release_task_state() {
  // Releasing the task first ends its own hold on the job and its resources.
  cb_run = nullptr;
  // The destroyed task may have owned this very job, as in destroy_on_gpu_thread, so the caller of
  // run_task must hold a reference of its own.
  cb_priority = nullptr;
  products.reset();
  dependencies.reset();
  attachments.clear();
}

}  // namespace corvane::jrs
