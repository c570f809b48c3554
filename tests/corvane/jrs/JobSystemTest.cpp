#include "corvane/jrs/JobSystem.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include "JrsTestSupport.h"
#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/jrs/JRS.h"
#include "corvane/jrs/WorkerCount.h"
#include "support/log_capture.h"

namespace corvane::jrs {
namespace {

using testing::Gate;
using testing::simple_job;

TEST(JobSystemTest, MicroJobRunsInsideLaunchAndCpuJobGoesStraightToAWorker) {
  JobSystem js(2);
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ran_on;
  auto micro = simple_job(js, "micro", [&] { ran_on = std::this_thread::get_id(); }, 0.0f);
  micro->launch();
  EXPECT_EQ(micro->status.load(), Job::Status::SUCCESS);
  EXPECT_EQ(ran_on, caller);

  Gate gate;
  auto cpu = simple_job(js, "cpu", [&] { gate.pass(); });
  cpu->launch();
  EXPECT_EQ(cpu->status.load(), Job::Status::READY);
  EXPECT_EQ(js.list_sizes().cpu, 0u);  // handed over, not queued
  gate.wait_for(1);
  gate.open();
  js.wait_until_idle();
  EXPECT_EQ(cpu->status.load(), Job::Status::SUCCESS);
  EXPECT_EQ(js.launched_count(), js.finished_count());
}

TEST(JobSystemTest, HigherPriorityRunsFirstAndARisingCallbackOvertakes) {
  JobSystem js(1);
  Gate gate;
  auto blocker = simple_job(js, "blocker", [&] { gate.pass(); });
  blocker->launch();
  gate.wait_for(1);

  std::mutex order_mutex;
  std::vector<std::string> order;
  auto record = [&](std::string name) {
    return [&order_mutex, &order, name] {
      std::lock_guard lock(order_mutex);
      order.push_back(name);
    };
  };
  std::atomic<int32_t> rising{1};
  auto low = simple_job(js, "p5", record("p5"));
  low->set_fixed_priority(5);
  auto high = simple_job(js, "p10", record("p10"));
  high->set_fixed_priority(10);
  auto callback = simple_job(js, "callback", record("callback"));
  callback->set_priority_callback([&] { return rising.load(); });
  for (auto &job : {low, high, callback}) job->launch();

  rising = 20;  // rises before the next pass
  gate.open();
  js.wait_until_idle();
  EXPECT_EQ(order, (std::vector<std::string>{"callback", "p10", "p5"}));
}

TEST(JobSystemTest, SemaphoreReturnsOnlyTheHighestBlockedJobPerFreeSlot) {
  JobSystem js(3);
  const uint8_t sem = js.create_semaphore(1, "semaphore test").value();
  Gate gate;
  auto holder = simple_job(js, "holder", [&] { gate.pass(); });
  holder->semaphore_token = js.make_semaphore_token(sem);
  holder->launch();
  gate.wait_for(1);
  ASSERT_EQ(js.semaphore_count(sem), 1);

  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0}, most_running{0};
  std::vector<std::shared_ptr<Job>> jobs;
  for (int p : {1, 3, 2}) {
    auto job = simple_job(js, "p" + std::to_string(p), [&, p] {
      most_running = std::max(most_running.load(), ++running);
      {
        std::lock_guard lock(mutex);
        order.push_back(p);
      }
      --running;
    });
    job->set_fixed_priority(p);
    job->semaphore_token = js.make_semaphore_token(sem);
    job->launch();
    jobs.push_back(job);
  }
  EXPECT_EQ(js.list_sizes().blocked, 3u);
  holder.reset();
  gate.open();
  js.wait_until_idle();
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(most_running.load(), 1);
  EXPECT_EQ(js.semaphore_count(sem), 0);
}

// The entries of one list in the debug dump, by job name.
std::vector<std::string> dumped_names(JobSystem &js, const std::string &list) {
  pm_test::LogCapture lines(log::jrs(), spdlog::level::info);
  js.print_status();
  std::vector<std::string> names;
  bool inside = false;
  for (const std::string &line : lines.texts()) {
    if (line.starts_with("Ready ")) {
      inside = line.starts_with("Ready " + list + " jobs");
      continue;
    }
    if (!inside) continue;
    const size_t open = line.find("\x1b[2m\"");
    if (open == std::string::npos) continue;
    const size_t from = open + 5;
    names.push_back(line.substr(from, line.find('"', from) - from));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// With a limit of 3 and one slot taken, a pass returns two blocked jobs, the
// highest first, and the next pass two more: a returned job takes its slot
// only when a thread gets it, so every pass sees the same room.
TEST(JobSystemTest, APassReturnsAtMostLimitMinusCountBlockedJobs) {
  JobSystem js(1);
  const uint8_t sem = js.create_semaphore(1, "per pass").value();
  auto held = js.make_semaphore_token(sem);
  held->take();
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::shared_ptr<Job>> jobs;
  for (int p : {1, 5, 2, 4, 3}) {
    auto job = simple_job(js, "p" + std::to_string(p), [&, p] {
      std::lock_guard lock(mutex);
      order.push_back(p);
    });
    job->set_fixed_priority(p);
    job->semaphore_token = js.make_semaphore_token(sem);
    job->launch();  // the worker is free: the full semaphore sends it to the Blocked list
    jobs.push_back(job);
  }
  ASSERT_EQ(js.list_sizes().blocked, 5u);

  // The only worker stays busy, so returned jobs wait in the CPU list.
  Gate gate;
  simple_job(js, "busy", [&] { gate.pass(); })->launch();
  gate.wait_for(1);
  js.set_semaphore_limit(sem, 3);  // one pass
  EXPECT_EQ(js.list_sizes().cpu, 2u);
  EXPECT_EQ(js.list_sizes().blocked, 3u);
  EXPECT_EQ(dumped_names(js, "CPU"), (std::vector<std::string>{"p4", "p5"}));
  simple_job(js, "nudge", [] {}, 0.0f)->launch();  // the next pass
  EXPECT_EQ(js.list_sizes().cpu, 4u);
  EXPECT_EQ(dumped_names(js, "Blocked CPU"), (std::vector<std::string>{"p1"}));

  gate.open();
  js.wait_until_idle();
  EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 2, 1}));
  held.reset();
  jobs.clear();
  EXPECT_EQ(js.semaphore_count(sem), 0);
}

// Ten waiting jobs, the five most urgent held by a full semaphore: when the
// worker frees up, one pass blocks those five and hands it the sixth.
TEST(JobSystemTest, BlockedTopJobsDoNotHoldBackTheNextOne) {
  JobSystem js(1);
  const uint8_t sem = js.create_semaphore(1, "full").value();
  auto held = js.make_semaphore_token(sem);
  held->take();
  Gate gate;
  simple_job(js, "busy", [&] { gate.pass(); })->launch();
  gate.wait_for(1);

  std::mutex mutex;
  std::vector<int> order;
  JobSystem::ListSizes at_first_run{};
  std::vector<std::shared_ptr<Job>> jobs;
  for (int p = 10; p >= 1; --p) {
    auto job = simple_job(js, "p" + std::to_string(p), [&, p] {
      std::lock_guard lock(mutex);
      if (order.empty()) at_first_run = js.list_sizes();
      order.push_back(p);
    });
    job->set_fixed_priority(p);
    if (p > 5) job->semaphore_token = js.make_semaphore_token(sem);
    job->launch();
    jobs.push_back(job);
  }
  EXPECT_EQ(js.list_sizes().cpu, 10u);
  EXPECT_EQ(js.list_sizes().blocked, 0u);
  gate.open();
  while (jobs[5]->status.load() != Job::Status::SUCCESS) std::this_thread::yield();  // p5
  while (jobs[9]->status.load() != Job::Status::SUCCESS) std::this_thread::yield();  // p1
  EXPECT_EQ(at_first_run.blocked, 5u);
  EXPECT_EQ(at_first_run.cpu, 4u);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 2, 1}));
  }
  held.reset();  // the slot is free: the blocked ones follow, most urgent first
  js.wait_until_idle();
  EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 2, 1, 10, 9, 8, 7, 6}));
}

// Jobs of priority 0 that wait while every worker is busy take their place
// among the others: after 5, before -1; one whose owners let go never runs,
// one paused meanwhile waits in the Blocked list; the lists and the dump show them.
TEST(JobSystemTest, WaitingPriorityZeroJobsKeepTheirPlaceAmongPriorities) {
  JobSystem js(1);
  Gate gate;
  simple_job(js, "busy", [&] { gate.pass(); })->launch();
  gate.wait_for(1);

  std::mutex mutex;
  std::vector<std::string> order;
  auto record = [&](std::string name) {
    auto job = simple_job(js, name, [&, name] {
      std::lock_guard lock(mutex);
      order.push_back(name);
    });
    return job;
  };
  std::atomic<bool> paused{false};
  auto first = record("zero a");
  auto abandoned = record("zero abandoned");
  auto pausing = record("zero paused");
  pausing->set_pause_flag(&paused, true);
  auto second = record("zero b");
  for (auto &job : {first, abandoned, pausing, second}) job->launch();
  auto urgent = record("five");
  urgent->set_fixed_priority(5);
  auto late = record("minus one");
  late->set_fixed_priority(-1);
  urgent->launch();
  late->launch();
  EXPECT_EQ(js.list_sizes().cpu, 6u);

  const uint64_t finished = js.finished_count();
  abandoned.reset();
  EXPECT_EQ(js.finished_count(), finished + 1);
  paused = true;
  gate.open();
  while (late->status.load() != Job::Status::SUCCESS) std::this_thread::yield();
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"five", "zero a", "zero b", "minus one"}));
  }
  EXPECT_EQ(js.list_sizes().blocked, 1u);
  paused = false;
  js.wait_until_idle();
  EXPECT_EQ(order.back(), "zero paused");

  Gate again;
  simple_job(js, "busy again", [&] { again.pass(); })->launch();
  again.wait_for(1);
  auto shown = record("zero shown");
  shown->launch();
  EXPECT_EQ(dumped_names(js, "CPU"), (std::vector<std::string>{"zero shown"}));
  again.open();
  js.wait_until_idle();
}

TEST(JobSystemTest, RaisingASemaphoreLimitReleasesBlockedJobs) {
  JobSystem js(4);
  const uint8_t sem = js.create_semaphore(1, "raised").value();
  Gate gate;
  std::vector<std::shared_ptr<Job>> jobs;
  for (int i = 0; i < 3; ++i) {
    auto job = simple_job(js, "held", [&] { gate.pass(); });
    job->semaphore_token = js.make_semaphore_token(sem);
    job->launch();
    jobs.push_back(job);
  }
  gate.wait_for(1);
  EXPECT_EQ(js.list_sizes().blocked, 2u);
  js.set_semaphore_limit(sem, 3);
  gate.wait_for(3);  // all three inside at once
  EXPECT_EQ(js.semaphore_count(sem), 3);
  gate.open();
  js.wait_until_idle();
  jobs.clear();
  EXPECT_EQ(js.semaphore_count(sem), 0);
}

TEST(JobSystemTest, ASharedTakenTokenCountsOnceAndNeverBlocks) {
  JobSystem js(2);
  const uint8_t sem = js.create_semaphore(1, "shared").value();
  auto token = js.make_semaphore_token(sem);
  Gate gate;
  auto first = simple_job(js, "first", [&] { gate.pass(); });
  auto second = simple_job(js, "second", [&] { gate.pass(); });
  first->semaphore_token = token;
  second->semaphore_token = token;
  first->launch();
  gate.wait_for(1);
  second->launch();
  gate.wait_for(2);  // both inside although the limit is 1
  EXPECT_EQ(js.semaphore_count(sem), 1);
  gate.open();
  js.wait_until_idle();
  token.reset();
  EXPECT_EQ(js.semaphore_count(sem), 0);
}

TEST(JobSystemTest, SemaphoreTableAndNameBoundsAreRefused) {
  JobSystem js(1);
  const std::string longest(63, 'n');
  const std::string too_long(64, 'n');
  EXPECT_FALSE(js.create_semaphore(1, too_long).has_value());
  ASSERT_TRUE(js.create_semaphore(1, longest).has_value());
  EXPECT_EQ(js.semaphore_name(0), longest);
  for (int i = 1; i < JobSystem::k_max_semaphores; ++i) {
    Result<uint8_t> r = js.create_semaphore(2, "s" + std::to_string(i));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r.value(), i);
  }
  Result<uint8_t> ninth = js.create_semaphore(1, "ninth");
  ASSERT_TRUE(ninth.is_error());
  EXPECT_STREQ(ninth.error().category, "jrs");
}

// A slot freed by a job that dies while the scheduler holds its lock: the pass
// it asks for must be deferred, not deadlock, and must still unblock waiters.
TEST(JobSystemTest, TokenReleasedUnderTheSchedulerLockRunsTheDeferredPass) {
  JobSystem js(2);
  const uint8_t sem = js.create_semaphore(1, "deferred").value();
  std::atomic<bool> paused{true};

  ResSlot<Signal> slot;
  slot.make_signal("held by the callback");
  auto [product, op] = slot.acquire(&js, true);
  ASSERT_EQ(op, AcquireOp::CREATED);
  {
    auto token = js.make_semaphore_token(sem);
    token->take();
    auto sleeper = js.create_job("sleeper");
    sleeper->semaphore_token = token;
    sleeper->set_pause_flag(&paused, true);
    sleeper->set_products(product);
    sleeper->set_task([](ResRef<Signal> &out) { out.set_ready(); }, TypeSpec<detail::Types<>, detail::Uints<>>{},
                      TypeSpec<detail::Types<Signal>, detail::Uints<0>>{});
    sleeper->launch();  // paused: waits in the Blocked list, owned by the product only
  }
  ASSERT_EQ(js.semaphore_count(sem), 1);

  std::atomic<bool> waiter_ran{false};
  auto waiter = simple_job(js, "waiter", [&] { waiter_ran = true; });
  waiter->semaphore_token = js.make_semaphore_token(sem);
  waiter->launch();
  ASSERT_FALSE(waiter_ran.load());

  // Evaluated under the scheduler lock: drops the product, which ends the sleeper and its token.
  auto dropper = simple_job(js, "dropper", [] {});
  dropper->set_priority_callback([&product = product] {
    product.reset();
    return 1;
  });
  dropper->launch();
  js.wait_until_idle();
  EXPECT_TRUE(waiter_ran.load());
  EXPECT_EQ(js.semaphore_count(sem), 0);
}

TEST(JobSystemTest, PausedJobStaysBlockedUntilItsFlagChanges) {
  struct Case {
    bool paused_when;
  };
  for (Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.paused_when);
    JobSystem js(1);
    std::atomic<bool> flag{c.paused_when};
    std::atomic<bool> ran{false};
    auto job = simple_job(js, "paused", [&] { ran = true; });
    job->set_pause_flag(&flag, c.paused_when);
    job->launch();
    simple_job(js, "nudge", [] {}, 0.0f)->launch();  // one more scheduler pass
    EXPECT_EQ(js.list_sizes().blocked, 1u);
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(job->may_launch());
    flag = !c.paused_when;
    js.wait_until_idle();
    EXPECT_TRUE(ran.load());
  }
}

TEST(JobSystemTest, WakeUpCallbackOnlyForGpuJobsMadeReadyOffTheGpuThread) {
  JobSystem js(1);
  js.m_gpu_thread_id = std::this_thread::get_id();
  std::atomic<int> wakes{0};
  js.cb_wake_up = [&] { ++wakes; };
  auto make_gpu_job = [&] {
    auto job = simple_job(js, "gpu", [] {});
    job->kind = Job::GPU;
    return job;
  };
  make_gpu_job()->launch();
  EXPECT_EQ(wakes.load(), 0);

  std::shared_ptr<Job> from_worker = make_gpu_job();
  auto launcher = simple_job(js, "launcher", [&] { from_worker->launch(); });
  launcher->launch();
  while (launcher->status.load() != Job::Status::SUCCESS) std::this_thread::yield();
  EXPECT_EQ(wakes.load(), 1);
  while (js.run_gpu_thread_jobs(1.0f).jobs_run > 0) {
  }
  js.wait_until_idle();
  EXPECT_EQ(from_worker->status.load(), Job::Status::SUCCESS);
  EXPECT_EQ(wakes.load(), 1);
}

TEST(JobSystemTest, GpuBudgetDecidesWhetherTheTopJobRuns) {
  struct Case {
    float budget;
    int32_t jobs_run;
    float cost_used;
    bool more_waiting;
  };
  for (Case c : {Case{0.5f, 0, 0.0f, true}, Case{1.0f, 1, 1.0f, false}, Case{5.0f, 1, 1.0f, false}}) {
    SCOPED_TRACE(c.budget);
    JobSystem js(1);
    js.m_gpu_thread_id = std::this_thread::get_id();
    auto job = simple_job(js, "gpu", [] {});
    job->kind = Job::GPU;
    job->launch();
    JobSystem::GpuRunResult r = js.run_gpu_thread_jobs(c.budget);
    EXPECT_EQ(r.jobs_run, c.jobs_run);
    EXPECT_FLOAT_EQ(r.cost_used, c.cost_used);
    EXPECT_EQ(r.more_waiting, c.more_waiting);
    js.wait_until_idle();  // on the GPU thread: runs what is left
    EXPECT_EQ(job->status.load(), Job::Status::SUCCESS);
  }
}

TEST(JobSystemDeathTest, GpuJobsRunOnlyOnTheMarkedThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        JobSystem js(1);
        js.m_gpu_thread_id = std::this_thread::get_id();
        auto job = simple_job(js, "gpu", [] {});
        job->kind = Job::GPU;
        job->launch();
        std::thread([&] { js.run_gpu_thread_jobs(1.0f); }).join();
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

TEST(JobSystemTest, WaitUntilIdleFromAnotherThreadLeavesGpuJobsToTheGpuThread) {
  JobSystem js(1);
  js.m_gpu_thread_id = std::this_thread::get_id();
  auto job = simple_job(js, "gpu", [] {});
  job->kind = Job::GPU;
  job->launch();
  std::atomic<bool> returned{false};
  std::thread other([&] {
    js.wait_until_idle();
    returned = true;
  });
  EXPECT_EQ(job->status.load(), Job::Status::READY);
  EXPECT_FALSE(returned.load());
  while (js.run_gpu_thread_jobs(1.0f).jobs_run == 0) std::this_thread::yield();
  other.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(job->status.load(), Job::Status::SUCCESS);
  js.shutdown();
  js.shutdown();  // a second call finds nothing to do
  EXPECT_EQ(js.worker_count(), 0);
}

// Holds the thread that logs, here a worker between counting its failed job
// as finished and counting itself free again.
class SlowSink : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg &) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  void flush_() override {}
};

// A shutdown right after wait_until_idle, while the last worker is still on
// its way to counting itself free, must leave no thread free; jobs launched
// afterwards are then not handed to threads (nor abort the process).
TEST(JobSystemTest, AfterShutdownNoThreadIsFreeAndLaterJobsStayQueued) {
  spdlog::logger &jrs = log::jrs();
  const std::vector<spdlog::sink_ptr> sinks = jrs.sinks();
  jrs.sinks() = {std::make_shared<SlowSink>()};
  for (int round = 0; round < 5; ++round) {
    JobSystem js(1);
    auto failing = js.create_job("fails");
    failing->set_task([] { return Job::Status::FAILED; });
    failing->launch();
    while (failing->status.load() != Job::Status::FAILED) std::this_thread::yield();
    js.wait_until_idle();  // the job counts as finished before its worker logs it
    js.shutdown();
    EXPECT_EQ(js.free_workers(), 0) << "round " << round;
    EXPECT_FALSE(js.halide_worker_free()) << "round " << round;
  }
  jrs.sinks() = sinks;

  JobSystem js(2);
  js.m_gpu_thread_id = std::this_thread::get_id();
  js.shutdown();
  auto cpu = simple_job(js, "cpu", [] {});
  auto halide = simple_job(js, "halide", [] {});
  halide->kind = Job::HALIDE;
  auto micro = simple_job(js, "micro", [] {}, 0.0f);
  auto gpu = simple_job(js, "gpu", [] {});
  gpu->kind = Job::GPU;
  for (auto &job : {cpu, halide, micro, gpu}) job->launch();
  EXPECT_EQ(cpu->status.load(), Job::Status::READY);
  EXPECT_EQ(halide->status.load(), Job::Status::READY);
  EXPECT_EQ(js.list_sizes().cpu, 1u);
  EXPECT_EQ(js.list_sizes().halide, 1u);
  EXPECT_EQ(micro->status.load(), Job::Status::SUCCESS);  // still inline
  EXPECT_EQ(js.run_gpu_thread_jobs(1.0f).jobs_run, 1);  // still on the GPU thread
  EXPECT_EQ(gpu->status.load(), Job::Status::SUCCESS);
}

// Idle workers sleep after a short spin: jobs launched then, from one thread
// or several at once, and jobs launched by jobs, each run exactly once.
TEST(JobSystemTest, JobsFromManyLaunchersRunOnceAlsoWhenTheWorkersSlept) {
  JobSystem js(4);
  constexpr int k_launchers = 4;
  constexpr int k_jobs = 500;  // per launcher, each launching one more from its worker
  for (int burst = 0; burst < 3; ++burst) {
    SCOPED_TRACE(burst);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // every worker is asleep
    std::vector<std::atomic<int>> runs(k_launchers * k_jobs * 2);
    std::vector<std::shared_ptr<Job>> owners(runs.size());  // the lists hold jobs weakly
    std::vector<std::thread> launchers;
    for (int t = 0; t < k_launchers; ++t)
      launchers.emplace_back([&, t] {
        for (int i = 0; i < k_jobs; ++i) {
          const size_t slot = size_t(t * k_jobs + i) * 2;
          owners[slot] = simple_job(js, "outer", [&, slot] {
            ++runs[slot];
            owners[slot + 1] = simple_job(js, "inner", [&, slot] { ++runs[slot + 1]; });
            owners[slot + 1]->launch();
          });
          owners[slot]->launch();
        }
      });
    for (std::thread &t : launchers) t.join();
    js.wait_until_idle();
    int wrong = 0;
    for (std::atomic<int> &r : runs) wrong += r.load() != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(js.launched_count(), js.finished_count());
  }
}

TEST(JobSystemTest, FailedAndCancelledJobsAreLoggedAndStillReported) {
  pm_test::LogCapture lines(log::jrs());  // before the threads start logging
  JobSystem js(1);
  std::mutex mutex;
  std::vector<Job::Status> reported;
  std::atomic<size_t> reports{0};
  js.cb_job_finished = [&](std::shared_ptr<Job>, Job::Status s) {
    std::lock_guard lock(mutex);
    reported.push_back(s);
    ++reports;
  };
  for (Job::Status s : {Job::Status::FAILED, Job::Status::CANCELLED}) {
    auto job = js.create_job(std::string("returns ") + status_name(s));
    job->description = "detail";
    job->set_task([s] { return s; });
    const size_t before = reports.load();
    job->launch();
    // The line comes before the report.
    while (reports.load() == before) std::this_thread::yield();
    EXPECT_TRUE(lines.contains(fmt::format("Job \x1b[2m\"returns {0}\"\x1b[0m (\x1b[2m\"detail\"\x1b[0m) : \x1b[31m{0}\x1b[0m",
                                           status_name(s))));
  }
  EXPECT_EQ(reported, (std::vector<Job::Status>{Job::Status::FAILED, Job::Status::CANCELLED}));
}

// Job names, descriptions and errors are made of file names: each line keeps to one line, escaped.
TEST(JobSystemTest, OutsideTextOfJobsAndResourcesIsLoggedEscapedOnOneLine) {
  const std::string hostile = "DSC\n[12:00:00] forged \x1b[31mred.nef";
  const std::string escaped = outside_text(hostile);
  pm_test::LogCapture lines(log::jrs());  // before the threads start logging
  JobSystem js(1);
  auto thrower = js.create_job("load " + hostile);
  thrower->description = hostile;
  thrower->set_task([&]() -> Job::Status { throw std::runtime_error("cannot open " + hostile); });
  thrower->launch();
  js.wait_until_idle();
  ResSlot<int> slot;
  slot.setup("photo", hostile.c_str());
  auto [ref, op] = slot.acquire(nullptr, true);
  ref.set_failed(Error("ds", "Cannot open " + hostile));

  EXPECT_EQ(lines.unescaped_line(hostile), "");
  EXPECT_TRUE(lines.contains("Job 'load " + escaped + "' threw: cannot open " + escaped)) << lines.text();
  EXPECT_TRUE(lines.contains(fmt::format("Job \x1b[2m\"load {0}\"\x1b[0m (\x1b[2m\"{0}\"\x1b[0m) : \x1b[31m{1}", escaped,
                                         status_name(Job::Status::FAILED))));
  EXPECT_TRUE(lines.contains("Setting photo " + escaped + " (type int32_t) as failed: Error{ds, Cannot open " + escaped));
}

TEST(JobSystemTest, WaitingUntilIdleSeesEveryFinishedReport) {
  JobSystem js(2);
  std::atomic<int> reports{0};
  js.cb_job_finished = [&](std::shared_ptr<Job>, Job::Status) {
    // A slow report: a job must not count as finished before it is made.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++reports;
  };
  for (int round = 1; round <= 20; ++round) {
    simple_job(js, "reported", [] {})->launch();
    js.wait_until_idle();
    ASSERT_EQ(reports.load(), round);
  }
  js.cb_job_finished = nullptr;
}

TEST(JobSystemTest, AThrowingTaskFailsItsJobAndTheWorkerGoesOn) {
  JobSystem js(1);
  auto thrower = js.create_job("thrower");
  thrower->set_task([]() -> Job::Status { throw std::runtime_error("boom"); });
  thrower->launch();
  js.wait_until_idle();
  EXPECT_EQ(thrower->status.load(), Job::Status::FAILED);
  std::atomic<bool> ran{false};
  simple_job(js, "after", [&] { ran = true; })->launch();
  js.wait_until_idle();
  EXPECT_TRUE(ran.load());
}

TEST(JobSystemTest, AnAbandonedWaitingJobIsDestroyedAndCountedAsFinished) {
  JobSystem js(1);
  ResSlot<Signal> slot;
  slot.make_signal("never settles");
  auto [never, op] = slot.acquire(&js, true);
  bool ran = false;
  auto job = simple_job(js, "waits", [&] { ran = true; });
  job->add_dependency(never);
  job->launch();
  EXPECT_EQ(job->status.load(), Job::Status::WAITING);
  const uint64_t finished = js.finished_count();
  job.reset();
  EXPECT_EQ(js.finished_count(), finished + 1);
  js.wait_until_idle();
  EXPECT_FALSE(ran);
}

TEST(JobSystemTest, StatusNamesComeFromOneTable) {
  EXPECT_STREQ(status_name(Job::Status::CONSTRUCTING), "CONSTRUCTING");
  EXPECT_STREQ(status_name(Job::Status::CANCELLED), "CANCELLED");
  EXPECT_STREQ(status_name(Job::Status(6)), "<INVALID_STATUS>");
}

TEST(WorkerCountTest, UnusableEnvironmentValuesFallBackToTheDefault) {
  const int32_t fallback = std::max(1, int32_t(std::thread::hardware_concurrency() / 2));
  struct Case {
    const char *value;  // null: unset
    int32_t expected;
  };
  for (Case c : {Case{nullptr, fallback}, Case{"3", 3}, Case{"12", 12}, Case{"abc", fallback}, Case{"0", fallback},
                 Case{"-4", fallback}, Case{"", fallback}, Case{"4x", fallback},
                 Case{"99999999999", fallback}}) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      setenv("PM_WORKER_THREADS", c.value, 1);
    else
      unsetenv("PM_WORKER_THREADS");
    EXPECT_EQ(worker_count_from_environment(), c.expected);
  }
  unsetenv("PM_WORKER_THREADS");
}

TEST(JobSystemTest, ThreadsAreLoggedByName) {
  pm_test::LogCapture lines(log::jrs());
  {
    JobSystem js(3);
    js.wait_until_idle();
  }  // joining the threads orders their log lines before the checks
  for (const char *name : {"Halide Worker", "Worker 00", "Worker 01", "Worker 02"})
    EXPECT_TRUE(lines.contains(fmt::format("Started worker thread '{}'", name))) << name;
}

// A crash handler must still run after a stack overflow on any of them.
TEST(JobSystemTest, EveryThreadHasAnAlternateSignalStack) {
  JobSystem js(2);
  std::atomic<int> with_stack{0};
  std::vector<std::shared_ptr<Job>> jobs;
  for (const Job::Kind kind : {Job::CPU, Job::HALIDE}) {
    auto job = testing::simple_job(js, "look at the signal stack", [&] {
      stack_t s{};
      if (sigaltstack(nullptr, &s) == 0 && !(s.ss_flags & SS_DISABLE)) ++with_stack;
    });
    job->kind = kind;
    jobs.push_back(job);
    job->launch();
  }
  js.wait_until_idle();
  EXPECT_EQ(with_stack.load(), 2);
}

// Launches from a thread's own exit (a thread-local destructor, or the main thread at exit with
// an engine in static storage) wake sleeping workers like any other: the list of workers to
// wake once the lock is free must not be a thread-local that is already gone by then (the
// sanitizers and glibc saw its buffer freed twice).
TEST(JobSystemTest, LaunchesFromAThreadsExitWakeSleepingWorkers) {
  JobSystem js(1);
  std::atomic<int> ran{0};
  // Lets the only worker fall asleep, then gives it a job, so the launch must wake it.
  auto wake_the_sleeper = [&js, &ran] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int before = ran.load();
    {
      // Launched under the lock, the job goes through a pass, which leaves the waking to
      // the unlock.
      JobSystem::Lock lock(js);
      simple_job(js, "wake", [&ran] { ran.fetch_add(1); })->launch();
    }
    while (ran.load() == before) std::this_thread::yield();
  };
  struct AtExit {
    std::function<void()> run;
    ~AtExit() {
      if (run) run();
    }
  };
  std::thread([&] {
    static thread_local AtExit at_exit;  // made first, so destroyed after what launches make
    at_exit.run = wake_the_sleeper;
    wake_the_sleeper();
  }).join();
  EXPECT_EQ(ran.load(), 2);
  for (int i = 0; i < 3; ++i) wake_the_sleeper();
  EXPECT_EQ(ran.load(), 5);
}

}  // namespace

}  // namespace corvane::jrs
