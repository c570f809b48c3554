// pelmora::crash::ReportStream and the crash report: the plain-text account of one crash, made from its dump.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/result.h"
#include "corvane/common/system_info.h"
#include "pelmora/crash_dump.h"
#include "platform/stacktrace/stacktrace.h"

namespace pelmora::crash {

// Every report line goes to each stream in turn (the console first, then the file), so
// they receive the same lines.
class ReportStream {
 public:
  explicit ReportStream(std::vector<std::ostream *> streams) : m_streams(std::move(streams)) {}

  template <typename... Args>
  void line(fmt::format_string<Args...> format, Args &&...args) {
    text(fmt::format(format, std::forward<Args>(args)...));
  }
  void text(std::string_view text);
  void empty() { text(""); }
  void flush();

 private:
  std::vector<std::ostream *> m_streams;
};

// The machine as the report describes it, read when the report is written.
struct SystemFacts {
  std::vector<corvane::sysinfo::CpuInfo> cpus;
  corvane::sysinfo::OsInfo os;
  corvane::sysinfo::MemoryInfo memory;
  int64_t available_memory = -1;
  int64_t free_memory = -1;

  static SystemFacts query();
};

// The dump's frames resolved from their object files. Only regular ELF files are read, each
// once however many spellings of its path the dump has, and at most k_max_object_files of them.
inline constexpr size_t k_max_object_files = 32;
std::vector<platform::StackFrame> resolve_frames(const CrashDump &dump);

// The report, section by section: signal, uncaught exception, versions, addresses,
// registers, thread, raw and resolved stacks, the last log lines, processor, system, memory
// and graphics.
void write_report(const CrashDump &dump, const std::vector<platform::StackFrame> &frames, const SystemFacts &facts,
                  ReportStream &out);

// Writes the report of `dump_file` beside it (also to standard output when `console`),
// then removes the dump. The report is a new private file (0600), never written through a
// link. The report's path, or why it could not be written.
corvane::Result<std::filesystem::path> report_dump(const std::filesystem::path &dump_file, bool console);

// At start-up: starts the reporter in the background for each dump an earlier run left in
// `folder` (its reporter could not run then), at most k_max_pending_reports; each said in one
// log line. Never opens a dump itself and never waits for the reporter, so a dump that is a
// FIFO, huge or hostile cannot hold up the start. Returns how many reporters were started.
inline constexpr int k_max_pending_reports = 4;
int launch_pending_reports(const std::filesystem::path &folder, const std::string &reporter);

}  // namespace pelmora::crash
