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

#include "corvane/common/result.h"
#include "corvane/jrs/AtomicCallback.h"
#include "corvane/jrs/Job.h"
#include "corvane/jrs/SemaphoreToken.h"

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
  void make_ready(const std::shared_ptr<Job> &job);
  void make_ready_locked(const std::shared_ptr<Job> &job, Lock &lock);
  void schedule(Lock &lock, bool run_micro, bool dispatch_halide, bool dispatch_cpu);
  // mode 0: a worker, the caller reports; 1: also the job-finished callback;
  // 2: callback, then a scheduler pass.
  Job::Status run_job(const std::shared_ptr<Job> &job, int mode);

  // Runs `release_step` on the GPU thread: at once there, else as a GPU job.
  void destroy_on_gpu_thread(std::function<void()> release_step, std::string_view type_name);

  void start_workers(int32_t worker_count);
  void start_halide_device_worker();

  // The pipeline runtime's parallel-for: iterations shared by idle workers and the caller.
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
  int32_t worker_count() const { return int32_t(m_workers.size()); }
  int32_t free_workers() const { return m_free_workers.load(); }
  bool halide_worker_free() const { return m_free_halide.load() > 0; }
  uint64_t par_for_copies_queued() const { return m_par_for_copies.load(); }
  ListSizes list_sizes();
  static bool on_job_system_thread();

  std::atomic<std::thread::id> m_gpu_thread_id{};
  // Installed while workers already run jobs, so set and read atomically.
  AtomicCallback<void(std::shared_ptr<Job>, Job::Status)> cb_job_finished;
  AtomicCallback<void()> cb_wake_up;
  std::atomic<bool> halide_has_device{false};
  // Jobs running generated pipelines on the CPU; while above 0 idle workers poll for loop slices.
  std::atomic<int32_t> cpu_pipeline_jobs{0};

 private:
  friend class Job;
  friend class SemaphoreToken;

  struct ReadyList {
    const char *name;
    std::atomic<int64_t> *queued = nullptr;  // entries waiting for a worker, across lists
    std::vector<Entry> entries;
    bool heap_valid = false;
    uint32_t dynamic = 0;
    void push(Entry e);
    Entry pop_top();
    void remove_at(size_t i);  // order not kept
    void clear();
    void count(int64_t delta) {
      if (queued != nullptr) queued->fetch_add(delta, std::memory_order_seq_cst);
    }
  };

  struct Worker {
    std::atomic<bool> running{true};
    bool pipeline_worker = false;
    std::shared_ptr<Job> job;
    std::atomic<bool> busy{false};
    std::atomic<bool> has_job{false};
    std::atomic<bool> sleeping{false};  // waiting on its condition, not spinning
    std::condition_variable wake;
    std::shared_ptr<std::mutex> wake_mutex = std::make_shared<std::mutex>();
    std::thread thread;
    std::atomic<int32_t> *free_counter = nullptr;
    JobSystem *job_system = nullptr;
    std::mutex mutex;
  };

  static thread_local Worker *t_worker;  // the worker record of this thread, if any

  enum PassBits : uint8_t { RUN_MICRO = 1, DISPATCH_HALIDE = 2, DISPATCH_CPU = 4, FULL_PASS = 7 };

  void run_pass(Lock &lock, uint8_t bits);
  void run_micro_jobs(Lock &lock, uint8_t &bits);
  void reevaluate_blocked();
  void refresh_priorities(ReadyList &list);
  void dispatch_to_workers(ReadyList &list, std::vector<Worker *> &workers, std::atomic<int32_t> &free);
  bool give_job(const std::shared_ptr<Job> &job, std::vector<Worker *> &workers, std::atomic<int32_t> &free);
  ReadyList &list_for(const Job &job);
  void push_ready(Entry e, const Job &job);
  void bury_dead();
  GpuRunResult run_gpu_jobs_within_budget(Lock &lock, float budget, int32_t max_jobs);
  void worker_main(Worker *worker, int index);
  void run_halide_task(const HalideTask &task);
  void wake(Worker &worker);
  void notify_finished(const std::shared_ptr<Job> &job, Job::Status status);
  void count_finished(Job &job);
  void release_semaphore_slot(uint8_t idx);
  bool is_gpu_thread() const;

  std::mutex m_mutex;
  int32_t m_in_pass = 0;
  uint8_t m_pending_pass = 0;  // bits of passes asked for while one ran or the lock was held
  std::vector<std::shared_ptr<Job>> m_graveyard;  // temporaries that may be last owners
  std::atomic<uint64_t> m_launched{0};
  std::atomic<uint64_t> m_finished{0};

  // Written under the scheduler lock when an entry arrives, read without it by
  // a worker that just became free: a pass is needed only when something waits.
  std::atomic<int64_t> m_queued{0};
  ReadyList m_cpu{"CPU", &m_queued};
  ReadyList m_micro{"MicroCPU", &m_queued};
  ReadyList m_gpu{"GPU"};
  ReadyList m_halide{"Halide", &m_queued};
  ReadyList m_blocked{"Blocked CPU", &m_queued};

  Semaphore m_semaphores[k_max_semaphores];
  int32_t m_num_semaphores = 0;
  char m_semaphore_names[k_max_semaphores][k_semaphore_name_size] = {};

  std::vector<std::unique_ptr<Worker>> m_workers;
  std::vector<Worker *> m_worker_ptrs;
  std::unique_ptr<Worker> m_halide_worker;
  std::vector<Worker *> m_halide_worker_ptrs;
  std::atomic<int32_t> m_free_workers{0};
  std::atomic<int32_t> m_free_halide{0};
  std::atomic<int32_t> m_loops_in_flight{0};
  std::atomic<uint64_t> m_par_for_copies{0};
  moodycamel::ConcurrentQueue<HalideTask> m_tasks{1024};
};

}  // namespace corvane::jrs
