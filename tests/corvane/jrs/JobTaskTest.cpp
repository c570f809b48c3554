/*
 * Runs jobs with typed dependencies and products on a real two-worker JobSystem and checks the job
 * status, what each product ends up holding, and in some cases a log line. A table of cases
 * supplies builders that wire a job to the fixture's slots; the shared test body acquires the two
 * products, builds, launches, waits until idle and then compares outcomes. Later tests reuse one
 * table entry, follow a failure down a chain of three jobs, and check the order in which a
 * reference pack lets go of what it holds.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "corvane/jrs/JRS.h"
#include "support/log_capture.h"

namespace corvane::jrs {
namespace {

// Yields one zero flag per type, so the pack of flags has the same length as the pack of types:
// Deps<int, int> carries Uints<0, 0>, and Deps<> is an empty list for jobs without dependencies.
template <typename... T>
using Deps = TypeSpec<detail::Types<T...>, detail::Uints<uint8_t(0 * sizeof(T))...>>;

// One slot per resource name, settled or left pending by the case's set-up.
struct Fixture {
  // Declared first, so it is destroyed last: the slots below are gone before the job system is.
  JobSystem js{2};
  ResSlot<int> a, b, out1, out2;
  // A plain bool written by a worker; tests read it only after run() has returned, when the job
  // has finished.
  bool task_called = false;
  // Starts as an error, so is_error() alone does not prove that the task ran; the message has to
  // be compared too.
  Result<const int *> optional_seen = Error("unset", "");

  Fixture() {
    a.setup("a", "");
    b.setup("b", "");
    out1.setup("out1", "");
    out2.setup("out2", "");
  }
  ResRef<int> settled(ResSlot<int> &slot, int value) {
    auto [r, op] = slot.acquire(&js, true);
    r.set_value(value);
    return r;
  }
  // The category "test" and the given message are what later checks look for at the far end.
  ResRef<int> failed(ResSlot<int> &slot, const char *message) {
    auto [r, op] = slot.acquire(&js, true);
    r.set_failed(Error("test", message));
    return r;
  }
  ResRef<int> pending(ResSlot<int> &slot) { return slot.acquire(&js, true).first; }
  // Blocks until the job system is idle, so status, products and captured fields can be read
  // straight afterwards.
  void run(const std::shared_ptr<Job> &job) {
    job->launch();
    js.wait_until_idle();
  }
};

// Turns a product into one comparable string. READY means settled, not successful: a failed
// resource is READY too and shows its error through get(), so "pending" is left for products that
// nobody has settled.
std::string outcome_of(const ResRef<int> &r) {
  if (!r) return "gone";
  if (r.state() != ResourceState::READY) return "pending";
  Result<const int *> v = r.get();
  return v.has_value() ? std::to_string(*v.value()) : "error: " + v.error().message;
}

struct Case {
  const char *name;
  // Products come in by reference so that a builder can also drop the caller's own reference.
  std::function<std::shared_ptr<Job>(Fixture &, ResRef<int> &p1, ResRef<int> &p2)> build;
  Job::Status status;
  bool task_called;
  const char *p1, *p2;        // outcome of each product afterwards
  const char *log_fragment;  // a cv:jrs line that must appear, or null
};

using IntDeps2 = TypeSpec<detail::Types<int, int>, detail::Uints<0, 0>>;
using OptDep = TypeSpec<detail::Types<int>, detail::Uints<1>>;
using Prods2 = TypeSpec<detail::Types<int, int>, detail::Uints<0, 0>>;
using OptProds2 = TypeSpec<detail::Types<int, int>, detail::Uints<1, 1>>;

// Order matters: OptionalDependencyErrorIsHandedOverUnchanged picks the third entry by index.
const Case k_cases[] = {
    {"dependencies flow into the task",
     [](Fixture &f, ResRef<int> &p1, ResRef<int> &p2) {
       auto job = f.js.create_job("sum");
       job->set_dependencies(f.settled(f.a, 2), f.settled(f.b, 3));
       job->set_products(p1, p2);
       job->set_task(
           [&f](const int &x, const int &y, ResRef<int> &o1, ResRef<int> &o2) {
             f.task_called = true;
             // With 2 and 3 the sum is 5 and the product 6; two different results would reveal
             // swapped outputs.
             o1.set_value(x + y);
             o2.set_value(x * y);
           },
           IntDeps2{}, Prods2{});
       return job;
     },
     Job::Status::SUCCESS, true, "5", "6", nullptr},
    {"the later failed dependency's error reaches every product",
     [](Fixture &f, ResRef<int> &p1, ResRef<int> &p2) {
       auto job = f.js.create_job("from failures");
       // Both dependencies are required, so the task is skipped, and "second" rather than "first"
       // is the error expected in both products.
       job->set_dependencies(f.failed(f.a, "first"), f.failed(f.b, "second"));
       job->set_products(p1, p2);
       job->set_task([&f](const int &, const int &, ResRef<int> &, ResRef<int> &) { f.task_called = true; }, IntDeps2{},
                     Prods2{});
       return job;
     },
     Job::Status::FAILED, false, "error: second", "error: second", "not ready or failed. has_error: true"},
    {"an optional failed dependency reaches the task as an error",
     [](Fixture &f, ResRef<int> &p1, ResRef<int> &p2) {
       auto job = f.js.create_job("optional");
       // The optional marking changes the task's parameter from const int & to Result<const int
       // *>, and a failure no longer stops the job from running.
       job->set_dependencies(ResRef<int, k_optional>(f.failed(f.a, "optional gone")));
       job->set_products(p1, p2);
       job->set_task(
           [&f](Result<const int *> x, ResRef<int> &o1, ResRef<int> &o2) {
             f.task_called = true;
             f.optional_seen = x;
             o1.set_value(x.has_value() ? 1 : -1);
             o2.set_value(0);
           },
           OptDep{}, Prods2{});
       return job;
     },
     Job::Status::SUCCESS, true, "-1", "0", nullptr},
    {"an unwanted product cancels the job and fails the others",
     [](Fixture &f, ResRef<int> &p1, ResRef<int> &p2) {
       auto job = f.js.create_job("unwanted");
       job->set_products(p1, p2);
       job->set_task([&f](ResRef<int> &, ResRef<int> &) { f.task_called = true; }, Deps<>{}, Prods2{});
       // Must follow set_products: the job has registered p1, but with the caller's reference gone
       // it can no longer lock it. The task is then skipped and p2, still wanted, gets the error.
       p1.reset();
       return job;
     },
     Job::Status::CANCELLED, false, "gone", "error: not all products locked", nullptr},
    {"an unproduced required product fails the job and the product",
     [](Fixture &f, ResRef<int> &p1, ResRef<int> &p2) {
       auto job = f.js.create_job("lazy");
       job->set_products(p1, p2);
       // Only o1 is set. The value 1 survives although the job as a whole ends as FAILED because
       // of out2.
       job->set_task([&f](ResRef<int> &o1, ResRef<int> &) { f.task_called = true, o1.set_value(1); }, Deps<>{}, Prods2{});
       return job;
     },
     Job::Status::FAILED, true, "1", "error: job did not produce product",
     "Job 'lazy' did not produce product 'out2' of type int32_t."},
    {"unproduced optional products fail quietly after success",
     [](Fixture &f, ResRef<int> &p1, ResRef<int> &p2) {
       auto job = f.js.create_job("optional products");
       job->set_products(ResRef<int, k_optional>(p1), ResRef<int, k_optional>(p2));
       job->set_task([&f](ResRef<int, 1> &, ResRef<int, 1> &) { f.task_called = true; }, Deps<>{}, OptProds2{});
       return job;
     },
     Job::Status::SUCCESS, true, "error: job did not produce product", "error: job did not produce product", nullptr},
    {"a product with a later producer is left to it",
     [](Fixture &f, ResRef<int> &p1, ResRef<int> &p2) {
       auto job = f.js.create_job("first producer");
       job->set_products(p1, p2);
       job->set_task([&f](ResRef<int> &o1, ResRef<int> &) { f.task_called = true, o1.set_value(1); }, Deps<>{}, Prods2{});
       auto later = f.js.create_job("later producer");
       // Registering after the first job makes this one the later producer of p2, which is why p2
       // stays pending instead of failing.
       later->set_products(p2);
       later->set_task([](ResRef<int> &) {}, Deps<>{}, TypeSpec<detail::Types<int>, detail::Uints<0>>{});
       // never launched: only registered; kept alive by p2's producers list
       return job;
     },
     Job::Status::SUCCESS, true, "1", "pending", nullptr},
    {"a task that cancels itself fails every pending product",
     [](Fixture &f, ResRef<int> &p1, ResRef<int> &p2) {
       auto job = f.js.create_job("gives up");
       job->set_products(p1, p2);
       job->set_task(
           [&f](ResRef<int> &, ResRef<int> &) {
             f.task_called = true;
             // Unlike the case above, a later producer does not spare p2 here: a task that returns
             // CANCELLED fails both unset products.
             return Job::Status::CANCELLED;
           },
           Deps<>{}, Prods2{});
       auto later = f.js.create_job("later producer");
       later->set_products(p2);
       later->set_task([](ResRef<int> &) {}, Deps<>{}, TypeSpec<detail::Types<int>, detail::Uints<0>>{});
       return job;
     },
     Job::Status::CANCELLED, true, "error: job did not produce product", "error: job did not produce product", nullptr},
    {"an exception in the task fails the job and its products",
     [](Fixture &f, ResRef<int> &p1, ResRef<int> &p2) {
       auto job = f.js.create_job("throws");
       job->set_products(p1, p2);
       job->set_task(
           [&f](ResRef<int> &o1, ResRef<int> &) {
             f.task_called = true;
             // Set before the throw, so p1 keeps 1; only the still pending p2 receives the
             // exception's text.
             o1.set_value(1);
             throw std::runtime_error("disk on fire");
           },
           Deps<>{}, Prods2{});
       return job;
     },
     Job::Status::FAILED, true, "1", "error: task threw: disk on fire", "disk on fire"},
};

TEST(JobTaskTest, WrapperOutcomes) {
  for (const Case &c : k_cases) {
    SCOPED_TRACE(c.name);
    pm_test::LogCapture lines(corvane::log::jrs());  // before the threads start logging
    // A fresh fixture per case keeps slots, products and task_called from leaking into the next
    // one. Being declared after the capture, it is destroyed first, so the workers are gone before
    // the capture is.
    Fixture f;
    // Acquired before build, which registers them with the job, and held until the checks so that
    // the products stay wanted.
    ResRef<int> p1 = f.pending(f.out1), p2 = f.pending(f.out2);
    std::shared_ptr<Job> job = c.build(f, p1, p2);
    f.run(job);
    EXPECT_EQ(job->status.load(), c.status);
    EXPECT_EQ(f.task_called, c.task_called);
    EXPECT_EQ(outcome_of(p1), c.p1);
    EXPECT_EQ(outcome_of(p2), c.p2);
    // Null means that no line is checked, not that the log has to be empty.
    if (c.log_fragment) {
      EXPECT_TRUE(lines.contains(c.log_fragment)) << c.log_fragment;
    }
  }
}

TEST(JobTaskTest, OptionalDependencyErrorIsHandedOverUnchanged) {
  Fixture f;
  ResRef<int> p1 = f.pending(f.out1), p2 = f.pending(f.out2);
  f.run(k_cases[2].build(f, p1, p2));
  ASSERT_TRUE(f.optional_seen.is_error());
  // Tells the dependency's own error from the fixture's initial "unset" one, and so also shows
  // that the task ran.
  EXPECT_EQ(f.optional_seen.error().message, "optional gone");
  EXPECT_STREQ(f.optional_seen.error().category, "test");
}

// The dependent of an unproduced product must end, not wait for ever.
TEST(JobTaskTest, FailureTravelsDownAChainIncludingAnUnproducedProduct) {
  JobSystem js(2);
  ResSlot<int> first_slot, second_slot, third_slot;
  first_slot.setup("first", "");
  second_slot.setup("second", "");
  third_slot.setup("third", "");
  auto first = first_slot.acquire(&js, true).first;
  auto second = second_slot.acquire(&js, true).first;
  auto third = third_slot.acquire(&js, true).first;
  using One = TypeSpec<detail::Types<int>, detail::Uints<0>>;

  auto lazy = js.create_job("lazy");
  lazy->set_products(first);
  // Returns without setting its required product, which starts the failure that the other two jobs
  // inherit.
  lazy->set_task([](ResRef<int> &) {}, Deps<>{}, One{});
  auto middle = js.create_job("middle");
  middle->set_dependencies(first);
  middle->set_products(second);
  middle->set_task([](const int &v, ResRef<int> &o) { o.set_value(v); }, One{}, One{});
  auto last = js.create_job("last");
  last->set_dependencies(second);
  last->set_products(third);
  last->set_task([](const int &v, ResRef<int> &o) { o.set_value(v); }, One{}, One{});
  // Launched from the end of the chain, so last and middle are already waiting when lazy fails;
  // wait_until_idle would not return if either were left waiting.
  for (auto &job : {last, middle, lazy}) job->launch();
  js.wait_until_idle();

  EXPECT_EQ(lazy->status.load(), Job::Status::FAILED);
  EXPECT_EQ(middle->status.load(), Job::Status::FAILED);
  EXPECT_EQ(last->status.load(), Job::Status::FAILED);
  // The error given to first passes through second to third with its text unchanged, since neither
  // dependent's task runs to replace it.
  EXPECT_EQ(outcome_of(third), "error: job did not produce product");
}

TEST(JobTaskTest, PacksReleaseTheirReferencesLastToFirst) {
  std::vector<std::string> order;
  struct Noisy {
    std::vector<std::string> *order = nullptr;
    std::string name;
    Noisy() = default;
    Noisy(std::vector<std::string> *o, std::string n) : order(o), name(std::move(n)) {}
    // Empties the source's order pointer, so a moved-from temporary adds nothing to the list when
    // it dies.
    Noisy(Noisy &&o) noexcept : order(std::exchange(o.order, nullptr)), name(std::move(o.name)) {}
    Noisy &operator=(Noisy &&o) noexcept {
      // Swapping hands the target's former state to the source, whose destructor then reports it
      // if it had a list; a default-constructed target has null and stays silent.
      std::swap(order, o.order);
      std::swap(name, o.name);
      return *this;
    }
    ~Noisy() {
      if (order) order->push_back(name);
    }
  };
  ResSlot<Noisy> x, y, z;
  x.setup("x", "");
  y.setup("y", "");
  z.setup("z", "");
  {
    std::unique_ptr<ResRefPack> pack;
    {
      // These references live only in the inner block, so after it the pack is what keeps the
      // three values alive.
      auto rx = x.acquire(nullptr, true).first, ry = y.acquire(nullptr, true).first, rz = z.acquire(nullptr, true).first;
      rx.set_value(Noisy(&order, "x"));
      ry.set_value(Noisy(&order, "y"));
      rz.set_value(Noisy(&order, "z"));
      pack = std::make_unique<detail::RT<Noisy, Noisy, Noisy>::F<0, 0, 0>::ResRefPack_Template>(rx, ry, rz);
    }
    // Nothing has been destroyed yet, which proves that the pack holds its own references.
    EXPECT_TRUE(order.empty());
  }
  // The pack was built as x, y, z and went away with the block above, so the reverse order comes
  // from its release alone.
  EXPECT_EQ(order, (std::vector<std::string>{"z", "y", "x"}));
}

}  // namespace
}  // namespace corvane::jrs
