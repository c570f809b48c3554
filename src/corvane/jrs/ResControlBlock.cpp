/*
 * Carries a resource block from the jobs that wait on it, through settling with a value or an
 * error, to its destruction. Settling runs begin_settle, then the write of the value or error,
 * then finish_settle, which makes the state READY and hands waiting jobs to the scheduler;
 * fail_unless_ready does all of this in one call. READY is both set and tested under the mutex, so
 * a registering job is either woken later or finds READY at once. The last strong reference
 * empties the value, the last weak one frees the block.
 */
#include "corvane/jrs/ResControlBlock.h"

#include "corvane/common/assert.h"
#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/common/type_name.h"
#include "corvane/jrs/JobSystem.h"

namespace corvane::jrs {

AllocatorReference default_allocator() {
  static foonathan::memory::heap_allocator heap;
  return AllocatorReference(heap);
}

// The caller must already have counted this dependency in num_dependencies_not_ready. fetch_sub
// returns the old value: a job with 2 open dependencies sees 2, then 1, and that 1 makes it ready.
void ResControlBlockBase::register_dependent(Job &job, bool optional) {
  std::unique_lock<std::mutex> lock(mutex);
  if (state.load(std::memory_order_acquire) == ResourceState::READY) {
    lock.unlock();  // READY is final; make the job ready without holding the block
    if (job.num_dependencies_not_ready.fetch_sub(1, std::memory_order_acq_rel) == 1)
      job.job_system->make_ready(job.shared_from_this());
    return;
  }
  const uint8_t flags = optional ? k_optional : 0;
  for (Dependent &d : dependents) {
    // An entry whose job has died is reused, so the list grows only when there is none.
    if (d.job.expired()) {
      d.job = job.weak_from_this();
      d.flags = flags;
      return;
    }
  }
  dependents.push_back({job.weak_from_this(), flags});
}

void ResControlBlockBase::register_producer(const std::shared_ptr<Job> &job) {
  std::vector<std::shared_ptr<Job>> released;
  std::unique_lock<std::mutex> lock(mutex);
  if (state.load(std::memory_order_acquire) == ResourceState::READY)
    released.swap(producers);
  else
    producers.push_back(job);
  lock.unlock();
}

void ResControlBlockBase::wake_dependents(std::unique_lock<std::mutex> &lock) {
  // Both early returns leave the lock owned; finish_settle then unlocks it.
  if (dependents.empty()) return;
  std::vector<std::shared_ptr<Job>> woken;
  woken.reserve(dependents.size());
  for (Dependent &d : dependents)
    if (std::shared_ptr<Job> job = d.job.lock()) woken.push_back(std::move(job));
  dependents.clear();
  if (woken.empty()) return;
  // One scheduler lock serves the whole batch, so the woken jobs must share the first one's job
  // system.
  JobSystem &js = *woken.front()->job_system;
  // Keeps this block alive while its dependents are woken.
  strong_refs.fetch_add(1, std::memory_order_relaxed);
  auto wake = [&](JobSystem::Lock &scheduler) {
    lock.unlock();
    for (const std::shared_ptr<Job> &job : woken)
      if (job->num_dependencies_not_ready.fetch_sub(1, std::memory_order_acq_rel) == 1)
        job->job_system->make_ready_locked(job, scheduler);
  };
  if (JobSystem::Lock *held = JobSystem::lock_held_by_this_thread(js)) {
    wake(*held);  // settled from code that runs under the scheduler lock
  } else {
    JobSystem::Lock scheduler(js);
    wake(scheduler);
  }
  // Dropping the jobs can release references they hold to this block, so it happens while the
  // extra strong count still stands.
  woken.clear();
  decr_strong(gpu_release.load());
}

bool ResControlBlockBase::try_incr_strong() {
  int32_t n = strong_refs.load(std::memory_order_relaxed);
  // Neither 0 (expired) nor -1 (never created) may be raised here; a failed exchange reloads n and
  // the test runs again.
  while (n > 0)
    if (strong_refs.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) return true;
  return false;
}

void ResControlBlockBase::decr_strong(bool on_gpu_thread) {
  if (strong_refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // Nobody else can reach the producers now: registering needs a strong reference.
  {
    std::vector<std::shared_ptr<Job>> released;
    released.swap(producers);
  }
  state.exchange(ResourceState::DESTRUCTING);
  // The strong references share one weak reference, given back here last: decr_weak() may free the
  // block, so the EXPIRED store must come before it.
  auto release_step = [this] {
    release_value(this);
    state.store(ResourceState::EXPIRED, std::memory_order_release);
    decr_weak();
  };
  JobSystem *js = job_system.load();
  if ((on_gpu_thread || gpu_release.load()) && js != nullptr)
    js->destroy_on_gpu_thread(release_step, readable_type_name(*type));
  else
    release_step();
}

void ResControlBlockBase::destroy() {
  CV_ASSERT(strong_refs.load() <= 0, "Strong references left");
  CV_ASSERT(weak_refs.load() == 0, "Weak references left");
  notify_resource_destroyed(this, value_address, *type, name ? name : "", description ? description : "");
  producers.clear();
  dependents.clear();
  error.reset();
  free_block(this);
}

std::unique_lock<std::mutex> ResControlBlockBase::begin_settle() {
  std::unique_lock<std::mutex> lock(mutex);
  ResControlBlockBase *control_block = this;
  const ResourceState state = this->state.load(std::memory_order_acquire);
  CV_ASSERT(true &&(control_block != nullptr) &&(state != ResourceState::READY), "Resource not 'valid and not ready'");
  return lock;
}

void ResControlBlockBase::finish_settle(std::unique_lock<std::mutex> &lock, bool clear_error) {
  std::vector<std::shared_ptr<Job>> released;
  released.swap(producers);
  if (clear_error) error.reset();
  // The value or error must be complete by now, because a thread that reads READY goes on to read
  // them without the mutex.
  state.store(ResourceState::READY, std::memory_order_release);
  wake_dependents(lock);
  if (lock.owns_lock()) lock.unlock();
  // Producers go last, outside the block's mutex.
}

void ResControlBlockBase::log_failed(const Error &e) const {
  log::jrs().error("Setting {} {} (type {}) as failed: {}", corvane::outside(name), corvane::outside(description),
                   readable_type_name(*type), corvane::outside(e.to_string()));
}

bool ResControlBlockBase::fail_unless_ready(const Error &e, bool silent, const Job *only_if_latest) {
  std::unique_lock<std::mutex> lock(mutex);
  if (state.load(std::memory_order_acquire) == ResourceState::READY) return false;
  // With producers A then B, a call for A returns false and changes nothing, while a call for B
  // fails the resource.
  if (only_if_latest != nullptr && !producers.empty() && producers.back().get() != only_if_latest) return false;
  if (!silent) log_failed(e);
  error = e;
  finish_settle(lock, false);
  return true;
}

bool ResControlBlockBase::is_unproduced_by(const Job *job) {
  std::lock_guard<std::mutex> lock(mutex);
  return !producers.empty() && producers.back().get() == job &&
         state.load(std::memory_order_acquire) != ResourceState::READY;
}

}  // namespace corvane::jrs
