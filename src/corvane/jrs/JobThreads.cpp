// The job system's threads: workers, the pipeline worker, parallel loops and GPU-thread jobs.
#include <algorithm>
#include <chrono>

#include <immintrin.h>

#include "corvane/common/assert.h"
#include "corvane/common/log.h"
#include "corvane/jrs/JobSystem.h"

namespace corvane::jrs {

namespace {
std::atomic<JobSystem *> g_system{nullptr};
thread_local bool t_job_system_thread = false;

constexpr int k_pause_spins = 500;
constexpr int k_idle_spins = 1000;

// Held only for a few instructions by anyone: spin briefly before sleeping on it.
void lock_spinning(std::unique_lock<std::mutex> &lock) {
  for (int i = 0; i < 64; ++i) {
    if (lock.try_lock()) return;
    _mm_pause();
  }
  lock.lock();
}

void spin_once(int spins) {
  if (spins < k_pause_spins)
    _mm_pause();
  else
    std::this_thread::yield();
}
}  // namespace

JobSystem::JobSystem(int32_t worker_count) {
  g_system.store(this, std::memory_order_release);
  start_workers(std::max(worker_count, 1));
}

JobSystem::~JobSystem() {
  shutdown();
  cb_job_finished = nullptr;
  cb_wake_up = nullptr;
  {
    Lock lock(*this);
    for (ReadyList *list : {&m_cpu, &m_micro, &m_gpu, &m_halide, &m_blocked}) list->clear();
  }
  JobSystem *self = this;
  g_system.compare_exchange_strong(self, nullptr);
}

thread_local JobSystem::Worker *JobSystem::t_worker = nullptr;

JobSystem *JobSystem::instance() { return g_system.load(std::memory_order_acquire); }

bool JobSystem::on_job_system_thread() { return t_job_system_thread; }

void JobSystem::start_halide_device_worker() {
  if (m_halide_worker) return;
  auto w = std::make_unique<Worker>();
  w->pipeline_worker = true;
  w->free_counter = &m_free_halide;
  w->job_system = this;
  Worker *raw = w.get();
  m_halide_worker = std::move(w);
  m_halide_worker_ptrs = {raw};
  m_free_halide.store(1);
  raw->thread = std::thread([this, raw] { worker_main(raw, -1); });
}

void JobSystem::start_workers(int32_t worker_count) {
  start_halide_device_worker();
  while (int32_t(m_workers.size()) < worker_count) {
    auto w = std::make_unique<Worker>();
    w->free_counter = &m_free_workers;
    w->job_system = this;
    Worker *raw = w.get();
    const int index = int(m_workers.size());
    {
      Lock lock(*this);
      m_workers.push_back(std::move(w));
      m_worker_ptrs.push_back(raw);
    }
    raw->thread = std::thread([this, raw, index] { worker_main(raw, index); });
    m_free_workers.fetch_add(1);
  }
}

void JobSystem::wake(Worker &worker) {
  // The worker checks for work and waits under its own mutex: passing through
  // that mutex means a notify never falls between its check and its wait.
  { std::lock_guard<std::mutex> g(worker.mutex); }
  worker.wake.notify_one();
}

bool JobSystem::give_job(const std::shared_ptr<Job> &job, std::vector<Worker *> &workers,
                         std::atomic<int32_t> &free) {
  Worker *chosen = nullptr;
  // A worker running this pass after its own job is awake already: it takes
  // the job itself instead of waking another thread.
  if (Worker *self = t_worker; self != nullptr && self->job_system == this && self->free_counter == &free &&
                               !self->busy.load()) {
    self->mutex.lock();
    if (!self->job && !self->busy.load())
      chosen = self;
    else
      self->mutex.unlock();
  }
  if (chosen != nullptr) {
    chosen->job = job;
    chosen->has_job.store(true);
    free.fetch_sub(1);
    chosen->mutex.unlock();
    return true;
  }
  // Threads still spinning first: waking a sleeping one costs a system call.
  for (bool take_sleeping : {false, true}) {
    for (Worker *w : workers) {
      if (w->busy.load() || (!take_sleeping && w->sleeping.load())) continue;
      if (w->mutex.try_lock()) {
        if (!w->job && !w->busy.load()) {
          chosen = w;
          break;
        }
        w->mutex.unlock();
      }
    }
    if (chosen != nullptr) break;
  }
  if (chosen == nullptr) {
    for (Worker *w : workers) {
      w->mutex.lock();
      if (!w->job && !w->busy.load()) {
        chosen = w;
        break;
      }
      w->mutex.unlock();
    }
  }
  if (chosen == nullptr) return false;
  // Set under the mutex, so it is never stale; a spinning worker that sees it
  // waits for the mutex only as long as the next two lines take.
  chosen->job = job;
  chosen->has_job.store(true);
  free.fetch_sub(1);
  chosen->mutex.unlock();
  wake(*chosen);
  return true;
}

void JobSystem::worker_main(Worker *w, int index) {
  t_job_system_thread = true;
  t_worker = w;
  const std::string name = index < 0 ? std::string("Halide Worker") : fmt::format("Worker {:02}", index);
  log::jrs().debug("Started worker thread '{}'", name);

  std::unique_lock<std::mutex> own(w->mutex);
  int spins = 0;
  while (w->running.load()) {
    if (!w->pipeline_worker) {
      // Help parallel loops; keep the own mutex free meanwhile so jobs can be handed over.
      bool released = false;
      for (;;) {
        HalideTask task;
        if (m_tasks.try_dequeue(task)) {
          if (!released) own.unlock(), released = true;
          run_halide_task(task);
          continue;
        }
        if ((m_loops_in_flight.load() > 0 || cpu_pipeline_jobs.load() > 0) && !w->has_job.load() &&
            w->running.load()) {
          if (!released) own.unlock(), released = true;
          spin_once(spins++);
          continue;
        }
        break;
      }
      if (released) {
        lock_spinning(own);
        spins = 0;
      }
    }
    if (w->job) {
      w->busy.store(true);
      std::shared_ptr<Job> job = std::move(w->job);
      w->job = nullptr;
      w->has_job.store(false);
      own.unlock();
      const Job::Status status = run_job(job, 0);
      w->busy.store(false);
      w->free_counter->fetch_add(1, std::memory_order_seq_cst);
      notify_finished(job, status);
      job.reset();
      // After the free counter rose: a job queued from now on is dispatched by
      // its launcher, one queued before is seen here.
      if (m_queued.load(std::memory_order_seq_cst) > 0) {
        Lock lock(*this);
        schedule(lock, true, true, true);
      }
      lock_spinning(own);
      continue;
    }
    if (!w->running.load()) break;
    // Jobs tend to come in bursts: stay awake a few microseconds before sleeping,
    // with the own mutex free so that a job can be handed over meanwhile.
    own.unlock();
    for (int i = 0; i < k_idle_spins && !w->has_job.load(std::memory_order_acquire) &&
                    m_loops_in_flight.load(std::memory_order_relaxed) == 0 && w->running.load(std::memory_order_relaxed);
         ++i)
      _mm_pause();
    lock_spinning(own);
    if (w->job || m_loops_in_flight.load() > 0 || cpu_pipeline_jobs.load() > 0 || !w->running.load()) continue;
    w->sleeping.store(true);
    w->wake.wait(own);
    w->sleeping.store(false);
    spins = 0;
  }
}

void JobSystem::run_halide_task(const HalideTask &task) {
  for (;;) {
    const int32_t i = task.next->fetch_add(1, std::memory_order_relaxed);
    if (i >= task.size) break;
    const int32_t r = task.fn(task.user_context, task.min + i, task.closure);
    if (r != 0) {
      task.result->store(r, std::memory_order_relaxed);
      break;
    }
  }
  task.finished->fetch_add(1, std::memory_order_acq_rel);
}

int JobSystem::halide_do_par_for(void *user_context, halide_task_t fn, int min, int size, uint8_t *closure) {
  JobSystem *js = g_system.load(std::memory_order_acquire);
  if (js == nullptr) {
    for (int i = 0; i < size; ++i)
      if (int r = fn(user_context, min + i, closure)) return r;
    return 0;
  }
  return js->do_par_for(user_context, fn, min, size, closure);
}

int JobSystem::do_par_for(void *user_context, halide_task_t fn, int min, int size, uint8_t *closure) {
  if (size == 1) return fn(user_context, min, closure);
  if (size <= 0) return 0;
  m_loops_in_flight.fetch_add(1);

  std::atomic<int32_t> next{0};
  std::atomic<int32_t> result{0};
  std::atomic<int32_t> finished{0};
  const HalideTask task{user_context, fn, min, size, closure, &next, &result, &finished};

  int copies = int(m_worker_ptrs.size()) - (t_job_system_thread ? 1 : 0);
  copies = std::min({copies, size, k_max_par_for_copies});
  if (copies > 0) {
    HalideTask batch[k_max_par_for_copies];
    std::fill_n(batch, copies, task);
    m_tasks.enqueue_bulk(batch, size_t(copies));
    m_par_for_copies.fetch_add(uint64_t(copies), std::memory_order_relaxed);
  } else {
    copies = 0;
  }
  for (Worker *w : m_worker_ptrs) wake(*w);

  run_halide_task(task);
  // The copies point at this frame's counters: wait for every one of them.
  for (int spins = 0; finished.load(std::memory_order_acquire) <= copies; ++spins) {
    _mm_pause();
    if (spins > 1000) {
      HalideTask other;
      while (m_tasks.try_dequeue(other)) run_halide_task(other);
    }
  }
  m_loops_in_flight.fetch_sub(1);
  return result.load(std::memory_order_relaxed);
}

JobSystem::GpuRunResult JobSystem::run_gpu_thread_jobs(float budget) {
  Lock lock(*this);
  if (m_gpu.entries.empty() && m_blocked.entries.empty()) return {};
  CV_ASSERT(m_gpu_thread_id != std::thread::id(), "GPU thread is not marked");
  CV_ASSERT(m_gpu_thread_id == std::this_thread::get_id(), "Needs to be done on the GPU-thread");
  refresh_priorities(m_gpu);
  return run_gpu_jobs_within_budget(lock, budget, 1);
}

JobSystem::GpuRunResult JobSystem::run_gpu_jobs_within_budget(Lock &lock, float budget, int32_t max_jobs) {
  reevaluate_blocked();
  if (!m_gpu.heap_valid) refresh_priorities(m_gpu);
  GpuRunResult result;
  while (!m_gpu.entries.empty() && result.jobs_run < max_jobs) {
    if (m_gpu.entries.front().cost > budget) {
      result.more_waiting = true;
      break;
    }
    Entry e = m_gpu.pop_top();
    std::shared_ptr<Job> job = e.job.lock();
    if (!job) continue;
    SemaphoreToken *token = job->semaphore_token.get();
    const bool semaphore_full =
        token != nullptr && !token->taken.load() &&
        m_semaphores[token->idx].count.load() >= m_semaphores[token->idx].limit;
    if (job->is_paused() || semaphore_full) {
      m_blocked.push(std::move(e));
      m_graveyard.push_back(std::move(job));
      continue;
    }
    if (token != nullptr) token->take();
    lock.unlock();
    run_job(job, 2);
    const float cost = job->cost;
    job.reset();
    lock.lock();
    budget -= cost;
    result.cost_used += cost;
    ++result.jobs_run;
  }
  return result;
}

void JobSystem::wait_until_idle() {
  while (m_finished.load() < m_launched.load()) {
    if (is_gpu_thread()) run_gpu_thread_jobs(1.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Lock lock(*this);
    schedule(lock, true, true, true);
  }
}

void JobSystem::shutdown() {
  if (m_workers.empty() && !m_halide_worker) return;
  wait_until_idle();
  std::vector<Worker *> all = m_worker_ptrs;
  if (m_halide_worker) all.push_back(m_halide_worker.get());
  for (Worker *w : all) {
    {
      std::lock_guard<std::mutex> own(w->mutex);
      w->running.store(false);
    }
    { std::lock_guard<std::mutex> g(*w->wake_mutex); }
    w->wake.notify_all();
  }
  for (Worker *w : all) {
    wake(*w);
    w->thread.join();
  }
  std::vector<std::shared_ptr<Job>> leftovers;
  {
    Lock lock(*this);
    for (Semaphore &s : m_semaphores) s.candidates.clear();
    for (Worker *w : all)
      if (w->job) leftovers.push_back(std::move(w->job));
    m_worker_ptrs.clear();
    m_halide_worker_ptrs.clear();
    // After the join: a worker raises its counter after its job has counted as
    // finished, so a late one would otherwise leave a thread promised that is gone.
    m_free_workers.store(0);
    m_free_halide.store(0);
  }
  m_workers.clear();
  m_halide_worker.reset();
}

}  // namespace corvane::jrs
