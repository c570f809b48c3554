// corvane::jrs::Job: one schedulable task with its kind, cost, priority, dependencies and products.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane::jrs {

class JobSystem;
class SemaphoreToken;
class ResRefPack;
class WeakResRefPack;
template <typename T, uint8_t F>
class ResRef;
template <typename Types, typename Uints>
struct TypeSpec;

class Job : public std::enable_shared_from_this<Job> {
 public:
  enum class Status : uint8_t { CONSTRUCTING = 0, WAITING = 1, READY = 2, SUCCESS = 3, FAILED = 4, CANCELLED = 5 };
  enum Kind : uint8_t { CPU = 0, HALIDE = 1, GPU = 2 };
  enum Flag : uint8_t {
    FIXED_PRIORITY = 1 << 0,
    PAUSE_POLARITY = 1 << 1,  // paused while *pause_flag equals this bit
    BREAK_ON_DESTRUCTION = 1 << 2,
    COUNTED = 1 << 3,  // already counted as finished
  };

  Job(JobSystem *job_system, std::string name);
  ~Job();
  Job(const Job &) = delete;
  Job &operator=(const Job &) = delete;

  uint64_t id;
  std::string name;
  std::string description;
  std::atomic<Status> status{Status::CONSTRUCTING};
  uint8_t kind = CPU;
  std::atomic<uint8_t> flags{0};
  float cost = 1.0f;
  std::shared_ptr<SemaphoreToken> semaphore_token;
  // Owned by the creator's object; read at every scheduler pass while the job waits.
  const std::atomic<bool> *pause_flag = nullptr;
  JobSystem *job_system;
  std::atomic<int32_t> num_dependencies_not_ready{1};  // 1 is the launch hold
  std::unique_ptr<ResRefPack> dependencies;
  std::unique_ptr<WeakResRefPack> products;
  std::vector<std::pair<std::string, std::any>> attachments;
  std::function<Status()> cb_run;
  std::function<int32_t()> cb_priority;
  int32_t priority = 0;

  void set_fixed_priority(int32_t p) {
    priority = p;
    flags |= FIXED_PRIORITY;
  }
  void set_priority_callback(std::function<int32_t()> cb) {
    cb_priority = std::move(cb);
    flags &= uint8_t(~FIXED_PRIORITY);
  }
  // The job waits in the Blocked list while *flag == paused_when.
  void set_pause_flag(const std::atomic<bool> *flag, bool paused_when) {
    pause_flag = flag;
    if (paused_when)
      flags |= PAUSE_POLARITY;
    else
      flags &= uint8_t(~PAUSE_POLARITY);
  }

  // Stored priority with the fixed flag, else the callback's (which is stored), else 0.
  int32_t evaluate_priority();
  bool is_paused() const;
  bool may_launch() const { return !is_paused(); }

  void launch(bool schedule_now = true);

  // A simple task: only for a job without dependency and product lists.
  void set_task(std::function<Status()> task);

  // Typed lists and the wrapped task; defined in JobTask.h.
  template <typename... T, uint8_t... f>
  void set_dependencies(const ResRef<T, f> &...deps);
  template <typename T, uint8_t f>
  void add_dependency(const ResRef<T, f> &dep);
  template <typename... T, uint8_t... f>
  void set_products(const ResRef<T, f> &...prods);
  template <typename Fn, typename DepSpec, typename ProdSpec>
  void set_task(Fn task, DepSpec deps, ProdSpec prods);

  // Runs the task, releases everything it held and stores the returned status.
  void run_task();

 private:
  void release_task_state();
};

const char *status_name(Job::Status status);

}  // namespace corvane::jrs
