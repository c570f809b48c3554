// The scheduler: ready lists, the Blocked list, semaphores and scheduler passes.
#include "corvane/jrs/JobSystem.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <immintrin.h>

#include "corvane/common/assert.h"
#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/jrs/LockFreeAllocator.h"

namespace corvane::jrs {

namespace {
// Name the lock this thread holds and the system it belongs to. Code reached while the lock is
// held, such as a job's destructor, checks them to avoid locking the mutex twice.
thread_local JobSystem::Lock *t_held_lock = nullptr;
thread_local JobSystem *t_held_system = nullptr;

bool by_priority(const JobSystem::Entry &a, const JobSystem::Entry &b) { return a.priority < b.priority; }
// Reversed order: the front of a heap built with it is the entry of lowest priority, the first to
// be displaced in reevaluate_blocked.
bool by_priority_min(const JobSystem::Entry &a, const JobSystem::Entry &b) { return a.priority > b.priority; }
}  // namespace

void JobSystem::Lock::lock() {
  m_js.m_mutex.lock();
  m_owns = true;
  t_held_lock = this;
  t_held_system = &m_js;
}

void JobSystem::Lock::unlock() {
  // Work that was put off while the lock was held is done before letting go of it. Inside a pass
  // it is skipped, as when run_micro_jobs unlocks around a job, because the running pass handles
  // it itself.
  if (m_js.m_in_pass == 0) {
    m_js.bury_dead();
    while (m_js.m_pending_pass != 0) {
      const uint8_t bits = m_js.m_pending_pass;
      m_js.m_pending_pass = 0;
      m_js.run_pass(*this, bits);
    }
  }
  t_held_lock = nullptr;
  t_held_system = nullptr;
  m_owns = false;
  // Threads claimed asleep by the pass are woken once the lock is free, so
  // that they do not run into it and the system calls stay outside it. Copied out
  // on the stack: a thread-local list would be gone for a lock taken in a later
  // thread-local destructor, or at exit, and swapping with it freed a buffer twice;
  // moving the list out instead would cost an allocation at the next wake-up.
  std::array<Worker *, 32> few;
  std::vector<Worker *> many;
  const size_t n = m_js.m_to_wake.size();
  if (n <= few.size())
    std::copy(m_js.m_to_wake.begin(), m_js.m_to_wake.end(), few.begin());
  else
    many = m_js.m_to_wake;
  // Must happen before the mutex is released, since another thread may then add its own workers to
  // the list.
  m_js.m_to_wake.clear();
  m_js.m_mutex.unlock();
  if (n <= few.size())
    for (size_t i = 0; i < n; ++i) wake(*few[i]);
  else
    for (Worker *w : many) wake(*w);
}

// The counter behind count() is kept in step with the entries, because launches read it without
// the lock.
void JobSystem::ReadyList::push(Entry e) {
  if (e.dynamic) ++dynamic;
  entries.push_back(std::move(e));
  if (heap_valid) std::push_heap(entries.begin(), entries.end(), by_priority);
  count(1);
}

// The list must not be empty. With a valid heap this is the entry of highest priority, otherwise
// simply the last one.
JobSystem::Entry JobSystem::ReadyList::pop_top() {
  if (heap_valid) std::pop_heap(entries.begin(), entries.end(), by_priority);
  Entry e = std::move(entries.back());
  entries.pop_back();
  if (e.dynamic) --dynamic;
  count(-1);
  return e;
}

// Fills the gap with the last entry, which is cheap but breaks any heap order. A loop must look at
// index i again afterwards, as a different entry is there now.
void JobSystem::ReadyList::remove_at(size_t i) {
  if (entries[i].dynamic) --dynamic;
  if (i + 1 != entries.size()) entries[i] = std::move(entries.back());
  entries.pop_back();
  count(-1);
}

void JobSystem::ReadyList::clear() {
  count(-int64_t(entries.size()));
  entries.clear();
  dynamic = 0;
}

// Jobs have to be owned by a shared_ptr, because launching uses shared_from_this and the lists
// hold weak references.
std::shared_ptr<Job> JobSystem::create_job(std::string name) {
  return std::allocate_shared<Job>(memory::LockFreeAllocator<Job>{}, this, std::move(name));
}

Result<uint8_t> JobSystem::create_semaphore(int32_t limit, std::string_view name) {
  Lock lock(*this);
  if (m_num_semaphores >= k_max_semaphores)
    return Error("jrs", fmt::format("Cannot create semaphore '{}': all {} semaphores are in use.", name,
                                    k_max_semaphores));
  // One byte is kept for the terminator, so a name of exactly k_semaphore_name_size characters is
  // already too long.
  if (name.size() >= k_semaphore_name_size)
    return Error("jrs", fmt::format("Semaphore name '{}' is longer than {} characters.", name,
                                    k_semaphore_name_size - 1));
  const auto idx = uint8_t(m_num_semaphores);
  std::memcpy(m_semaphore_names[idx], name.data(), name.size());
  m_semaphore_names[idx][name.size()] = '\0';
  m_semaphores[idx].limit = limit;
  // A pass collects at most as many candidates as there are free slots, so this spares it
  // allocations. A negative limit counts as 0 here.
  m_semaphores[idx].candidates.reserve(size_t(std::max(limit, 0)) + 1);
  ++m_num_semaphores;
  return idx;
}

void JobSystem::set_semaphore_limit(uint8_t idx, int32_t limit) {
  Lock lock(*this);
  CV_ASSERT(idx < m_num_semaphores, "Semaphore does not exist.");
  m_semaphores[idx].limit = limit;
  m_semaphores[idx].candidates.reserve(size_t(std::max(limit, 0)) + 1);
  // A higher limit may admit blocked jobs at once. A lower one takes no slot back: with 4 taken
  // and a new limit of 2 the room is -2, and nothing is admitted until the count drops below 2.
  schedule(lock, true, true, true);
}

std::shared_ptr<SemaphoreToken> JobSystem::make_semaphore_token(uint8_t idx) {
  {
    Lock lock(*this);
    CV_ASSERT(idx < m_num_semaphores, "Semaphore does not exist.");
  }
  return std::allocate_shared<SemaphoreToken>(memory::LockFreeAllocator<SemaphoreToken>{}, this, idx);
}

int32_t JobSystem::semaphore_limit(uint8_t idx) {
  Lock lock(*this);
  return m_semaphores[idx].limit;
}

std::string JobSystem::semaphore_name(uint8_t idx) {
  Lock lock(*this);
  return m_semaphore_names[idx];
}

void JobSystem::release_semaphore_slot(uint8_t idx) {
  // fetch_sub returns the old count, so only the release that goes from 1 to 0 asks for a pass;
  // one from 3 to 2 returns here.
  if (m_semaphores[idx].count.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (t_held_system == this) {
    // This thread already holds the scheduler lock (a job died under it):
    // taking it again would deadlock, so the pass runs when the lock is let go.
    m_pending_pass |= FULL_PASS;
    return;
  }
  Lock lock(*this);
  schedule(lock, true, true, true);
}

void JobSystem::count_finished(Job &job) {
  // Setting the flag and reading its old value is one atomic step, so a job that is both finished
  // and later destroyed is counted once.
  if (!(job.flags.fetch_or(Job::COUNTED) & Job::COUNTED)) m_finished.fetch_add(1, std::memory_order_acq_rel);
}

bool JobSystem::is_gpu_thread() const { return m_gpu_thread_id.load() == std::this_thread::get_id(); }

JobSystem::Lock *JobSystem::lock_held_by_this_thread(const JobSystem &js) {
  return t_held_system == &js ? t_held_lock : nullptr;
}

// The kind decides first. A cost of exactly 0 selects the micro list for CPU jobs only, whose
// entries run inside the scheduler pass itself.
JobSystem::ReadyList &JobSystem::list_for(const Job &job) {
  if (job.kind == Job::GPU) return m_gpu;
  if (job.kind == Job::HALIDE) return m_halide;
  return job.cost == 0.0f ? m_micro : m_cpu;
}

void JobSystem::push_ready(Entry e, const Job &job) { list_for(job).push(std::move(e)); }

void JobSystem::launch(std::shared_ptr<Job> job) {
  if (t_held_system == this) return launch_locked(job, *t_held_lock);
  // Counted before the launch hold is dropped, because the job may run and finish on another
  // thread right after that.
  m_launched.fetch_add(1, std::memory_order_acq_rel);
  job->status.store(Job::Status::WAITING);
  // Drops the launch hold. With two unready dependencies the count goes from 3 to 2 and nothing
  // happens yet; whoever takes it from 1 to 0 makes the job ready, so that happens once.
  if (job->num_dependencies_not_ready.fetch_sub(1, std::memory_order_acq_rel) == 1) make_ready(std::move(job));
}

void JobSystem::launch_locked(const std::shared_ptr<Job> &job, Lock &lock, bool schedule_now) {
  m_launched.fetch_add(1, std::memory_order_acq_rel);
  job->status.store(Job::Status::WAITING);
  const uint8_t pending = m_pending_pass;
  // Pretends that a pass is running, so schedule() only notes its request. Restoring the saved
  // bits below then discards that request, and the job waits in its list for a later pass.
  if (!schedule_now) ++m_in_pass;
  if (job->num_dependencies_not_ready.fetch_sub(1, std::memory_order_acq_rel) == 1) make_ready_locked(job, lock);
  if (!schedule_now) {
    --m_in_pass;
    m_pending_pass = pending;
  }
}

void JobSystem::make_ready(std::shared_ptr<Job> job) {
  if (t_held_system == this) return make_ready_locked(job, *t_held_lock);
  // On success the job has been moved away. On failure it is untouched and takes the locked path.
  if (ready_without_pass(job)) return;
  Lock lock(*this);
  make_ready_locked(job, lock);
}

void JobSystem::make_ready_locked(const std::shared_ptr<Job> &job, Lock &lock) {
  job->status.store(Job::Status::READY);
  // The last field marks entries whose priority comes from a callback and must be asked for again
  // before dispatching.
  Entry entry{job, job->evaluate_priority(), job->cost, !(job->flags & Job::FIXED_PRIORITY) && bool(job->cb_priority)};
  if (job->is_paused()) {
    // No pass is requested here: the pause flag is looked at again whenever a pass runs.
    m_blocked.push(std::move(entry));
  } else {
    push_ready(std::move(entry), *job);
    const bool cpu = job->kind == Job::CPU;
    // The bits follow the kind: a CPU job of cost 0 asks for micro jobs and CPU dispatch, a Halide
    // job for Halide dispatch. A GPU job sets none, though the pass still re-examines the blocked
    // jobs.
    schedule(lock, cpu && job->cost == 0.0f, job->kind == Job::HALIDE, cpu);
  }
  // The passes here do not hand GPU jobs to workers, so the wake-up callback announces them unless
  // this already is the GPU thread. It runs with the scheduler lock held and must not wait for a
  // thread that needs that lock.
  if (job->kind != Job::GPU || is_gpu_thread()) return;
  if (auto wake_up = cb_wake_up.load()) {
    try {
      (*wake_up)();
    } catch (...) {
      log::jrs().error("Wake-up callback threw.");
    }
  }
}

// Tries to place an ordinary CPU job without the scheduler lock: straight to a waiting worker, or
// into the first-in-first-out queue. Returns false, leaving the job as it was, when the order or a
// limit has to be decided by a pass.
bool JobSystem::ready_without_pass(std::shared_ptr<Job> &job) {
  if (job->kind != Job::CPU || job->cost == 0.0f) return false;
  // A pass decides when jobs wait in the heap (the highest priority goes
  // first) or are blocked (they are looked at again at every pass), and for
  // semaphores.
  if (m_cpu.size.load(std::memory_order_seq_cst) != 0 || m_blocked.size.load(std::memory_order_seq_cst) != 0)
    return false;
  if (const SemaphoreToken *token = job->semaphore_token.get(); token != nullptr && !token->taken.load()) return false;
  if (job->is_paused()) return false;
  bool asleep = false;
  if (Worker *w = claim_thread(m_cpu_threads, asleep)) {
    job->status.store(Job::Status::READY);
    assign(*w, std::move(job));
    if (asleep) wake(*w);
    return true;
  }
  // The queue knows no priorities, so it takes only jobs that evaluate to 0: fixed at 0, or
  // neither fixed nor given a callback. A job fixed at 5 goes to the heap.
  const bool priority_zero = (job->flags & Job::FIXED_PRIORITY) ? job->priority == 0 : !job->cb_priority;
  if (!priority_zero) return false;
  job->status.store(Job::Status::READY);
  // Queued first and counted second; reserve_plain relies on a counted entry being in the queue
  // already. The reference is weak, so a job dropped by its owners is skipped later.
  m_plain.enqueue(std::weak_ptr<Job>(job));
  m_plain_size.fetch_add(1, std::memory_order_seq_cst);
  job.reset();
  // A worker that became free meanwhile found nothing queued yet: give it a job now.
  dispatch_plain();
  return true;
}

bool JobSystem::reserve_plain(std::weak_ptr<Job> &entry) {
  // Reserve one of the counted entries first: only threads sure to find one
  // dequeue, as a miss in the queue is expensive.
  int64_t n = m_plain_size.load(std::memory_order_relaxed);
  // A failed exchange reloads n, so the check for an empty queue is repeated with the current
  // count.
  do {
    if (n <= 0) return false;
  } while (!m_plain_size.compare_exchange_weak(n, n - 1, std::memory_order_seq_cst, std::memory_order_relaxed));
  // It was queued before it was counted; a dequeue racing others may still miss it once.
  while (!m_plain.try_dequeue(entry)) _mm_pause();
  return true;
}

std::shared_ptr<Job> JobSystem::take_plain() {
  std::weak_ptr<Job> entry;
  while (reserve_plain(entry)) {
    std::shared_ptr<Job> job = entry.lock();
    if (!job) continue;
    if (job->is_paused()) {
      // Paused since its launch: it waits in the Blocked list like any other.
      Entry blocked{job, 0, job->cost, false};
      // A pass calls this with the lock held, a free worker without it, and locking twice would
      // deadlock.
      if (t_held_system == this) {
        m_blocked.push(std::move(blocked));
      } else {
        Lock lock(*this);
        m_blocked.push(std::move(blocked));
      }
      continue;
    }
    return job;
  }
  return nullptr;
}

// Takes a queued job without a pass only while the heap and the Blocked list are empty, since
// otherwise one of their jobs might have to go first. A null result therefore does not mean that
// there is no work.
std::shared_ptr<Job> JobSystem::take_plain_if_alone() {
  if (m_plain_size.load(std::memory_order_seq_cst) <= 0 || m_cpu.size.load() != 0 || m_blocked.size.load() != 0)
    return nullptr;
  return take_plain();
}

void JobSystem::dispatch_plain() {
  while (m_plain_size.load(std::memory_order_seq_cst) > 0 && m_cpu_threads.idle.count_waiting() > 0) {
    // Jobs in the heap or the Blocked list need a decision by priority, so the rest is left to a
    // pass.
    if (m_cpu.size.load() != 0 || m_blocked.size.load() != 0) {
      Lock lock(*this);
      schedule(lock, false, false, true);
      return;
    }
    bool asleep = false;
    Worker *w = claim_thread(m_cpu_threads, asleep);
    if (w == nullptr) return;
    std::shared_ptr<Job> job = take_plain();
    // Nothing left (a worker took it): an empty assignment lists the thread as free again.
    const bool empty = job == nullptr;
    assign(*w, std::move(job));
    if (asleep) wake(*w);
    if (empty) return;
  }
}

void JobSystem::schedule(Lock &lock, bool run_micro, bool dispatch_halide, bool dispatch_cpu) {
  const uint8_t bits = uint8_t((run_micro ? RUN_MICRO : 0) | (dispatch_halide ? DISPATCH_HALIDE : 0) |
                               (dispatch_cpu ? DISPATCH_CPU : 0));
  if (m_in_pass != 0) {
    // The running pass picks this up before it ends.
    m_pending_pass |= bits;
    return;
  }
  run_pass(lock, bits);
}

void JobSystem::run_pass(Lock &lock, uint8_t bits) {
  for (;;) {
    // Comes first, so that jobs freed from the Blocked list reach the ready lists in time for this
    // round.
    reevaluate_blocked();
    ++m_in_pass;
    // bits is passed by reference: after a micro job has run it also contains both dispatch bits,
    // because the job may have made others ready.
    if (bits & RUN_MICRO) run_micro_jobs(lock, bits);
    // Checked before the priorities are refreshed, which would be wasted work with nobody to take
    // a job.
    auto has_free_thread = [](WorkerGroup &group) {
      const Worker *self = t_worker;
      return (self != nullptr && self->group == &group && self->takes_own_pass) || group.idle.count_waiting() > 0;
    };
    if ((bits & DISPATCH_CPU) && (!m_cpu.entries.empty() || m_plain_size.load() > 0) &&
        has_free_thread(m_cpu_threads)) {
      refresh_priorities(m_cpu);
      dispatch_to_workers(m_cpu, m_cpu_threads);
    }
    if ((bits & DISPATCH_HALIDE) && !m_halide.entries.empty() && has_free_thread(m_halide_threads)) {
      refresh_priorities(m_halide);
      dispatch_to_workers(m_halide, m_halide_threads);
    }
    // Still counted as inside the pass, so a destructor that frees a semaphore slot only sets
    // pending bits. They are read just below and cause another round.
    bury_dead();
    --m_in_pass;
    bits = m_pending_pass;
    m_pending_pass = 0;
    if (bits == 0) return;
  }
}

// Releases the job references collected during a pass. Dropping the last one runs a destructor
// that may come back into the scheduler, so this happens while no list is being walked. The swap
// keeps the vector being emptied separate from new arrivals, and the loop picks those up.
void JobSystem::bury_dead() {
  ++m_in_pass;
  while (!m_graveyard.empty()) {
    std::vector<std::shared_ptr<Job>> dead;
    dead.swap(m_graveyard);
    dead.clear();
  }
  --m_in_pass;
}

void JobSystem::run_micro_jobs(Lock &lock, uint8_t &bits) {
  // The size is read anew each time and entries are reached by index, because other threads may
  // append while the lock is released. Jobs added that way run in this loop too.
  for (size_t i = 0; i < m_micro.entries.size(); ++i) {
    std::shared_ptr<Job> job = m_micro.entries[i].job.lock();
    if (!job) continue;
    if (job->is_paused()) {
      m_blocked.push(m_micro.entries[i]);
      m_graveyard.push_back(std::move(job));
      continue;
    }
    // The job runs without the lock so that it may launch others. m_in_pass stays raised
    // meanwhile, so other threads record their requests instead of starting a second pass.
    lock.unlock();
    run_job(job, 1);
    // Dropped before locking again, so that a destructor run here does not hold up the scheduler.
    job.reset();
    lock.lock();
    bits |= DISPATCH_CPU | DISPATCH_HALIDE;
  }
  m_micro.clear();
}

void JobSystem::refresh_priorities(ReadyList &list) {
  // Fixed priorities cannot change and vanished jobs are skipped when met, so a
  // valid heap without callbacks needs no walk.
  if (list.heap_valid && list.dynamic == 0 && &list != &m_gpu) return;
  bool changed = false;
  size_t out = 0;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    Entry &e = list.entries[i];
    std::shared_ptr<Job> job = e.job.lock();
    if (!job) {
      if (e.dynamic) --list.dynamic;
      // Closing the gap shifts later entries, which can break the heap order even if no priority
      // changed.
      list.heap_valid = false;
      continue;
    }
    const int32_t p = job->evaluate_priority();
    changed |= p != e.priority;
    e.priority = p;
    e.cost = job->cost;
    if (out != i) list.entries[out] = std::move(e);
    ++out;
    // Letting go here could destroy the job and change the lists in the middle of the walk.
    m_graveyard.push_back(std::move(job));
  }
  // With 5 entries of which 2 have vanished, out is 3 and the counter changes by -2.
  list.count(int64_t(out) - int64_t(list.entries.size()));
  list.entries.resize(out);
  if (!changed && list.heap_valid) return;
  std::make_heap(list.entries.begin(), list.entries.end(), by_priority);
  list.heap_valid = true;
}

void JobSystem::dispatch_to_workers(ReadyList &list, WorkerGroup &group) {
  // A worker running this pass after its own job takes the first job itself.
  Worker *self = t_worker;
  // True for one job at most: it is cleared once that job is assigned to this worker.
  bool self_free = self != nullptr && self->group == &group && self->takes_own_pass && !self->assigned.load();
  // CPU jobs of priority 0 may also wait first in first out beside the heap.
  const bool with_plain = &list == &m_cpu;
  for (;;) {
    if (!self_free && group.idle.count_waiting() == 0) return;
    Entry e;
    std::shared_ptr<Job> job;
    bool plain = false;
    // Queued jobs count as priority 0. The heap goes first while its top is 0 or higher; with a
    // top of -5 the queue is emptied before it.
    if (!list.entries.empty() &&
        (!with_plain || m_plain_size.load() <= 0 || list.entries.front().priority >= 0)) {
      e = list.pop_top();
      job = e.job.lock();
      if (!job) continue;
    } else if (with_plain && m_plain_size.load() > 0) {
      if (!(job = take_plain())) continue;
      e = Entry{job, 0, job->cost, false};
      plain = true;
    } else {
      return;
    }
    if (job->is_paused()) {
      m_blocked.push(std::move(e));
      m_graveyard.push_back(std::move(job));
      continue;
    }
    SemaphoreToken *token = job->semaphore_token.get();
    const bool takes_slot = token != nullptr && !token->taken.load();
    if (takes_slot) {
      Semaphore &s = m_semaphores[token->idx];
      // The job needs a slot and none is free. It waits in the Blocked list while the loop goes on
      // to jobs that may not need this semaphore.
      if (s.count.load() >= s.limit) {
        m_blocked.push(std::move(e));
        m_graveyard.push_back(std::move(job));
        continue;
      }
    }
    Worker *w = nullptr;
    bool asleep = false;
    if (self_free) {
      w = self;
      self_free = false;
    } else if ((w = claim_thread(group, asleep)) == nullptr) {
      // A launch took the last waiting thread meanwhile: the job waits for the next one.
      if (plain) {
        // Goes back to the end of the queue, so the job loses its place among those of priority 0.
        m_plain.enqueue(std::weak_ptr<Job>(job));
        m_plain_size.fetch_add(1, std::memory_order_seq_cst);
      } else {
        list.push(std::move(e));
      }
      m_graveyard.push_back(std::move(job));
      return;
    }
    // Taken before the next job is looked at, so that the count is up to date when the limit is
    // checked again.
    if (takes_slot) token->take();
    assign(*w, std::move(job));
    // Woken in Lock::unlock, after the mutex is free.
    if (asleep) m_to_wake.push_back(w);
  }
}

// Moves blocked jobs that may run back to the ready lists. Jobs without a semaphore, or with their
// slot already taken, go directly. For the others each semaphore gathers as many candidates as it
// has free slots, keeping those of highest priority.
void JobSystem::reevaluate_blocked() {
  auto &entries = m_blocked.entries;
  auto remove_at = [&](size_t i) { m_blocked.remove_at(i); };
  for (size_t i = 0; i < entries.size();) {
    Entry &e = entries[i];
    std::shared_ptr<Job> job = e.job.lock();
    if (!job) {
      remove_at(i);
      continue;
    }
    if (job->is_paused()) {
      m_graveyard.push_back(std::move(job));
      ++i;
      continue;
    }
    e.priority = job->evaluate_priority();
    SemaphoreToken *token = job->semaphore_token.get();
    if (token == nullptr || token->taken.load()) {
      // Moved out first, because remove_at overwrites this position with the last entry.
      Entry moved = std::move(e);
      remove_at(i);
      push_ready(std::move(moved), *job);
      m_graveyard.push_back(std::move(job));
      continue;
    }
    Semaphore &s = m_semaphores[token->idx];
    m_graveyard.push_back(std::move(job));
    const int32_t room = s.limit - s.count.load();
    if (room <= 0) {
      ++i;
      continue;
    }
    if (int32_t(s.candidates.size()) < room) {
      s.candidates.push_back(std::move(e));
      std::push_heap(s.candidates.begin(), s.candidates.end(), by_priority_min);
      remove_at(i);
      continue;
    }
    // The front is the weakest candidate. With room for 2 and blocked priorities 5, 9, 1, removal
    // by swapping visits them as 5, 1, 9: 5 and 1 become candidates, then 9 displaces 1, which
    // stays blocked. On a tie the earlier candidate stays.
    if (e.priority > s.candidates.front().priority) {
      std::pop_heap(s.candidates.begin(), s.candidates.end(), by_priority_min);
      std::swap(s.candidates.back(), e);  // the displaced candidate stays at this index
      std::push_heap(s.candidates.begin(), s.candidates.end(), by_priority_min);
    }
    ++i;
  }
  for (int32_t k = 0; k < m_num_semaphores; ++k) {
    Semaphore &s = m_semaphores[k];
    // This takes no slots yet; dispatch_to_workers checks the limit again and takes the slot when
    // it assigns the job.
    for (Entry &c : s.candidates) {
      if (std::shared_ptr<Job> job = c.job.lock()) {
        push_ready(std::move(c), *job);
        m_graveyard.push_back(std::move(job));
      }
    }
    s.candidates.clear();
  }
}

// Runs one job on the calling thread, without the scheduler lock. Mode 0 leaves the finishing to
// the caller, mode 1 also reports and counts the job, and mode 2 then runs a full pass.
Job::Status JobSystem::run_job(const std::shared_ptr<Job> &job, int mode) {
  if (SemaphoreToken *token = job->semaphore_token.get()) token->take();
  job->run_task();
  // Given back before the pass of mode 2, so that a slot freed by it can be used there.
  job->semaphore_token.reset();
  const Job::Status status = job->status.load();
  if (status == Job::Status::FAILED || status == Job::Status::CANCELLED)
    log::jrs().error("Job \x1b[2m\"{}\"\x1b[0m (\x1b[2m\"{}\"\x1b[0m) : \x1b[31m{}\x1b[0m",
                     corvane::outside(job->name), corvane::outside(job->description), status_name(status));
  if (mode >= 1) finish(job, status);
  if (mode == 2) {
    Lock lock(*this);
    schedule(lock, true, true, true);
  }
  return status;
}

void JobSystem::finish(const std::shared_ptr<Job> &job, Job::Status status) {
  notify_finished(job, status);
  // After the callback: a caller that waited until idle sees what it recorded.
  count_finished(*job);
}

// Exceptions stop here, so finish() goes on to count the job and a wait for idle can still end.
void JobSystem::notify_finished(const std::shared_ptr<Job> &job, Job::Status status) {
  const auto finished = cb_job_finished.load();
  if (!finished) return;
  try {
    (*finished)(job, status);
  } catch (const std::exception &e) {
    log::jrs().error("Job-finished callback threw for '{}': {}", corvane::outside(job->name),
                     corvane::outside(e.what()));
  } catch (...) {
    log::jrs().error("Job-finished callback threw for '{}'.", corvane::outside(job->name));
  }
}

// Runs the release step at once on the GPU thread and otherwise wraps it in a GPU job. That job's
// task owns the job itself; the cycle ends when run_task releases the task.
void JobSystem::destroy_on_gpu_thread(std::function<void()> release_step, std::string_view type_name) {
  if (is_gpu_thread()) {
    release_step();
    return;
  }
  std::shared_ptr<Job> job = create_job("destroy " + std::string(type_name));
  {
    const auto &dependencies = job->dependencies;
    const auto &products = job->products;
    CV_ASSERT(dependencies == nullptr && products == nullptr, "Not a simple task.");
  }
  // Nobody else owns a destroy job: its task holds it until it has run.
  job->set_task([step = std::move(release_step), self = job]() {
    step();
    return Job::Status::SUCCESS;
  });
  job->kind = Job::GPU;
  job->cost = 0.01f;
  // High enough to come before GPU jobs of lower priority, so that resources are freed early.
  job->set_fixed_priority(10000);
  if (t_held_system == this) return launch_locked(job, *t_held_lock);
  Lock lock(*this);
  launch_locked(job, lock);
}

// The sizes may include entries whose jobs are already gone, since those are dropped only when a
// pass meets them.
JobSystem::ListSizes JobSystem::list_sizes() {
  Lock lock(*this);
  return {m_cpu.entries.size() + size_t(std::max<int64_t>(m_plain_size.load(), 0)), m_micro.entries.size(),
          m_gpu.entries.size(), m_halide.entries.size(), m_blocked.entries.size()};
}

// Needs the scheduler lock. The moved jobs are ordered by the heap from then on, so their
// first-in-first-out order is lost.
void JobSystem::move_plain_to_heap() {
  std::weak_ptr<Job> entry;
  while (reserve_plain(entry)) {
    if (std::shared_ptr<Job> job = entry.lock()) {
      m_cpu.push({job, 0, job->cost, false});
      m_graveyard.push_back(std::move(job));
    }
  }
}

void JobSystem::print_status() {
  Lock lock(*this);
  move_plain_to_heap();  // so that the dump lists them
  auto &log = log::jrs();
  log.info("JobSystem (ready=[C=\x1b[32m{}\x1b[0m,G=\x1b[32m{}\x1b[0m,µ=\x1b[32m{}\x1b[0m,H=\x1b[32m{}\x1b[0m])",
           m_cpu.entries.size(), m_gpu.entries.size(), m_micro.entries.size(), m_halide.entries.size());
  const uint32_t workers = m_cpu_threads.idle.threads();
  int32_t busy = 0;
  for (uint32_t i = 0; i < workers; ++i) busy += m_cpu_threads.threads[i]->busy.load() ? 1 : 0;
  log.info("  Workers: \x1b[32m{}\x1b[0m, Busy: \x1b[32m{}\x1b[0m, Free: \x1b[32m{}\x1b[0m", workers, busy,
           free_workers());
  if (m_halide_threads.idle.threads() > 0)
    log.info("  Halide device worker: free=\x1b[32m{}\x1b[0m", halide_worker_free() ? 1 : 0);
  for (int32_t k = 0; k < m_num_semaphores; ++k)
    log.info("  Semaphore \x1b[32m{}\x1b[0m: count=\x1b[32m{}\x1b[0m, limit=\x1b[32m{}\x1b[0m  \x1b[2m\"{}\"\x1b[0m", k,
             m_semaphores[k].count.load(), m_semaphores[k].limit, m_semaphore_names[k]);
  // Entries appear in storage order, which for a heap is not sorted by priority. Printing also
  // evaluates the priority callbacks, with the lock held.
  for (ReadyList *list : {&m_cpu, &m_micro, &m_gpu, &m_halide, &m_blocked}) {
    log.info("Ready {} jobs (\x1b[32m{}\x1b[0m) heap={}", list->name, list->entries.size(),
             list == &m_blocked ? false : list->heap_valid);
    for (size_t i = 0; i < list->entries.size(); ++i) {
      std::shared_ptr<Job> job = list->entries[i].job.lock();
      if (!job) {
        log.info("  {:4} (expired)", i);
        continue;
      }
      const char *kind = job->kind == Job::GPU ? "GPU" : job->kind == Job::HALIDE ? "Halide" : job->cost == 0.0f ? "Micro" : "CPU";
      const SemaphoreToken *token = job->semaphore_token.get();
      log.info("  {:4} {:16} t=\x1b[32m{:6}\x1b[0mp=\x1b[32m{:6}\x1b[0m  \x1b[2m\"{}\"\x1b[0m info=\x1b[2m\"{}\"\x1b[0m "
               "semaphores=(token:\x1b[33m{}\x1b[0m, index=\x1b[32m{}\x1b[0m, taken=\x1b[32m{}\x1b[0m) may_launch() = "
               "\x1b[32m{}\x1b[0m",
               i, static_cast<const void *>(job.get()), kind, job->evaluate_priority(), corvane::outside(job->name),
               corvane::outside(job->description),
               static_cast<const void *>(token), token ? int(token->idx) : -1, token ? token->taken.load() : false,
               job->may_launch());
      m_graveyard.push_back(std::move(job));
    }
  }
}

}  // namespace corvane::jrs
