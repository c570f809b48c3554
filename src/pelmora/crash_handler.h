// pelmora::crash: the handlers that turn a crash or an uncaught exception into a crash report.
//
// The signal handler does only async-signal-safe work, on an alternate stack with buffers
// prepared at installation: it writes a critical line to the log file, captures the raw
// stack, writes a dump ("crashinfo.P<pid>.T<tid>.dump") to the report folder with plain
// write calls, and starts the reporter program beside the executable, which writes the
// symbolised report ("crashinfo.P<pid>.T<tid>.log", also to standard output) and, when a
// display exists, shows the message box. If the reporter cannot run, the dump is reported
// at the next start. The process then ends by the signal it got, so its exit status names
// it; after the terminate handler it aborts.
//
// Not supported: a second fault while reporting ends the process at once, and a fault on
// another thread meanwhile waits for the first report. Threads other than the one that
// installed the handlers have no alternate stack, so a stack overflow there is not reported.
#pragma once

#include <string>

#include "corvane/common/system_info.h"

namespace pelmora::crash {

struct HandlerSetup {
  std::string version;        // the application's version text
  std::string engine_commit;  // the engine's commit, 40 hexadecimal digits
  std::string report_folder;  // empty: the preferences folder, beside "pelmora.log"
  std::string reporter;       // empty: "pelmora-crash-reporter" beside the executable
};

// The reporter program's file name.
inline constexpr const char *k_reporter_name = "pelmora-crash-reporter";

// Handles SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT (failed assertions abort) and
// becomes the terminate handler. First thing in the program entry; never undone.
void install_handlers(const HandlerSetup &setup);

// Where reports go (the folder of "pelmora.log"); empty before install_handlers.
std::string report_folder();

// The graphics adapter for the report; main thread, once the graphics layer runs.
void set_graphics_description(const corvane::sysinfo::GpuInfo &gpu);

// The terminate handler: a report with the uncaught exception, if any, then abort().
[[noreturn]] void terminate_handler();

}  // namespace pelmora::crash
