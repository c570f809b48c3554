// pelmora::plugins::commands::DebugCommands: developers' shortcuts and commands: debug bits,
// dumps of the UI tree, jobs and resources, a shader reload, a stack trace, a folder rescan,
// and, in debug builds only, a debugger trap and a crash on request. Installs the debug overlay.
#pragma once

#include <cstdint>

#include "pelmora/plugin.h"

namespace pelmora::plugins::commands {

#ifdef NDEBUG
inline constexpr bool k_debug_build = false;
#else
inline constexpr bool k_debug_build = true;
#endif

// The process-wide application debug bits, shown by the overlay.
uint32_t &app_debug_bits();

class DebugCommands : public Plugin {
 public:
  // `crash_commands`: "trap" and `segfault`, which end or stop the program.
  explicit DebugCommands(Application *app, bool crash_commands = k_debug_build);

  void e_jobs_reserved_1(void *) override;
  void e_jobs_reserved_2(void *) override;
  void e_jobs_job_finished(const std::shared_ptr<corvane::jrs::Job> &job) override;
  void e_app_setting_changed(const Setting *setting) override;

  bool render_resources = false;
  bool render_jobs = false;
  bool subscribed_to_jobs = false;

 private:
  void redraw_on_job_event();
};

// Whether a debugger (any tracer) is attached to this process.
bool debugger_attached();

}  // namespace pelmora::plugins::commands
