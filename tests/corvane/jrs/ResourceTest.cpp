/*
 * Follows resources from the slot that names them, through counted references and the jobs that
 * produce or consume them, to expiry and destruction. Acquiring from a slot yields a reference and
 * tells the caller whether it must create the value; setting the value or an error settles the
 * resource. When the last strong reference goes, the value expires, and a later acquire starts a
 * new generation with its own control block. The tests check this with racing threads, weak
 * references and aliases, and with jobs whose products nobody wants any more.
 */
#include <atomic>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "JrsTestSupport.h"
#include "base/log.h"
#include "corvane/common/resource_tracker.h"
#include "corvane/jrs/JRS.h"
#include "support/log_capture.h"

namespace corvane::jrs {
namespace {

using testing::simple_job;

using NoDeps = TypeSpec<detail::Types<>, detail::Uints<>>;

// Creation goes to the first acquire that claims it, not to the first acquire: with claims false
// then true, the second caller gets CREATED. Once it is handed out, further claims on the same
// generation get LOCKED.
TEST(ResourceTest, AcquireHandsOutCreationOncePerGeneration) {
  struct Case {
    bool first_claim, second_claim;
    AcquireOp first, second;
  };
  for (Case c : {Case{true, true, AcquireOp::CREATED, AcquireOp::LOCKED},
                 Case{false, true, AcquireOp::LOCKED, AcquireOp::CREATED},
                 Case{false, false, AcquireOp::LOCKED, AcquireOp::LOCKED},
                 Case{true, false, AcquireOp::CREATED, AcquireOp::LOCKED}}) {
    SCOPED_TRACE(::testing::Message() << c.first_claim << c.second_claim);
    ResSlot<int> slot;
    slot.setup("value", "");
    auto [a, op_a] = slot.acquire(nullptr, c.first_claim);
    auto [b, op_b] = slot.acquire(nullptr, c.second_claim);
    EXPECT_EQ(op_a, c.first);
    EXPECT_EQ(op_b, c.second);
    EXPECT_EQ(a.control_block, b.control_block);
    EXPECT_EQ(a.state(), ResourceState::PENDING);
    // Only the two references count as strong. The slot's own hold on the block is not included,
    // otherwise the value could not expire while the slot exists.
    EXPECT_EQ(a.control_block->strong_refs.load(), 2);
  }
}

TEST(ResourceTest, RacingAcquiresCreateExactlyOnce) {
  constexpr int k_threads = 8;
  for (int round = 0; round < 200; ++round) {
    ResSlot<int> slot;
    slot.setup("raced", "");
    std::atomic<int> created{0};
    std::barrier start(k_threads);
    std::vector<std::thread> threads;
    std::vector<ResRef<int>> refs(k_threads);
    for (int t = 0; t < k_threads; ++t)
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        auto [ref, op] = slot.acquire(nullptr, true);
        if (op == AcquireOp::CREATED) ++created;
        // Each thread writes only its own element of a vector sized beforehand, so no lock is
        // needed. Keeping the references also stops the resource from expiring and being created a
        // second time within the round.
        refs[t] = std::move(ref);
      });
    for (auto &t : threads) t.join();
    ASSERT_EQ(created.load(), 1);
    for (auto &r : refs) ASSERT_EQ(r.control_block, refs[0].control_block);
  }
}

TEST(ResourceTest, ExpiredResourceIsRenewedAndTheOldBlockLivesOnWhileWeaklyHeld) {
  ResourceTracker tracker;
  tracker.install_hooks();
  {
    ResSlot<int> slot;
    slot.setup("lod", "photo.nef");
    auto [first, op] = slot.acquire(nullptr, true);
    first.set_value(7);
    WeakResRef<int> old(first);
    ResControlBlock<int> *old_block = first.control_block;
    // This drops the last strong reference. The weak one keeps the control block readable but not
    // the value, so the state can still be checked while lock() fails.
    first.reset();
    EXPECT_EQ(old_block->state.load(), ResourceState::EXPIRED);
    EXPECT_FALSE(old.lock());

    auto [second, op2] = slot.acquire(nullptr, true);
    EXPECT_EQ(op2, AcquireOp::CREATED);
    EXPECT_NE(second.control_block, old_block);
    EXPECT_STREQ(second.name(), "lod");
    EXPECT_EQ(second.state(), ResourceState::PENDING);
    EXPECT_EQ(tracker.alive_count(), 2u);  // the old generation waits for its weak reference
    old.reset();
    EXPECT_EQ(tracker.alive_count(), 1u);
  }
  // The inner scope has destroyed the slot and its references, so both generations, the expired
  // block and its successor, are now counted as dead.
  EXPECT_EQ(tracker.alive_count(), 0u);
  EXPECT_EQ(tracker.dead_count(typeid(int)), 2u);
}

TEST(ResourceTest, DescriptionOutlivesTheTextItWasGiven) {
  // An engine frame names its levels from its own storage, and jobs may hold
  // the levels after the frame is gone.
  std::string text = "photos/IMG_0001.dng";
  ResSlot<int> slot;
  slot.setup("lod", text.c_str());
  auto [ref, op] = slot.acquire(nullptr, true);
  // Overwriting with the same length reuses the string's storage, so a block that had kept only
  // the pointer would now read a row of x characters.
  text.assign(text.size(), 'x');
  EXPECT_STREQ(ref.control_block->description, "photos/IMG_0001.dng");
  ref.reset();
  auto [renewed, op2] = slot.acquire(nullptr, true);  // the next generation keeps it too
  EXPECT_STREQ(renewed.control_block->description, "photos/IMG_0001.dng");
}

TEST(ResourceTest, SetupWithoutAcquireIsFreedWithTheSlot) {
  ResourceTracker tracker;
  tracker.install_hooks();
  { ResSlot<int> slot; slot.setup("never used", ""); EXPECT_EQ(tracker.alive_count(), 1u); }
  EXPECT_EQ(tracker.alive_count(), 0u);
}

TEST(ResourceTest, FailedResourceReturnsItsErrorFromGet) {
  ResSlot<int> slot;
  slot.setup("failing", "desc");
  auto [ref, op] = slot.acquire(nullptr, true);
  // The capture must exist before set_failed, because the line it looks for is logged during that
  // call.
  pm_test::LogCapture lines(corvane::log::jrs());
  ref.set_failed(Error("lensfun", "database missing"));
  Result<const int *> r = ref.get();
  ASSERT_TRUE(r.is_error());
  EXPECT_EQ(r.error().message, "database missing");
  EXPECT_TRUE(lines.contains("Setting failing desc (type int32_t) as failed: Error{lensfun, database missing}"));
}

// The named reference dies with the inner scope, so the alias alone holds the value. The resource
// stays READY until the alias is reset and expires at that moment, which shows that the alias
// counts as a strong reference.
TEST(ResourceTest, AnAliasKeepsTheResourceAlive) {
  ResSlot<std::vector<unsigned char>> slot;
  slot.setup("upload", "");
  std::shared_ptr<std::vector<unsigned char>> alias;
  {
    ResRef<std::vector<unsigned char>> ref = slot.acquire(nullptr, true).first;
    ref.set_value(std::vector<unsigned char>(16, 7));
    alias = ref.alias(0);
  }
  ASSERT_EQ(slot.control_block.load()->state.load(), ResourceState::READY);
  EXPECT_EQ(alias->size(), 16u);
  alias.reset();
  EXPECT_EQ(slot.control_block.load()->state.load(), ResourceState::EXPIRED);
}

// The first set_value moves the resource from PENDING to READY and is legal; the second finds it
// READY and must abort. The threadsafe style runs the statement in a freshly started process, so
// threads of earlier tests cannot disturb it.
TEST(ResourceDeathTest, ProducingAReadyResourceIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        ResSlot<int> slot;
        slot.setup("twice", "");
        ResRef<int> ref = slot.acquire(nullptr, true).first;
        ref.set_value(1);
        ref.set_value(2);
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

// Records the thread that destroys the value. Moving hands the pointer on and leaves null behind,
// so the temporaries passed through set_value report nothing and only the final holder writes the
// id.
struct GpuObject {
  std::thread::id *destroyed_on = nullptr;
  GpuObject() = default;
  explicit GpuObject(std::thread::id *where) : destroyed_on(where) {}
  GpuObject(GpuObject &&o) noexcept : destroyed_on(std::exchange(o.destroyed_on, nullptr)) {}
  // Swapping leaves the old target's pointer in the source, which reports it when it is destroyed.
  // Assigning to a default object leaves the source with null.
  GpuObject &operator=(GpuObject &&o) noexcept {
    std::swap(destroyed_on, o.destroyed_on);
    return *this;
  }
  ~GpuObject() {
    if (destroyed_on) *destroyed_on = std::this_thread::get_id();
  }
};

TEST(ResourceTest, GpuFlaggedValuesAreDestroyedOnTheGpuThread) {
  pm_test::LogCapture lines(corvane::log::jrs());  // before the threads start logging
  JobSystem js(1);
  // The test thread plays the GPU thread, so it can run the queued destruction itself and compare
  // thread ids.
  js.m_gpu_thread_id = std::this_thread::get_id();
  std::thread::id destroyed_on;
  {
    ResSlot<GpuObject, k_destroy_on_gpu> slot;
    slot.setup("texture", "");
    auto [ref, op] = slot.acquire(&js, true);
    ref.set_value(GpuObject(&destroyed_on));
    // Released on a worker: a GPU job does the destruction.
    simple_job(js, "release", [ref = std::move(ref)]() mutable { ref.reset(); })->launch();
    while (js.list_sizes().gpu == 0) std::this_thread::yield();
    // A default id stands for no thread: the worker has dropped the last reference, yet the value
    // is still waiting in the queued GPU job.
    EXPECT_EQ(destroyed_on, std::thread::id());
    js.print_status();
    EXPECT_TRUE(lines.contains("\"destroy ") && lines.contains("GpuObject"));
    EXPECT_TRUE(lines.contains("p=\x1b[32m 10000"));
    JobSystem::GpuRunResult r = js.run_gpu_thread_jobs(1.0f);
    EXPECT_EQ(r.jobs_run, 1);
    EXPECT_FLOAT_EQ(r.cost_used, 0.01f);
    EXPECT_EQ(destroyed_on, std::this_thread::get_id());

    // Released on the GPU thread itself: at once.
    destroyed_on = {};
    // The first value has expired, so this acquire starts a new generation that can be set again.
    auto [again, op2] = slot.acquire(&js, true);
    again.set_value(GpuObject(&destroyed_on));
    again.reset();
    EXPECT_EQ(destroyed_on, std::this_thread::get_id());
    EXPECT_EQ(js.list_sizes().gpu, 0u);
  }
  js.wait_until_idle();
}

// The cancellation travels upwards. Releasing the wanted product cancels the consumer, which drops
// its hold on the upstream resource; that was the last one, so the producer is cancelled as well.
TEST(ResourceTest, DroppingTheLastProductReferenceCancelsTheWholeUnrunChain) {
  JobSystem js(2);
  std::atomic<bool> paused{true};
  ResSlot<int> upstream_slot, downstream_slot;
  upstream_slot.setup("upstream", "");
  downstream_slot.setup("downstream", "");
  std::atomic<int> ran{0};
  auto [wanted, op] = downstream_slot.acquire(&js, true);
  {
    auto [up, up_op] = upstream_slot.acquire(&js, true);
    auto producer = js.create_job("produce upstream");
    // The pause flag keeps the producer from running, and the consumer waits for its product, so
    // neither job can start before the reference is dropped.
    producer->set_pause_flag(&paused, true);
    producer->set_products(up);
    producer->set_task([&](ResRef<int> &out) { ++ran, out.set_value(1); }, NoDeps{},
                       TypeSpec<detail::Types<int>, detail::Uints<0>>{});
    producer->launch();

    auto consumer = js.create_job("produce downstream");
    consumer->set_dependencies(up);
    consumer->set_products(wanted);
    consumer->set_task([&](const int &v, ResRef<int> &out) { ++ran, out.set_value(v + 1); },
                       TypeSpec<detail::Types<int>, detail::Uints<0>>{}, TypeSpec<detail::Types<int>, detail::Uints<0>>{});
    consumer->launch();
  }
  // The scope above has ended, so the test's own upstream reference and job handles are gone; any
  // of them left alive could keep part of the chain wanted.
  const uint64_t finished = js.finished_count();
  wanted.reset();
  // Checked without waiting, so both cancellations must be complete, and counted as finished, by
  // the time reset() returns.
  EXPECT_EQ(js.finished_count(), finished + 2);
  paused = false;
  js.wait_until_idle();
  // Clearing the flag gives a job that was wrongly kept the chance to run, and it would show up
  // here.
  EXPECT_EQ(ran.load(), 0);
}

TEST(ResourceTest, RegisteringOnASettledResourceCountsAtOnce) {
  for (bool failed : {false, true}) {
    JobSystem js(1);
    ResSlot<Signal> slot;
    slot.make_signal("settled");
    auto [sig, op] = slot.acquire(&js, true);
    if (failed)
      sig.set_failed(Error("test", "x"));
    else
      sig.set_ready();
    auto job = js.create_job("after");
    job->add_dependency(sig);
    job->set_task([] { return Job::Status::SUCCESS; });
    job->cost = 0.0f;
    job->launch();
    // Nothing waits between launch and this check, so the job must be done when launch returns. A
    // failed dependency counts as settled just like a ready one.
    EXPECT_EQ(job->status.load(), Job::Status::SUCCESS);
  }
}

}  // namespace
}  // namespace corvane::jrs
