// The job system's threads: workers, the pipeline worker, parallel loops and GPU-thread jobs.
#include <algorithm>
#include <chrono>

#include <immintrin.h>

#include "corvane/common/assert.h"
#include "base/log.h"
#include "corvane/common/alternate_signal_stack.h"
#include "corvane/jrs/HalideThreadCount.h"
#include "corvane/jrs/JobSystem.h"

namespace corvane::jrs {

namespace {
std::atomic<JobSystem *> g_system{nullptr};
thread_local bool t_job_system_thread = false;
// Where this thread's next search for a waiting worker starts: successive
// hand-outs of one launcher spread over the workers.
thread_local uint32_t t_claim_hint = 0;

// Jobs and loops tend to come in bursts: a thread that ran out of work spins
// this long before it sleeps, which is also all it burns when none follows.
constexpr std::chrono::microseconds k_spin_time{50};

bool past(std::chrono::steady_clock::time_point deadline) { return std::chrono::steady_clock::now() >= deadline; }
}  // namespace

JobSystem::JobSystem(int32_t worker_count) {
  g_system.store(this, std::memory_order_release);
  const int32_t most = int32_t(IdleWorkers::k_max_threads);
  if (worker_count > most)
    log::jrs().warn("Worker count {} is above the {} the job system supports; starting {}.", worker_count, most,
                    most);
  start_workers(std::clamp(worker_count, 1, most));
}

JobSystem::~JobSystem() {
  shutdown();
  cb_job_finished = nullptr;
  cb_wake_up = nullptr;
  {
    Lock lock(*this);
    for (ReadyList *list : {&m_cpu, &m_micro, &m_gpu, &m_halide, &m_blocked}) list->clear();
    std::weak_ptr<Job> entry;
    while (m_plain.try_dequeue(entry)) m_plain_size.fetch_sub(1);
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
  w->group = &m_halide_threads;
  w->job_system = this;
  Worker *raw = w.get();
  m_halide_worker = std::move(w);
  m_halide_threads.threads[0] = raw;
  m_halide_threads.idle.set_threads(1);
  // Free from the start: a job given before the thread runs waits in its slot.
  m_halide_threads.idle.publish(0);
  raw->thread = std::thread([this, raw] { worker_main(raw, -1); });
}

void JobSystem::start_workers(int32_t worker_count) {
  start_halide_device_worker();
  worker_count = std::min(worker_count, int32_t(IdleWorkers::k_max_threads));
  while (int32_t(m_workers.size()) < worker_count) {
    auto w = std::make_unique<Worker>();
    w->group = &m_cpu_threads;
    w->job_system = this;
    Worker *raw = w.get();
    const auto index = uint32_t(m_workers.size());
    raw->index = index;
    m_cpu_threads.threads[index] = raw;
    m_workers.push_back(std::move(w));
    m_cpu_threads.idle.set_threads(index + 1);
    m_cpu_threads.idle.publish(index);
    raw->thread = std::thread([this, raw, index] { worker_main(raw, int(index)); });
  }
}

void JobSystem::wake(Worker &worker) {
  worker.wake.fetch_add(1, std::memory_order_seq_cst);
  worker.wake.notify_one();
}

JobSystem::Worker *JobSystem::claim_thread(WorkerGroup &group, bool &asleep) {
  const IdleWorkers::Claim c = group.idle.claim(t_claim_hint);
  if (c.index < 0) return nullptr;
  t_claim_hint = uint32_t(c.index) + 1;
  asleep = c.asleep;
  return group.threads[c.index];
}

void JobSystem::assign(Worker &worker, std::shared_ptr<Job> job) {
  // The claim made this thread ours alone: the slot is free, and raising
  // `assigned` publishes what was written into it.
  worker.job = std::move(job);
  worker.assigned.store(true, std::memory_order_release);
}

std::shared_ptr<Job> JobSystem::take_assigned(Worker &worker) {
  // A claimer stores the job right after its claim: wait for those few instructions.
  for (int spins = 0; !worker.assigned.load(std::memory_order_acquire); ++spins) {
    if (spins < 1000)
      _mm_pause();
    else
      std::this_thread::yield();
  }
  std::shared_ptr<Job> job = std::move(worker.job);
  worker.job = nullptr;
  worker.assigned.store(false, std::memory_order_relaxed);
  return job;
}

bool JobSystem::pass_needed_after_job() const {
  return m_cpu.size.load() > 0 || m_plain_size.load() > 0 || m_blocked.size.load() > 0 || m_micro.size.load() > 0 ||
         (m_halide.size.load() > 0 && halide_worker_free());
}

void JobSystem::worker_main(Worker *w, int index) {
  // A crash handler must still run on this thread after a stack overflow.
  const AlternateSignalStack signal_stack;
  t_job_system_thread = true;
  t_worker = w;
  const std::string name = index < 0 ? std::string("Halide Worker") : fmt::format("Worker {:02}", index);
  log::jrs().debug("Started worker thread '{}'", name);

  IdleWorkers &idle = w->group->idle;
  const ReadyList &own_list = w->pipeline_worker ? m_halide : m_cpu;
  auto run_own_pass = [&] {
    w->takes_own_pass = true;
    {
      Lock lock(*this);
      schedule(lock, true, true, true);
    }
    w->takes_own_pass = false;
  };
  bool waiting = true;  // start_workers listed this thread as free
  std::shared_ptr<Job> job;
  for (;;) {
    if (job) {
      // Taken from the queue of priority-0 jobs.
    } else if (waiting) {
      const Woken why = wait_for_work(*w);
      waiting = false;
      if (why == Woken::STOP) break;
      if (why == Woken::JOB) job = take_assigned(*w);
    } else if (w->assigned.load(std::memory_order_acquire)) {
      job = take_assigned(*w);
    }
    if (job) {
      w->busy.store(true);
      const Job::Status status = run_job(job, 0);
      w->busy.store(false);
      finish(job, status);
      job.reset();
      if (!w->pipeline_worker) {
        help_loops();  // a loop's caller waits for its copies: they go first
        if ((job = take_plain_if_alone())) continue;
      }
      if (pass_needed_after_job()) run_own_pass();
      continue;
    }
    if (!w->pipeline_worker && help_loops()) continue;
    if (!w->running.load()) break;
    idle.publish(w->index);
    waiting = true;
    // A job queued before this thread was listed as free found nobody to take
    // it: hand it out now, unless a launcher has just claimed this thread. A
    // pass that gives this thread nothing (another one is under way and takes
    // the request) leaves it free for that one.
    const bool queued = own_list.size.load(std::memory_order_seq_cst) > 0 ||
                        (!w->pipeline_worker && m_plain_size.load(std::memory_order_seq_cst) > 0);
    if (queued && idle.withdraw(w->index)) {
      if (!w->pipeline_worker && (job = take_plain_if_alone())) {
        waiting = false;
        continue;
      }
      run_own_pass();
      if (w->assigned.load(std::memory_order_acquire))
        waiting = false;
      else
        idle.publish(w->index);
    }
  }
}

JobSystem::Woken JobSystem::wait_for_work(Worker &w) {
  IdleWorkers &idle = w.group->idle;
  const bool helps = !w.pipeline_worker;
  auto has_work = [&] {
    return w.assigned.load(std::memory_order_acquire) || !w.running.load(std::memory_order_acquire) ||
           (helps && m_tasks_queued.load(std::memory_order_seq_cst) > 0);
  };
  // Leaving the free list fails only when somebody has just claimed this thread.
  auto leave = [&] {
    if (w.assigned.load(std::memory_order_acquire) || !idle.withdraw(w.index)) return Woken::JOB;
    return w.running.load() ? Woken::TASKS : Woken::STOP;
  };
  for (;;) {
    const auto deadline = std::chrono::steady_clock::now() + k_spin_time;
    for (uint32_t spins = 1; !has_work(); ++spins) {
      if (spins % 64 == 0 && past(deadline)) break;
      _mm_pause();
    }
    if (has_work()) return leave();
    const uint32_t seen = w.wake.load(std::memory_order_seq_cst);
    if (!idle.mark_asleep(w.index)) return Woken::JOB;
    // Whoever gives this thread work after the mark above also bumps `wake`.
    if (!has_work()) w.wake.wait(seen, std::memory_order_seq_cst);
    if (!idle.mark_awake(w.index)) return Woken::JOB;
    if (has_work()) return leave();
  }
}

bool JobSystem::take_task(HalideTask &task) {
  // Reserve one of the counted copies first: only threads sure to find one
  // dequeue (a miss in the queue is expensive), and a copy is never left
  // behind while its loop's caller sleeps.
  int64_t n = m_tasks_queued.load(std::memory_order_relaxed);
  do {
    if (n <= 0) return false;
  } while (!m_tasks_queued.compare_exchange_weak(n, n - 1, std::memory_order_seq_cst, std::memory_order_relaxed));
  // It was queued before it was counted; a dequeue racing others may still miss it once.
  while (!m_tasks.try_dequeue(task)) _mm_pause();
  return true;
}

bool JobSystem::help_loops() {
  bool ran = false;
  HalideTask task;
  while (take_task(task)) {
    // Each helper wakes the next one while copies are left: the wake-ups are
    // spread over the threads instead of all falling to the loop's caller.
    rouse_helpers(1);
    run_halide_task(task);
    ran = true;
  }
  return ran;
}

void JobSystem::rouse_helpers(int32_t at_most) {
  IdleWorkers &idle = m_cpu_threads.idle;
  for (int32_t i = 0; i < at_most; ++i) {
    const int64_t queued = m_tasks_queued.load(std::memory_order_seq_cst);
    if (queued <= 0 || int64_t(idle.count_awake()) >= queued) return;
    const int32_t k = idle.rouse_one(t_claim_hint++);
    if (k < 0) return;
    wake(*m_cpu_threads.threads[k]);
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
  task.finished->fetch_add(1, std::memory_order_seq_cst);
  // The loop's frame may be gone from here on; only the job system is touched.
  if (m_loop_sleepers.load(std::memory_order_seq_cst) > 0) {
    std::lock_guard<std::mutex> lock(m_loop_mutex);
    m_loop_done.notify_all();
  }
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

  std::atomic<int32_t> next{0};
  std::atomic<int32_t> result{0};
  std::atomic<int32_t> finished{0};
  const HalideTask task{user_context, fn, min, size, closure, &next, &result, &finished};

  int copies = worker_count() - (t_job_system_thread ? 1 : 0);
  // The runtime's thread count includes the calling thread.
  if (const int32_t threads = halide_thread_count(); threads > 0) copies = std::min(copies, threads - 1);
  copies = std::min({copies, size, k_max_par_for_copies});
  if (copies > 0) {
    HalideTask batch[k_max_par_for_copies];
    std::fill_n(batch, copies, task);
    m_tasks.enqueue_bulk(batch, size_t(copies));
    m_par_for_copies.fetch_add(uint64_t(copies), std::memory_order_relaxed);
    m_tasks_queued.fetch_add(copies, std::memory_order_seq_cst);
    rouse_helpers(2);
  } else {
    copies = 0;
  }

  run_halide_task(task);
  // The copies point at this frame's counters: wait for every one of them.
  auto done = [&] { return finished.load(std::memory_order_seq_cst) > copies; };
  // Copies nobody has taken yet only find the iterations gone: take them here,
  // and other loops' copies too, so that nested loops move on.
  HalideTask other;
  while (!done() && take_task(other)) run_halide_task(other);
  const auto deadline = std::chrono::steady_clock::now() + k_spin_time;
  for (uint32_t spins = 1; !done(); ++spins) {
    if (spins % 64 == 0) {
      if (take_task(other)) {
        run_halide_task(other);
        continue;
      }
      if (past(deadline)) break;
    }
    _mm_pause();
  }
  // Long iterations elsewhere: every copy left is taken by some thread, so
  // sleep until one of them finishes.
  while (!done()) {
    m_loop_sleepers.fetch_add(1, std::memory_order_seq_cst);
    {
      std::unique_lock<std::mutex> lock(m_loop_mutex);
      if (!done()) m_loop_done.wait(lock);
    }
    m_loop_sleepers.fetch_sub(1, std::memory_order_seq_cst);
  }
  return result.load(std::memory_order_relaxed);
}

JobSystem::GpuRunResult JobSystem::run_gpu_thread_jobs(float budget) {
  // Called between all frames: nothing to do costs no lock.
  if (m_gpu.size.load() == 0 && m_blocked.size.load() == 0) return {};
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
  if (m_stopped) return;
  m_stopped = true;
  wait_until_idle();
  std::vector<Worker *> all;
  for (const auto &w : m_workers) all.push_back(w.get());
  if (m_halide_worker) all.push_back(m_halide_worker.get());
  for (Worker *w : all) {
    w->running.store(false, std::memory_order_seq_cst);
    wake(*w);
  }
  for (Worker *w : all) w->thread.join();
  std::vector<std::shared_ptr<Job>> leftovers;
  {
    Lock lock(*this);
    for (Semaphore &s : m_semaphores) s.candidates.clear();
    for (Worker *w : all)
      if (w->assigned.exchange(false)) leftovers.push_back(std::move(w->job));
    // Nobody is free any more: jobs launched from now on stay in their lists.
    for (WorkerGroup *group : {&m_cpu_threads, &m_halide_threads}) {
      group->idle.set_threads(0);
      group->idle.clear();
    }
  }
}

}  // namespace corvane::jrs
