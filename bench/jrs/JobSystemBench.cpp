// The scheduler's job hand-out (each phase of an empty job's life timed on its
// own, with one to eight launching threads), the processor time its threads
// take while there is nothing for them to do, and its parallel loops against
// Halide's own thread pool on the same generated pipeline.
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <HalideRuntime.h>
#include <benchmark/benchmark.h>

#include "corvane/common/halide_buffer.h"
#include "corvane/jrs/JRS.h"
#include "pipelines/generated_variants.h"

namespace {

using corvane::jrs::Job;
using corvane::jrs::JobSystem;
using Clock = std::chrono::steady_clock;

constexpr int k_workers = 8;

std::set<pid_t> thread_ids() {
  std::set<pid_t> ids;
  if (DIR *dir = opendir("/proc/self/task")) {
    while (const dirent *e = readdir(dir))
      if (e->d_name[0] != '.') ids.insert(pid_t(std::stol(e->d_name)));
    closedir(dir);
  }
  return ids;
}

// Processor time a thread of this process has used so far, in seconds: the
// kernel's per-thread CPU clock, whose id Linux makes from the thread id.
double cpu_seconds(pid_t tid) {
  const auto clock = clockid_t((~unsigned(tid) << 3) | 6);
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return 0.0;
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double own_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// One job system for the whole run, with the ids of the threads it started.
struct System {
  std::vector<pid_t> threads;
  std::unique_ptr<JobSystem> js;
};

System &bench_system() {
  static System s = [] {
    System made;
    const std::set<pid_t> before = thread_ids();
    made.js = std::make_unique<JobSystem>(k_workers);
    // The workers and the pipeline worker.
    for (auto give_up = Clock::now() + std::chrono::seconds(5);
         int(made.threads.size()) < k_workers + 1 && Clock::now() < give_up;) {
      made.threads.clear();
      for (pid_t id : thread_ids())
        if (!before.count(id)) made.threads.push_back(id);
      std::this_thread::yield();
    }
    return made;
  }();
  return s;
}

JobSystem &job_system() { return *bench_system().js; }

std::shared_ptr<Job> empty_job(JobSystem &js, float cost) {
  auto job = js.create_job("empty");
  job->cost = cost;
  job->set_task([] { return Job::Status::SUCCESS; });
  return job;
}

void wait_for_finished(const JobSystem &js, uint64_t count) {
  while (js.finished_count() < count) {
  }
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Launch to finish of one empty job on a worker, as the launcher sees it.
void BM_EmptyCpuJobLatency(benchmark::State &state) {
  JobSystem &js = job_system();
  for (auto _ : state) {
    auto job = empty_job(js, 1.0f);
    job->launch();
    while (job->status.load(std::memory_order_acquire) != Job::Status::SUCCESS) {
    }
  }
}
BENCHMARK(BM_EmptyCpuJobLatency)->UseRealTime();

// Cost-0 jobs run inside launch, on the launching thread.
void BM_EmptyMicroJob(benchmark::State &state) {
  JobSystem &js = job_system();
  for (auto _ : state) empty_job(js, 0.0f)->launch();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyMicroJob);

// N empty CPU jobs on 8 workers, each phase timed on its own: creation,
// launch, the rest of the run after the last launch, destruction. The time of
// an iteration is all four; launch_to_finish is the rate from the first launch
// until every job has run. The *_cpu_ns counters are the launching thread's
// own processor time per job, which a loaded machine does not inflate.
void BM_EmptyCpuJobPhases(benchmark::State &state) {
  JobSystem &js = job_system();
  const auto n = size_t(state.range(0));
  std::vector<std::shared_ptr<Job>> jobs(n);
  double create = 0, launch = 0, run = 0, destroy = 0;
  double create_cpu = 0, launch_cpu = 0, destroy_cpu = 0;
  for (auto _ : state) {
    const uint64_t target = js.finished_count() + n;
    const Clock::time_point t0 = Clock::now();
    const double c0 = own_cpu_seconds();
    for (auto &j : jobs) j = empty_job(js, 1.0f);
    const Clock::time_point t1 = Clock::now();
    const double c1 = own_cpu_seconds();
    for (auto &j : jobs) j->launch();
    const Clock::time_point t2 = Clock::now();
    const double c2 = own_cpu_seconds();
    wait_for_finished(js, target);
    const Clock::time_point t3 = Clock::now();
    const double c3 = own_cpu_seconds();
    for (auto &j : jobs) j.reset();
    const Clock::time_point t4 = Clock::now();
    const double c4 = own_cpu_seconds();
    auto span = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    create += span(t0, t1), launch += span(t1, t2), run += span(t2, t3), destroy += span(t3, t4);
    create_cpu += c1 - c0, launch_cpu += c2 - c1, destroy_cpu += c4 - c3;
    state.SetIterationTime(span(t0, t4));
  }
  const double total = double(n) * double(state.iterations());
  using benchmark::Counter;
  auto rate = [](double r) { return Counter(r, Counter::kDefaults, Counter::kIs1000); };
  state.counters["create"] = rate(total / create);
  state.counters["launch"] = rate(total / launch);
  state.counters["run_after_launch_ms"] = Counter(run * 1e3 / double(state.iterations()));
  state.counters["destroy"] = rate(total / destroy);
  state.counters["launch_to_finish"] = rate(total / (launch + run));
  state.counters["end_to_end"] = rate(total / (create + launch + run + destroy));
  state.counters["create_cpu_ns"] = create_cpu * 1e9 / total;
  state.counters["launch_cpu_ns"] = launch_cpu * 1e9 / total;
  state.counters["destroy_cpu_ns"] = destroy_cpu * 1e9 / total;
}
BENCHMARK(BM_EmptyCpuJobPhases)->Arg(100000)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// N created empty jobs launched by 1, 2, 4 or 8 threads at once, until all have run.
void BM_EmptyCpuJobLaunchers(benchmark::State &state) {
  JobSystem &js = job_system();
  const auto n = size_t(state.range(0));
  const int launchers = int(state.range(1));
  std::vector<std::shared_ptr<Job>> jobs(n);
  for (auto _ : state) {
    for (auto &j : jobs) j = empty_job(js, 1.0f);
    const uint64_t target = js.finished_count() + n;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < launchers; ++t)
      threads.emplace_back([&, t] {
        ++ready;
        while (!go.load(std::memory_order_acquire)) {
        }
        for (size_t i = size_t(t); i < n; i += size_t(launchers)) jobs[i]->launch();
      });
    while (ready.load() < launchers) std::this_thread::yield();
    const Clock::time_point start = Clock::now();
    go.store(true, std::memory_order_release);
    wait_for_finished(js, target);
    state.SetIterationTime(seconds_since(start));
    for (std::thread &t : threads) t.join();
    for (auto &j : jobs) j.reset();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_EmptyCpuJobLaunchers)
    ->ArgsProduct({{100000}, {1, 2, 4, 8}})
    ->Args({1000, 1})
    ->ArgNames({"jobs", "launchers"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Processor time of the job system's threads over a window, as percent of one
// core: the most any one of them used, leaving out the `skip` busiest.
void report_thread_use(benchmark::State &state, const std::vector<double> &used, double window, size_t skip) {
  std::vector<double> percent;
  for (double u : used) percent.push_back(100.0 * u / window);
  std::sort(percent.rbegin(), percent.rend());
  percent.erase(percent.begin(), percent.begin() + std::min(skip, percent.size()));
  double most = 0, sum = 0;
  for (double p : percent) most = std::max(most, p), sum += p;
  state.counters["other_threads_max_pct"] = most;
  state.counters["other_threads_mean_pct"] = percent.empty() ? 0.0 : sum / double(percent.size());
}

template <typename Body>
std::vector<double> measure_threads(const std::vector<pid_t> &threads, Body body) {
  std::vector<double> before;
  for (pid_t t : threads) before.push_back(cpu_seconds(t));
  body();
  std::vector<double> used;
  for (size_t i = 0; i < threads.size(); ++i) used.push_back(cpu_seconds(threads[i]) - before[i]);
  return used;
}

void spin_for(std::chrono::microseconds time) {
  for (const Clock::time_point end = Clock::now() + time; Clock::now() < end;) {
  }
}

// Nothing to do, right after a burst of jobs.
void BM_IdleThreadsCpu(benchmark::State &state) {
  System &s = bench_system();
  const std::chrono::milliseconds window(state.range(0));
  for (auto _ : state) {
    std::vector<std::shared_ptr<Job>> burst(1000);
    for (auto &j : burst) (j = empty_job(*s.js, 1.0f))->launch();
    wait_for_finished(*s.js, s.js->launched_count());
    const Clock::time_point start = Clock::now();
    const std::vector<double> used = measure_threads(s.threads, [&] { std::this_thread::sleep_for(window); });
    const double seconds = seconds_since(start);
    state.SetIterationTime(seconds);
    report_thread_use(state, used, seconds, 0);
  }
}
BENCHMARK(BM_IdleThreadsCpu)->Arg(300)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One job runs for the whole window on one worker; the others have nothing to do.
void BM_OneLongJobOtherThreadsCpu(benchmark::State &state) {
  System &s = bench_system();
  const std::chrono::milliseconds window(state.range(0));
  for (auto _ : state) {
    const uint64_t target = s.js->finished_count() + 1;
    const Clock::time_point start = Clock::now();
    const std::vector<double> used = measure_threads(s.threads, [&] {
      auto job = s.js->create_job("long");
      job->set_task([window] {
        spin_for(window);
        return Job::Status::SUCCESS;
      });
      job->launch();
      wait_for_finished(*s.js, target);
    });
    const double seconds = seconds_since(start);
    state.SetIterationTime(seconds);
    report_thread_use(state, used, seconds, 1);
  }
}
BENCHMARK(BM_OneLongJobOtherThreadsCpu)->Arg(300)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A parallel loop of 64 iterations of 50 us; the first one a worker takes
// lasts the whole window, so the other workers and the loop's caller soon have
// nothing left to do but wait. The caller's iterations first wait, sleeping,
// for that one to start: on a loaded machine a woken worker may otherwise come
// too late to find any iteration left.
struct LongLoop {
  std::thread::id caller;
  std::chrono::milliseconds window;
  std::atomic<bool> long_one_taken{false};
};
int long_loop_iteration(void *, int, uint8_t *closure) {
  auto *loop = reinterpret_cast<LongLoop *>(closure);
  if (std::this_thread::get_id() != loop->caller) {
    if (!loop->long_one_taken.exchange(true)) return spin_for(loop->window), 0;
  } else {
    for (const Clock::time_point give_up = Clock::now() + std::chrono::seconds(2);
         !loop->long_one_taken.load() && Clock::now() < give_up;)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  spin_for(std::chrono::microseconds(50));
  return 0;
}
void BM_OneLongLoopIterationOtherThreadsCpu(benchmark::State &state) {
  System &s = bench_system();
  LongLoop loop{std::this_thread::get_id(), std::chrono::milliseconds(state.range(0))};
  for (auto _ : state) {
    loop.long_one_taken = false;
    const Clock::time_point start = Clock::now();
    const double caller_before = own_cpu_seconds();
    const std::vector<double> used = measure_threads(s.threads, [&] {
      JobSystem::halide_do_par_for(nullptr, long_loop_iteration, 0, 64, reinterpret_cast<uint8_t *>(&loop));
    });
    const double seconds = seconds_since(start);
    state.SetIterationTime(seconds);
    report_thread_use(state, used, seconds, 1);
    state.counters["caller_pct"] = 100.0 * (own_cpu_seconds() - caller_before) / seconds;
  }
}
BENCHMARK(BM_OneLongLoopIterationOtherThreadsCpu)
    ->Arg(300)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 100,000 small jobs in chains of ten: each job reads its predecessor's
// value and produces its own.
void BM_SmallJobsWithDependencies(benchmark::State &state) {
  using namespace corvane::jrs;
  JobSystem &js = job_system();
  constexpr int k_chain = 10;
  const int chains = int(state.range(0)) / k_chain;
  using One = TypeSpec<detail::Types<int>, detail::Uints<0>>;
  using None = TypeSpec<detail::Types<>, detail::Uints<>>;
  for (auto _ : state) {
    std::vector<std::unique_ptr<ResSlot<int>>> slots;
    std::vector<ResRef<int>> ends;
    slots.reserve(size_t(chains) * k_chain);
    for (int c = 0; c < chains; ++c) {
      ResRef<int> previous;
      for (int i = 0; i < k_chain; ++i) {
        slots.push_back(std::make_unique<ResSlot<int>>());
        slots.back()->setup("link", "");
        ResRef<int> out = slots.back()->acquire(&js, true).first;
        auto job = js.create_job("link");
        job->set_products(out);
        if (previous) {
          job->set_dependencies(previous);
          job->set_task([](const int &v, ResRef<int> &o) { o.set_value(v + 1); }, One{}, One{});
        } else {
          job->set_task([](ResRef<int> &o) { o.set_value(0); }, None{}, One{});
        }
        job->launch();
        previous = std::move(out);
      }
      ends.push_back(std::move(previous));
    }
    for (ResRef<int> &end : ends)
      while (end.state() != ResourceState::READY) {
      }
    benchmark::DoNotOptimize(ends.data());
    ends.clear();
    slots.clear();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SmallJobsWithDependencies)->Arg(100000)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// A parallel loop with next to no work per iteration: the loop's own overhead.
int tiny_iteration(void *, int index, uint8_t *closure) {
  reinterpret_cast<std::atomic<int64_t> *>(closure)->fetch_add(index, std::memory_order_relaxed);
  return 0;
}
void BM_ParallelForOverhead(benchmark::State &state) {
  job_system();
  std::atomic<int64_t> sum{0};
  for (auto _ : state)
    JobSystem::halide_do_par_for(nullptr, tiny_iteration, 0, int(state.range(0)), reinterpret_cast<uint8_t *>(&sum));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParallelForOverhead)->Arg(8)->Arg(64)->Arg(1024)->UseRealTime();

// The same generated resize pipeline on either thread pool, 8 threads each
// (the calling thread included: the job system's loops honour the runtime's count).
void run_resize(benchmark::State &state, bool job_system_pool) {
  job_system();
  const int previous_threads = halide_set_num_threads(k_workers);
  const halide_do_par_for_t previous =
      halide_set_custom_do_par_for(job_system_pool ? &JobSystem::halide_do_par_for : &halide_default_do_par_for);
  const int w = int(state.range(0)), h = int(state.range(1));
  corvane::HalideBuffer<uint16_t, 3> input(w, h, 3), output(w / 2, h / 2, 3);
  input.allocate_host();
  input.fill(1234);
  output.allocate_host();
  for (auto _ : state) {
    if (corvane_bilinear_resizer_u16__avx2(&input, &output) != 0) state.SkipWithError("pipeline failed");
  }
  halide_set_custom_do_par_for(previous);
  halide_set_num_threads(previous_threads);
}
void BM_ResizeOnJobSystem(benchmark::State &state) { run_resize(state, true); }
void BM_ResizeOnHalideThreadPool(benchmark::State &state) { run_resize(state, false); }
BENCHMARK(BM_ResizeOnJobSystem)->Args({3000, 2000})->Args({64, 64})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeOnHalideThreadPool)
    ->Args({3000, 2000})
    ->Args({64, 64})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
