// crash_test_program <how> [reporter]: installs the program's crash handlers and logging, chooses
// the compute API as the program does (PM_COMPUTE_API decides), logs a few lines, then fails the
// way <how> names: segv, fpe, assert, terminate, terminate-unknown, worker, worker-overflow, sent,
// taken (a handler put over ours first).
// With PM_CRASH_TEST_PLANT set, links to that file are planted first where the dump and the
// report will go, as another user of a shared folder could.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "corvane/common/assert.h"
#include "base/log.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/application_build_info.h"
#include "pelmora/crash_dump.h"
#include "pelmora/crash_handler.h"
#include "pelmora/logging.h"

// The faults are meant: sanitizer builds must let the hardware raise them.
#define PM_REAL_FAULT __attribute__((noinline, no_sanitize("undefined", "address")))

// Opaque to the optimiser, so the faults happen as written and are not turned into traps.
volatile uintptr_t g_null_address = 0;
volatile int g_zero = 0;
volatile int g_seven = 7;
volatile int g_sink = 0;

PM_REAL_FAULT void pm_crash_test_null_write() {
  *reinterpret_cast<volatile int *>(g_null_address) = 1;
  asm volatile("");
}

PM_REAL_FAULT void pm_crash_test_divide_by_zero() {
  g_sink = g_seven / g_zero;
  asm volatile("");
}

__attribute__((noinline)) void pm_crash_test_failed_assertion() {
  CV_ASSERT(g_zero == 1, "The crash test's assertion.");
  asm volatile("");
}

__attribute__((noinline)) void pm_crash_test_throw_std() { throw std::runtime_error("escaped from the crash test"); }

__attribute__((noinline)) void pm_crash_test_throw_other() { throw 42; }

// As another process would send it: a signal with no fault address.
__attribute__((noinline)) void pm_crash_test_sent_signal() {
  kill(getpid(), SIGSEGV);
  asm volatile("");
}

__attribute__((noinline)) void pm_crash_test_worker_null_write() {
  std::thread worker([] { pm_crash_test_null_write(); });
  worker.join();
}

// Each call keeps a frame that the next one needs, so the optimiser cannot make a loop of it;
// the end it never reaches hides from the compiler that it recurses for ever.
PM_REAL_FAULT int pm_crash_test_recurse(int depth) {
  if (g_zero == 1) return 0;
  volatile char frame[512];
  frame[depth % sizeof frame] = char(depth);
  return pm_crash_test_recurse(depth + 1) + frame[(depth * 7) % sizeof frame];
}

__attribute__((noinline)) void pm_crash_test_worker_overflow() {
  corvane::jrs::JobSystem jobs(1);
  std::shared_ptr<corvane::jrs::Job> job = jobs.create_job("overflow");
  job->set_task([] {
    g_sink = pm_crash_test_recurse(0);
    return corvane::jrs::Job::Status::SUCCESS;
  });
  job->launch();
  jobs.wait_until_idle();
}

// As a library loaded late would: its own handler over ours, which keep_handlers (every frame) undoes.
__attribute__((noinline)) void pm_crash_test_taken_handler() {
  struct sigaction theirs {};
  theirs.sa_handler = [](int) { _exit(5); };
  sigaction(SIGSEGV, &theirs, nullptr);
  pelmora::crash::keep_handlers();
  pm_crash_test_null_write();
}

void plant_links(const char *victim) {
  const std::string folder = pelmora::crash::report_folder();
  const pid_t pid = getpid();
  const pid_t tid = pid_t(syscall(SYS_gettid));
  for (const std::string &name : {pelmora::crash::dump_file_name(pid, tid), pelmora::crash::report_file_name(pid, tid)})
    if (symlink(victim, (folder + "/" + name).c_str()) != 0) std::perror("cannot plant");
}

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s segv|fpe|assert|terminate|terminate-unknown|worker|worker-overflow|sent|taken"
                         " [reporter]\n", argv[0]);
    return 2;
  }
  pelmora::crash::install_handlers(
      {pelmora::build_info().version, pelmora::build_info().commit, {}, argc > 2 ? argv[2] : PM_CRASH_REPORTER});
  pelmora::setup_logging();
  pelmora::crash::run_keeping_signal_handling("The compute-API choice",
                                              [] { corvane::select_compute_api(corvane::ComputeAPI::Auto); });
  pelmora::crash::set_graphics_description({"TestVendor", "Test Renderer", "9.9 Test Driver", "dummy"});
  if (const char *victim = std::getenv("PM_CRASH_TEST_PLANT")) plant_links(victim);
  pelmora::log::pm().set_level(spdlog::level::debug);
  pelmora::log::pm().debug("a debug line before the fault");
  pelmora::log::pm().info("an info line before the fault");
  pelmora::log::pm().warn("a warning line before the fault");
  corvane::log::cv().error("an engine error line before the fault");

  const std::string how = argv[1];
  if (how == "segv") pm_crash_test_null_write();
  if (how == "fpe") pm_crash_test_divide_by_zero();
  if (how == "assert") pm_crash_test_failed_assertion();
  if (how == "terminate") pm_crash_test_throw_std();
  if (how == "terminate-unknown") pm_crash_test_throw_other();
  if (how == "worker") pm_crash_test_worker_null_write();
  if (how == "worker-overflow") pm_crash_test_worker_overflow();
  if (how == "sent") pm_crash_test_sent_signal();
  if (how == "taken") pm_crash_test_taken_handler();
  return 3;
}
