// pelmora::crash: the handlers that turn a crash or an uncaught exception into a crash report.
//
// The signal handler does only async-signal-safe work, on the thread's alternate stack with
// buffers prepared at installation: it writes a critical line to the log file, captures the
// raw stack, writes a dump ("crashinfo.P<pid>.T<tid>.dump", with the last log lines of every
// level) to the report folder with plain write calls, and starts the reporter program beside
// the executable under limits of time and memory. The reporter writes the symbolised report
// ("crashinfo.P<pid>.T<tid>.log", also to standard output) and, when a display exists, shows
// the message box. If the reporter cannot run, the dump is reported at the next start. The
// process then ends by the signal it got, so its exit status names it; after the terminate
// handler it aborts.
//
// The report folder is the preferences folder. Without one it is a private folder (mode
// 0700) in $XDG_RUNTIME_DIR, else one made with an unguessable name in the temporary folder
// when a crash happens. Files there are made anew (never through a link) and private.
//
// Libraries install handlers of their own over ours (the OpenCL driver and its compiler do
// when the compute API is chosen). Ours are put back after such steps and checked every
// frame. A replaced handler is not chained to: those seen resume the faulting code or return
// from a sent signal, so the crash would go unreported.
//
// Not supported: a second fault while reporting ends the process at once, and a fault on
// another thread meanwhile waits for the first report. A thread the project did not start
// (a library's) has no alternate stack, so a stack overflow there is not reported.
#pragma once

#include <functional>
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

// Where reports go; empty before install_handlers and when the folder is made only at a crash.
std::string report_folder();
// The reporter program the handlers start.
std::string reporter_path();

// Puts our handlers back where something replaced them, and logs who had (a warning). A few
// system calls; nothing before install_handlers.
void keep_handlers();

// Runs `body`, then undoes what it did to the handling of every signal: ours come back, every
// other signal gets its earlier handling. For steps whose libraries install handlers as a side
// effect; what changed is logged with `step` naming it.
void run_keeping_signal_handling(const char *step, const std::function<void()> &body);

// The graphics adapter for the report; main thread, once the graphics layer runs.
void set_graphics_description(const corvane::sysinfo::GpuInfo &gpu);

// The terminate handler: a report with the uncaught exception, if any, then abort().
[[noreturn]] void terminate_handler();

}  // namespace pelmora::crash
