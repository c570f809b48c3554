// corvane::jrs::JobSystem: the engine's scheduler, its worker threads and the pipelines' parallel-for back end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <HalideRuntime.h>
#include <concurrentqueue.h>

#include "base/result.h"
#include "corvane/jrs/AtomicCallback.h"
#include "corvane/jrs/IdleWorkers.h"
#include "corvane/jrs/Job.h"
#include "corvane/jrs/SemaphoreToken.h"
#include "corvane/jrs/SpinMutex.h"

namespace corvane::jrs {

class JobSystem {
 public:
  static constexpr int k_max_semaphores = 8;
  static constexpr size_t k_semaphore_name_size = 64;  // terminator included
  static constexpr int k_max_par_for_copies = 64;

  struct Entry {
    std::weak_ptr<Job> job;
    int32_t priority = 0;
    float cost = 0.0f;
    bool dynamic = false;  // priority comes from a callback
  };

  struct Semaphore {
    std::atomic<int32_t> count{0};
    int32_t limit = 1;
    std::vector<Entry> candidates;
  };

  // One copy of a parallel loop; every copy points at the caller's counters.
  struct HalideTask {
    void *user_context = nullptr;
    halide_task_t fn = nullptr;
    int32_t min = 0;
    int32_t size = 0;
    uint8_t *closure = nullptr;
    std::atomic<int32_t> *next = nullptr;
    std::atomic<int32_t> *result = nullptr;
    std::atomic<int32_t> *finished = nullptr;
  };

  struct GpuRunResult {
    int32_t jobs_run = 0;
    float cost_used = 0.0f;
    bool more_waiting = false;
  };

  struct ListSizes {
    size_t cpu, micro, gpu, halide, blocked;
  };

  // The scheduler lock. Unlocking runs any pass that was deferred while it was
  // held (a semaphore slot freed under the lock), so no request is lost.
  class Lock {
   public:
    explicit Lock(JobSystem &js) : m_js(js) { lock(); }
    ~Lock() {
      if (m_owns) unlock();
    }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    void lock();
    void unlock();

   private:
    JobSystem &m_js;
    bool m_owns = false;
  };

  // The scheduler lock this thread holds on `js`, or null.
  static Lock *lock_held_by_this_thread(const JobSystem &js);

  // Starts the pipeline worker and `worker_count` workers (at least one).
  explicit JobSystem(int32_t worker_count);
  ~JobSystem();
  JobSystem(const JobSystem &) = delete;
  JobSystem &operator=(const JobSystem &) = delete;

  // The JobSystem constructed last, for the pipeline runtime's plain-function hooks.
  static JobSystem *instance();

  std::shared_ptr<Job> create_job(std::string name);

  // Refuses a ninth semaphore and a name that does not fit its 64-character slot.
  Result<uint8_t> create_semaphore(int32_t limit, std::string_view name);
  void set_semaphore_limit(uint8_t idx, int32_t limit);
  std::shared_ptr<SemaphoreToken> make_semaphore_token(uint8_t idx);
  int32_t semaphore_count(uint8_t idx) const { return m_semaphores[idx].count.load(); }
  int32_t semaphore_limit(uint8_t idx);
  std::string semaphore_name(uint8_t idx);

  void launch_locked(const std::shared_ptr<Job> &job, Lock &lock, bool schedule_now = true);
  // Makes the job ready; a CPU job that needs no pass goes straight to a waiting worker.
  void make_ready(std::shared_ptr<Job> job);
  void make_ready_locked(const std::shared_ptr<Job> &job, Lock &lock);
  void schedule(Lock &lock, bool run_micro, bool dispatch_halide, bool dispatch_cpu);
  // mode 0: a worker, the caller reports; 1: also the job-finished callback;
  // 2: callback, then a scheduler pass.
  Job::Status run_job(const std::shared_ptr<Job> &job, int mode);

  // Runs `release_step` on the GPU thread: at once there, else as a GPU job.
  void destroy_on_gpu_thread(std::function<void()> release_step, std::string_view type_name);

  void start_workers(int32_t worker_count);
  void start_halide_device_worker();

  // The pipeline runtime's parallel-for: iterations shared by idle workers and the
  // caller, on at most as many threads as halide_set_num_threads last asked for.
  static int halide_do_par_for(void *user_context, halide_task_t fn, int min, int size,
                               uint8_t *closure);
  int do_par_for(void *user_context, halide_task_t fn, int min, int size, uint8_t *closure);

  // At most one ready GPU job, on the GPU thread, if its cost fits `budget`.
  GpuRunResult run_gpu_thread_jobs(float budget);
  void wait_until_idle();
  void shutdown();

  void print_status();

  uint64_t launched_count() const { return m_launched.load(); }
  uint64_t finished_count() const { return m_finished.load(); }
  int32_t worker_count() const { return int32_t(m_cpu_threads.idle.threads()); }
  // Workers waiting for a job, and whether the pipeline worker waits.
  int32_t free_workers() const { return int32_t(m_cpu_threads.idle.count_waiting()); }
  bool halide_worker_free() const { return m_halide_threads.idle.count_waiting() > 0; }
  uint64_t par_for_copies_queued() const { return m_par_for_copies.load(); }
  ListSizes list_sizes();
  static bool on_job_system_thread();

  std::atomic<std::thread::id> m_gpu_thread_id{};
  // Installed while workers already run jobs, so set and read atomically.
  AtomicCallback<void(std::shared_ptr<Job>, Job::Status)> cb_job_finished;
  AtomicCallback<void()> cb_wake_up;
  std::atomic<bool> halide_has_device{false};
  // Jobs running generated pipelines on the CPU. Idle workers do not poll for
  // as long as one runs (that kept every idle core busy): they spin a little
  // after each loop slice, and a new loop wakes the sleeping ones.
  std::atomic<int32_t> cpu_pipeline_jobs{0};

 private:
  friend class Job;
  friend class SemaphoreToken;

  struct ReadyList {
    const char *name;
    std::vector<Entry> entries;
    // Of `entries`; written under the scheduler lock, read without it by
    // launches and by workers that just became free: whether something waits.
    alignas(64) std::atomic<int64_t> size{0};
    bool heap_valid = false;
    uint32_t dynamic = 0;
    void push(Entry e);
    Entry pop_top();
    void remove_at(size_t i);  // order not kept
    void clear();
    void count(int64_t delta) { size.fetch_add(delta, std::memory_order_seq_cst); }
  };

  struct WorkerGroup;

  struct Worker {
    std::atomic<bool> running{true};
    bool pipeline_worker = false;
    uint32_t index = 0;  // in its group
    WorkerGroup *group = nullptr;
    // Written by whoever claimed this thread, then `assigned` is raised.
    std::shared_ptr<Job> job;
    std::atomic<bool> assigned{false};
    std::atomic<bool> busy{false};
    bool takes_own_pass = false;  // the pass it runs after its job may give it the next one
    // Bumped to end the thread's sleep (futex word of std::atomic::wait).
    alignas(64) std::atomic<uint32_t> wake{0};
    std::thread thread;
    JobSystem *job_system = nullptr;
  };

  // The workers, or the pipeline worker: the threads that one ready list feeds.
  struct WorkerGroup {
    IdleWorkers idle;
    std::unique_ptr<Worker *[]> threads = std::make_unique<Worker *[]>(IdleWorkers::k_max_threads);
  };

  static thread_local Worker *t_worker;  // the worker record of this thread, if any

  enum PassBits : uint8_t { RUN_MICRO = 1, DISPATCH_HALIDE = 2, DISPATCH_CPU = 4, FULL_PASS = 7 };

  void run_pass(Lock &lock, uint8_t bits);
  void run_micro_jobs(Lock &lock, uint8_t &bits);
  void reevaluate_blocked();
  void refresh_priorities(ReadyList &list);
  void dispatch_to_workers(ReadyList &list, WorkerGroup &group);
  void launch(std::shared_ptr<Job> job);
  bool ready_without_pass(std::shared_ptr<Job> &job);  // takes `job` when it succeeds
  bool reserve_plain(std::weak_ptr<Job> &entry);
  std::shared_ptr<Job> take_plain();
  std::shared_ptr<Job> take_plain_if_alone();  // only while nothing waits in the heap or the Blocked list
  void dispatch_plain();
  void move_plain_to_heap();
  Worker *claim_thread(WorkerGroup &group, bool &asleep);
  void assign(Worker &worker, std::shared_ptr<Job> job);
  bool pass_needed_after_job() const;
  ReadyList &list_for(const Job &job);
  void push_ready(Entry e, const Job &job);
  void bury_dead();
  GpuRunResult run_gpu_jobs_within_budget(Lock &lock, float budget, int32_t max_jobs);
  void worker_main(Worker *worker, int index);
  enum class Woken : uint8_t { JOB, TASKS, STOP };
  Woken wait_for_work(Worker &worker);
  std::shared_ptr<Job> take_assigned(Worker &worker);
  bool help_loops();
  bool take_task(HalideTask &task);
  void rouse_helpers(int32_t at_most);
  void run_halide_task(const HalideTask &task);
  static void wake(Worker &worker);
  // The job-finished callback, then the job counts as finished.
  void finish(const std::shared_ptr<Job> &job, Job::Status status);
  void notify_finished(const std::shared_ptr<Job> &job, Job::Status status);
  void count_finished(Job &job);
  void release_semaphore_slot(uint8_t idx);
  bool is_gpu_thread() const;

  SpinMutex m_mutex;
  int32_t m_in_pass = 0;
  uint8_t m_pending_pass = 0;  // bits of passes asked for while one ran or the lock was held
  std::vector<std::shared_ptr<Job>> m_graveyard;  // temporaries that may be last owners
  std::vector<Worker *> m_to_wake;  // claimed asleep under the lock, woken once it is let go

  // Apart: the launching thread raises one, the workers the other.
  alignas(64) std::atomic<uint64_t> m_launched{0};
  alignas(64) std::atomic<uint64_t> m_finished{0};

  ReadyList m_cpu{"CPU"};
  // Ready CPU jobs of priority 0 that needed no pass, first in first out
  // (equal priorities have no set order): launches and free workers pass them
  // on without the lock; a pass weighs them against the top of m_cpu.
  moodycamel::ConcurrentQueue<std::weak_ptr<Job>> m_plain{256};
  alignas(64) std::atomic<int64_t> m_plain_size{0};
  ReadyList m_micro{"MicroCPU"};
  ReadyList m_gpu{"GPU"};
  ReadyList m_halide{"Halide"};
  ReadyList m_blocked{"Blocked CPU"};

  Semaphore m_semaphores[k_max_semaphores];
  int32_t m_num_semaphores = 0;
  char m_semaphore_names[k_max_semaphores][k_semaphore_name_size] = {};

  // Owned here until the JobSystem ends, so that a late wake-up never meets a freed record.
  std::vector<std::unique_ptr<Worker>> m_workers;
  std::unique_ptr<Worker> m_halide_worker;
  bool m_stopped = false;  // shutdown has run
  WorkerGroup m_cpu_threads;
  WorkerGroup m_halide_threads;

  // Parallel loops: the queued copies, how many are queued, and the callers
  // that sleep until their copies have finished.
  moodycamel::ConcurrentQueue<HalideTask> m_tasks{1024};
  alignas(64) std::atomic<int64_t> m_tasks_queued{0};
  std::atomic<uint64_t> m_par_for_copies{0};
  alignas(64) std::atomic<int32_t> m_loop_sleepers{0};
  std::mutex m_loop_mutex;
  std::condition_variable m_loop_done;
};

}  // namespace corvane::jrs
