// Job latency and throughput of the scheduler, and its parallel loops against
// Halide's own thread pool on the same generated pipeline.
#include <atomic>
#include <memory>
#include <vector>

#include <HalideRuntime.h>
#include <benchmark/benchmark.h>

#include "corvane/common/halide_buffer.h"
#include "corvane/jrs/JRS.h"
#include "pipelines/generated_variants.h"

namespace {

using corvane::jrs::Job;
using corvane::jrs::JobSystem;

constexpr int k_workers = 8;

JobSystem &job_system() {
  static JobSystem js(k_workers);
  return js;
}

std::shared_ptr<Job> empty_job(JobSystem &js, float cost) {
  auto job = js.create_job("empty");
  job->cost = cost;
  job->set_task([] { return Job::Status::SUCCESS; });
  return job;
}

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

// Many empty CPU jobs launched at once, until all have run.
void BM_EmptyCpuJobThroughput(benchmark::State &state) {
  JobSystem &js = job_system();
  const int n = int(state.range(0));
  std::vector<std::shared_ptr<Job>> jobs(n);
  for (auto _ : state) {
    for (auto &j : jobs) j = empty_job(js, 1.0f);
    for (auto &j : jobs) j->launch();
    for (auto &j : jobs)
      while (j->status.load(std::memory_order_acquire) != Job::Status::SUCCESS) {
      }
    jobs.assign(n, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EmptyCpuJobThroughput)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_SmallJobsWithDependencies)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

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

// The same generated resize pipeline on either thread pool, 8 threads each.
void run_resize(benchmark::State &state, bool job_system_pool) {
  job_system();
  halide_set_num_threads(k_workers);
  const halide_do_par_for_t previous =
      halide_set_custom_do_par_for(job_system_pool ? &JobSystem::halide_do_par_for : &halide_default_do_par_for);
  corvane::HalideBuffer<uint16_t, 3> input(3000, 2000, 3), output(1500, 1000, 3);
  input.allocate_host();
  input.fill(1234);
  output.allocate_host();
  for (auto _ : state) {
    if (corvane_bilinear_resizer_u16__avx2(&input, &output) != 0) state.SkipWithError("pipeline failed");
  }
  halide_set_custom_do_par_for(previous);
}
void BM_ResizeOnJobSystem(benchmark::State &state) { run_resize(state, true); }
void BM_ResizeOnHalideThreadPool(benchmark::State &state) { run_resize(state, false); }
BENCHMARK(BM_ResizeOnJobSystem)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeOnHalideThreadPool)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
