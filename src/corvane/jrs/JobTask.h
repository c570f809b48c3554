// The typed job task: dependency and product lists and the wrapper that checks them around the user's task.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "corvane/common/assert.h"
#include "base/result.h"
#include "corvane/jrs/Job.h"
#include "corvane/jrs/JobSystem.h"
#include "corvane/jrs/ResRefPack.h"

namespace corvane::jrs {

namespace detail {

// Log lines of the wrapper, compiled once.
void log_dependency_not_ready(const ResControlBlockBase &dep);
void log_task_started(const Job &job);
void log_products_not_locked(const Job &job);
void log_dependencies_failed(const Job &job);
void log_unproduced_product(const Job &job, const ResControlBlockBase &product);
void log_unproduced_count(const Job &job, size_t count);
void log_task_threw(const Job &job, const char *what);
void check_pack_types(size_t count, const std::type_info *const *types, std::initializer_list<const std::type_info *> expected,
                      const char *what);

// Declared only: a pair of arguments that are not both TypeSpec lists fails to compile.
template <typename DepSpec, typename ProdSpec>
struct TaskWrapper;

template <typename... DepRawType, uint8_t... df, typename... ProdRawType, uint8_t... pf>
struct TaskWrapper<TypeSpec<Types<DepRawType...>, Uints<df...>>, TypeSpec<Types<ProdRawType...>, Uints<pf...>>> {
  static_assert(sizeof...(DepRawType) == sizeof...(df), "one flag byte per dependency");
  static_assert(sizeof...(ProdRawType) == sizeof...(pf), "one flag byte per product");
  static constexpr size_t k_deps = sizeof...(DepRawType);
  static constexpr size_t k_prods = sizeof...(ProdRawType);
  // The extra 0 keeps the array from having length zero when the list is empty; loops run to
  // k_deps and never read it.
  static constexpr uint8_t k_dep_flags[k_deps + 1] = {df..., 0};
  static constexpr uint8_t k_prod_flags[k_prods + 1] = {pf..., 0};
  using Locked = std::tuple<ResRef<ProdRawType, pf>...>;

  // Checks the job's lists against the task's types and stores the callable that later enters run.
  // The checks matter because dependency_argument and run cast the untyped blocks to
  // ResControlBlock<T> by position alone.
  template <typename Fn>
  static void install(Job &job, Fn task) {
    // A job that never had a list set gets an empty one, so run can dereference both packs without
    // a null test. That is accepted only if the task declares no entries either.
    if (job.dependencies == nullptr) {
      CV_ASSERT(sizeof...(DepRawType) == 0, "No dependency pack set.");
      job.dependencies = std::make_unique<RT<>::F<>::ResRefPack_Template>();
    }
    if (job.products == nullptr) {
      CV_ASSERT(sizeof...(ProdRawType) == 0, "No product pack set.");
      job.products = std::make_unique<RT<>::F<>::WeakResRefPack_Template>();
    }
    check_pack_types(job.dependencies->count, job.dependencies->types, {&typeid(DepRawType)...}, "dependency");
    check_pack_types(job.products->count, job.products->types, {&typeid(ProdRawType)...}, "product");
    Job *self = &job;  // the job owns the wrapper
    // The lambda is mutable because run takes the task by non-const reference, so a task may
    // change its own captured state.
    job.cb_run = [self, task = std::move(task)]() mutable { return run(*self, task); };
  }

  // Builds the argument for dependency I: an optional one arrives as a Result holding a pointer or
  // the error, a required one as a const reference into the control block. Nothing is copied out
  // of the value, so the argument is good only while the pack keeps the block alive.
  template <size_t I>
  static decltype(auto) dependency_argument(const ResRefPack &pack) {
    using T = std::tuple_element_t<I, std::tuple<DepRawType...>>;
    auto *control_block = static_cast<ResControlBlock<T> *>(pack.blocks[I]);
    [[maybe_unused]] constexpr auto mo = std::memory_order_acquire;
    // READY does not mean success, as a READY block may carry an error. An optional dependency
    // hands that error to the task, while a required one asserts that there is none. The acquire
    // load of the state comes before either field is read.
    if constexpr ((k_dep_flags[I] & k_optional) != 0) {
      CV_ASSERT(true &&(control_block != nullptr) &&(control_block->state.load(mo) == ResourceState::READY),
                "Resource not ready.");
      if (control_block->error.has_value()) return Result<const T *>(*control_block->error);
      return Result<const T *>(&control_block->value);
    } else {
      CV_ASSERT(true &&(control_block != nullptr) &&(control_block->state.load(mo) == ResourceState::READY) &&(!control_block->error.has_value()),
                "Resource not ready and not failed");
      return static_cast<const T &>(control_block->value);
    }
  }

  // Fails every product still alive and not READY; see fail_unless_ready.
  static void fail_products(Job &job, const Error &e, const bool *held, const Job *only_if_latest) {
    const WeakResRefPack &pack = *job.products;
    for (size_t i = 0; i < k_prods; ++i) {
      ResControlBlockBase *b = pack.blocks[i];
      if (b == nullptr) continue;
      // Products that run has locked are kept alive by its tuple; the others need a strong
      // reference for the length of this call. Example: with three products of which the second is
      // gone, run holds the first and stops at the second. Here the second is skipped because
      // try_incr_strong fails, and the third, never tried by run, is locked briefly and failed
      // too.
      const bool temporary = !held[i];
      if (temporary && !b->try_incr_strong()) continue;
      b->fail_unless_ready(e, (k_prod_flags[i] & k_optional) != 0, only_if_latest);
      // Only the reference taken above is given back; releasing a held one here would drop a count
      // that belongs to run's tuple.
      if (temporary) b->decr_strong((k_prod_flags[i] & k_destroy_on_gpu) != 0);
    }
  }

  template <typename Fn>
  static Job::Status run(Job &job, Fn &task) {
    const ResRefPack &deps = *job.dependencies;
    const WeakResRefPack &prods = *job.products;

    // 1. Lock the products, in order, up to the first one that is gone.
    Locked locked;
    // Tells fail_products which references `locked` owns. It stays false for absent products and
    // for those after the first failed lock.
    bool held[k_prods + 1] = {};
    bool all_locked = true;
    auto lock_one = [&](auto &ref, size_t i) {
      using R = std::remove_reference_t<decltype(ref)>;
      ResControlBlockBase *b = prods.blocks[i];
      if (b == nullptr) return true;  // an absent optional product
      if (!b->try_incr_strong()) return false;
      // The count raised by try_incr_strong passes to the tuple's reference, so it must not be
      // released by hand as well.
      ref = R::adopt(static_cast<ResControlBlock<typename R::value_type> *>(b));
      held[i] = true;
      return true;
    };
    // The comma fold goes left to right, and && skips lock_one once one product could not be
    // locked.
    [&]<size_t... I>(std::index_sequence<I...>) {
      ((all_locked = all_locked && lock_one(std::get<I>(locked), I)), ...);
    }(std::index_sequence_for<ProdRawType...>{});

    // 2. Required dependencies: the last failing one's error is passed on.
    std::optional<Error> dependency_error;
    // The loop does not stop at the first failure, so each bad dependency gets its log line.
    // Optional ones are left for the task to judge through their Result.
    for (size_t i = 0; i < k_deps; ++i) {
      if (k_dep_flags[i] & k_optional) continue;
      ResControlBlockBase *b = deps.blocks[i];
      const bool ready = b->state.load(std::memory_order_acquire) == ResourceState::READY;
      if (!ready || b->error.has_value()) {
        log_dependency_not_ready(*b);
        if (b->error.has_value()) dependency_error = *b->error;
      }
    }

    // 3. Nothing to produce for, or nothing to produce from.
    if (!all_locked || dependency_error) {
      // A dependency's error wins over the generic lock message, so the cause travels down the
      // chain of jobs. The status is chosen separately: if a product is gone as well, the products
      // receive the dependency's error but the job ends as CANCELLED.
      const Error e = dependency_error ? *dependency_error : Error("jrs", "not all products locked");
      fail_products(job, e, held, nullptr);
      if (all_locked) {
        log_dependencies_failed(job);
        return Job::Status::FAILED;
      }
      log_products_not_locked(job);
      return Job::Status::CANCELLED;
    }

    // 4. The task itself; an exception fails the job like a returned FAILED.
    log_task_started(job);
    Job::Status status;
    try {
      // Two index packs are deduced at once, so the task is called with all dependencies first and
      // then all products, each in list order.
      status = [&]<size_t... DI, size_t... PI>(std::index_sequence<DI...>, std::index_sequence<PI...>) {
        using R = decltype(task(dependency_argument<DI>(deps)..., std::get<PI>(locked)...));
        // A task returning void cannot report failure except by throwing, so coming back counts as
        // SUCCESS; step 5 may still turn that into FAILED.
        if constexpr (std::is_void_v<R>) {
          task(dependency_argument<DI>(deps)..., std::get<PI>(locked)...);
          return Job::Status::SUCCESS;
        } else {
          return Job::Status(task(dependency_argument<DI>(deps)..., std::get<PI>(locked)...));
        }
      }(std::index_sequence_for<DepRawType...>{}, std::index_sequence_for<ProdRawType...>{});
    } catch (const std::exception &ex) {
      log_task_threw(job, ex.what());
      fail_products(job, Error("jrs", fmt::format("task threw: {}", ex.what())), held, nullptr);
      return Job::Status::FAILED;
    } catch (...) {
      log_task_threw(job, "unknown exception");
      fail_products(job, Error("jrs", "task threw an unknown exception"), held, nullptr);
      return Job::Status::FAILED;
    }

    // 5. A required product left unproduced fails the job, and the product too,
    // so that its dependents fail instead of waiting for ever.
    const Error not_produced("jrs", "job did not produce product");
    // A task that returned another status skips this count, and its products are settled in step
    // 6. Optional products do not count as missing.
    if (status == Job::Status::SUCCESS) {
      size_t unproduced = 0;
      for (size_t i = 0; i < k_prods; ++i) {
        if (k_prod_flags[i] & k_optional) continue;
        ResControlBlockBase *b = prods.blocks[i];
        if (b != nullptr && b->is_unproduced_by(&job)) {
          log_unproduced_product(job, *b);
          ++unproduced;
        }
      }
      if (unproduced > 0) {
        log_unproduced_count(job, unproduced);
        fail_products(job, not_produced, held, &job);
        return Job::Status::FAILED;
      }
    }

    // 6. What is still pending is failed; after SUCCESS a later producer keeps its product.
    fail_products(job, not_produced, held, status == Job::Status::SUCCESS ? &job : nullptr);
    return status;
  }
};

}  // namespace detail

// Takes the job's whole typed list, in the order in which the task will receive it. The counter is
// raised by the full number before the first registration, for instance by 3 for three
// dependencies, so it never lags behind the blocks that already know this job.
template <typename... T, uint8_t... f>
void Job::set_dependencies(const ResRef<T, f> &...deps) {
  num_dependencies_not_ready.fetch_add(int32_t(sizeof...(T)), std::memory_order_acq_rel);
  auto add = [this](const auto &dep) {
    CV_ASSERT(dep.control_block, "resource defined");
    dep.control_block->register_dependent(*this, false);
  };
  (add(deps), ...);
  dependencies = std::make_unique<typename detail::RT<T...>::template F<f...>::ResRefPack_Template>(deps...);
}

// Makes the job wait for a resource that is not an argument of the task. It does not enter the
// `dependencies` pack, so run neither checks it for errors nor passes it on; the copy in
// `attachments` holds the reference, under an empty name if the block has none.
template <typename T, uint8_t f>
void Job::add_dependency(const ResRef<T, f> &dep) {
  const ResControlBlock<T> *control_block = dep.control_block;
  CV_ASSERT(true &&(control_block != nullptr), "Resource not valid");
  num_dependencies_not_ready.fetch_add(1, std::memory_order_acq_rel);
  dep.control_block->register_dependent(*this, false);
  attachments.emplace_back(control_block->name ? control_block->name : "", std::any(ResRef<T, f>(dep)));
}

// Registers this job as producer of each product and keeps only weak references, which is why run
// has to lock them and may find some gone. The job must already be owned by a shared_ptr, or
// shared_from_this throws.
template <typename... T, uint8_t... f>
void Job::set_products(const ResRef<T, f> &...prods) {
  auto add = [this](const auto &prod) {
    using R = std::remove_cvref_t<decltype(prod)>;
    if (prod.control_block == nullptr) {
      // A null product is accepted only if its flags say optional; it keeps its place in the pack
      // as a null block, so later positions do not shift.
      if constexpr ((R::flags & k_optional) == 0) CV_ASSERT(prod.control_block, "resource defined");
      return;
    }
    prod.control_block->register_producer(shared_from_this());
  };
  (add(prods), ...);
  products = std::make_unique<typename detail::RT<T...>::template F<f...>::WeakResRefPack_Template>(
      WeakResRef<T, f>(prods)...);
}

// The two spec arguments serve only to deduce types. Set non-empty lists before calling this,
// because install compares them with the specs right away.
template <typename Fn, typename DepSpec, typename ProdSpec>
void Job::set_task(Fn task, DepSpec, ProdSpec) {
  detail::TaskWrapper<DepSpec, ProdSpec>::install(*this, std::move(task));
}

}  // namespace corvane::jrs
