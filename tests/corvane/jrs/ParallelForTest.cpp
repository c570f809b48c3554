/*
 * Runs parallel loops through the job system's Halide entry point and checks how many helper
 * copies are queued, which iterations run and when the call returns. The loop state lives on the
 * test's stack and reaches the iteration functions as the closure pointer, so it must outlive
 * every copy that can still touch it. Iterations update that state through atomics, and the test
 * compares the totals after the call. Gates and rendezvous force the worker states, busy or
 * asleep, that timing alone would not guarantee.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include "JrsTestSupport.h"
#include "corvane/jrs/JobSystem.h"

namespace corvane::jrs {
namespace {

using testing::Gate;
using testing::simple_job;

struct Loop {
  std::atomic<int64_t> sum{0};
  std::atomic<int> calls{0};
  std::atomic<int> active{0};
  std::atomic<int> active_at_return{-1};
  // Loops here start at index 0 or above, so -1 means that no iteration fails.
  int fail_at = -1;
  // Keeps the last thread that stored its id, so it names the loop's thread only when a single
  // iteration ran.
  std::atomic<std::thread::id> only_thread{};
};

int iteration(void *user_context, int index, uint8_t *closure) {
  auto *loop = reinterpret_cast<Loop *>(closure);
  ++loop->active;
  ++loop->calls;
  loop->sum += index;
  loop->only_thread = std::this_thread::get_id();
  // The signal fences emit no hardware barrier but keep the compiler from dropping the loop, so an
  // iteration stays active long enough to overlap with others.
  for (int i = 0; i < 200; ++i) std::atomic_signal_fence(std::memory_order_seq_cst);
  --loop->active;
  return index == loop->fail_at ? -1 : 0;
}

int run_loop(Loop &loop, int min, int size) {
  const int r = JobSystem::halide_do_par_for(nullptr, iteration, min, size, reinterpret_cast<uint8_t *>(&loop));
  // Read right after the call returns: a value above zero means an iteration was still running
  // while the caller was free to destroy the loop.
  loop.active_at_return = loop.active.load();
  return r;
}

TEST(ParallelForTest, CopiesFollowWorkersCallerAndIterations) {
  struct Case {
    int workers;
    bool from_worker;
    int iterations;
    uint64_t copies;
  };
  // The expected count is the smallest of the workers available to help, the iterations and 64. A
  // calling worker does not count as its own helper, so 8 workers give 7 copies from a worker and
  // 8 from outside, and a lone worker that calls gets 0.
  for (Case c : {Case{8, false, 1000, 8}, Case{8, true, 1000, 7}, Case{8, false, 3, 3}, Case{100, false, 1000, 64},
                 Case{1, true, 1000, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.workers << " workers, from worker " << c.from_worker << ", "
                                      << c.iterations << " iterations");
    JobSystem js(c.workers);
    Loop loop;
    // No iteration returns -100, so a loop that never ran cannot pass for a success.
    int result = -100;
    if (c.from_worker) {
      simple_job(js, "loop", [&] { result = run_loop(loop, 0, c.iterations); })->launch();
      js.wait_until_idle();
    } else {
      result = run_loop(loop, 0, c.iterations);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(js.par_for_copies_queued(), c.copies);
    EXPECT_EQ(loop.calls.load(), c.iterations);
    EXPECT_EQ(loop.sum.load(), int64_t(c.iterations) * (c.iterations - 1) / 2);
  }
}

// halide_set_num_threads counts the calling thread; 0 is the default (every worker).
TEST(ParallelForTest, CopiesFollowTheRuntimesThreadCount) {
  JobSystem js(8);
  struct Case {
    int threads;
    uint64_t copies;
  };
  // With the caller counted, 4 threads leave 3 copies and 1 leaves none. 20 would leave 19, but
  // only 8 workers exist.
  for (Case c : {Case{4, 3}, Case{1, 0}, Case{20, 8}, Case{0, 8}}) {
    SCOPED_TRACE(c.threads);
    halide_set_num_threads(c.threads);
    // The counter keeps growing over the life of the job system, so each case compares the
    // difference.
    const uint64_t before = js.par_for_copies_queued();
    Loop loop;
    EXPECT_EQ(run_loop(loop, 0, 1000), 0);
    EXPECT_EQ(js.par_for_copies_queued() - before, c.copies);
    EXPECT_EQ(loop.calls.load(), 1000);
  }
  // The thread count is global to the Halide runtime, so a leftover value would change the copy
  // counts of later tests.
  halide_set_num_threads(0);
}

// Iterations that each wait until `threads` of them run at once: a loop only
// finishes when sleeping workers were woken to help.
struct Rendezvous {
  int threads = 2;
  std::atomic<int> inside{0};
  std::atomic<int> failures{0};
  std::atomic<int> finished{0};
  std::thread::id caller;
  std::chrono::milliseconds late_sleep{0};  // for an iteration run off the caller
};

int rendezvous_iteration(void *, int, uint8_t *closure) {
  auto *r = reinterpret_cast<Rendezvous *>(closure);
  ++r->inside;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // An iteration blocks its thread here, so the loop needs as many threads as the rendezvous asks
  // for. The 20 second limit turns a missed wake-up into a counted failure instead of a hang.
  while (r->inside.load() < r->threads)
    if (std::chrono::steady_clock::now() > give_up) return ++r->failures, -1;
  if (std::this_thread::get_id() != r->caller) std::this_thread::sleep_for(r->late_sleep);
  ++r->finished;
  return 0;
}

TEST(ParallelForTest, ALoopWakesSleepingWorkersAndOutwaitsLongCopies) {
  JobSystem js(3);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // every worker is asleep
    Rendezvous r;
    r.threads = 3;
    r.caller = std::this_thread::get_id();
    // A copy still sleeps long after the caller ran out of iterations: the
    // caller must wait, not return while the copy uses its frame.
    r.late_sleep = std::chrono::milliseconds(round % 4 == 0 ? 30 : 0);
    EXPECT_EQ(JobSystem::halide_do_par_for(nullptr, rendezvous_iteration, 0, 3, reinterpret_cast<uint8_t *>(&r)), 0);
    EXPECT_EQ(r.finished.load(), 3);
    EXPECT_EQ(r.failures.load(), 0);
  }
}

TEST(ParallelForTest, OneIterationIsADirectCallOnTheCaller) {
  JobSystem js(4);
  Loop loop;
  // The range starts at 41 and has size 1, so a sum of 41 shows that the index starts at min and
  // not at 0.
  EXPECT_EQ(run_loop(loop, 41, 1), 0);
  EXPECT_EQ(loop.sum.load(), 41);
  EXPECT_EQ(loop.only_thread, std::this_thread::get_id());
  EXPECT_EQ(js.par_for_copies_queued(), 0u);
}

TEST(ParallelForTest, AFailingIterationIsReturnedAfterEveryCopyFinished) {
  JobSystem js(8);
  for (int round = 0; round < 50; ++round) {
    Loop loop;
    loop.fail_at = 5;
    EXPECT_EQ(run_loop(loop, 0, 2000), -1);
    EXPECT_EQ(loop.active_at_return.load(), 0);
    EXPECT_GT(loop.calls.load(), 5);
  }
}

struct Nested {
  std::atomic<int64_t> sum{0};
};

int inner_iteration(void *, int index, uint8_t *closure) {
  reinterpret_cast<Nested *>(closure)->sum += index;
  return 0;
}

int outer_iteration(void *, int index, uint8_t *closure) {
  // Outer index i covers the ten values from 10 * i, so 100 outer iterations visit 0 to 999 once
  // each and sum to 499500.
  return JobSystem::halide_do_par_for(nullptr, inner_iteration, index * 10, 10, closure);
}

TEST(ParallelForTest, NestedLoopsFinishWhileEveryWorkerIsBusy) {
  JobSystem js(2);
  Gate gate;
  for (int i = 0; i < 2; ++i) simple_job(js, "busy", [&] { gate.pass(); })->launch();
  // Both workers are now held in the gate, so the caller must finish the outer and inner loops
  // alone. A loop that waited for its queued copies to start would hang, because the gate opens
  // only afterwards.
  gate.wait_for(2);
  Nested nested;
  EXPECT_EQ(JobSystem::halide_do_par_for(nullptr, outer_iteration, 0, 100, reinterpret_cast<uint8_t *>(&nested)), 0);
  EXPECT_EQ(nested.sum.load(), int64_t(1000) * 999 / 2);
  gate.open();
  js.wait_until_idle();
}

}  // namespace
}  // namespace corvane::jrs
