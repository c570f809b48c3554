// crash_test_program <how> [reporter]: installs the program's crash handlers and logging, logs a
// few lines, then fails the way <how> names: segv, fpe, assert, terminate, terminate-unknown, worker, sent.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "corvane/common/assert.h"
#include "base/log.h"
#include "pelmora/application_build_info.h"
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

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s segv|fpe|assert|terminate|terminate-unknown|worker|sent [reporter]\n", argv[0]);
    return 2;
  }
  pelmora::crash::install_handlers(
      {pelmora::build_info().version, pelmora::build_info().commit, {}, argc > 2 ? argv[2] : PM_CRASH_REPORTER});
  pelmora::setup_logging();
  pelmora::crash::set_graphics_description({"TestVendor", "Test Renderer", "9.9 Test Driver", "dummy"});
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
  if (how == "sent") pm_crash_test_sent_signal();
  return 3;
}
