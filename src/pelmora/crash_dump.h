// pelmora::crash::CrashDump: what the crash handler records at the fault, read back to write the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "corvane/common/system_info.h"

namespace pelmora::crash {

// The dump is text, one item per line ("pid 1234"), written by the signal handler with
// plain write calls; the report is made from it by another process or at the next start.
// In texts a backslash is written twice and a line break as a backslash and "n". A dump
// ends with "end"; one without it was cut short and is reported as far as it goes.
inline constexpr const char *k_dump_magic = "pelmora crash dump 1";

// A dump the handler writes is a few kilobytes; anything larger is not read. The reader also
// keeps at most so many of each repeated item.
inline constexpr std::size_t k_max_dump_bytes = std::size_t(1) << 20;
inline constexpr std::size_t k_max_dump_items = 256;

struct DumpFrame {
  uint64_t address = 0;         // as captured
  bool exact = false;           // the faulting instruction, not a return address
  uint64_t object_address = 0;  // the looked-up address within the object file
  std::string object_path;      // empty when no loaded object held it
};

struct CrashDump {
  int64_t pid = 0;
  int64_t tid = 0;
  int32_t signal = 0;  // 0: the terminate handler
  int32_t code = 0;    // si_code of the signal
  uint64_t fault_address = 0;
  uint64_t instruction_address = 0;
  std::string thread_name;
  std::string version;
  std::string commit;
  enum class Exception { NONE, STD, UNKNOWN } exception = Exception::NONE;
  std::string exception_text;
  std::vector<std::pair<std::string, uint64_t>> registers;
  std::vector<DumpFrame> frames;
  std::vector<corvane::sysinfo::GpuInfo> gpus;
  std::vector<std::string> log_lines;  // the last lines logged before the crash, oldest first
  bool complete = false;
};

// Reads only a regular file of this user of at most k_max_dump_bytes, and never waits: a FIFO
// or a device in the dump's place is refused at once.
corvane::Result<CrashDump> read_crash_dump(const std::filesystem::path &file);

// Whether `name` has the form of a dump's file name.
bool is_dump_file_name(std::string_view name);

// "crashinfo.P<pid>.T<tid>.log" and ".dump".
std::string report_file_name(int64_t pid, int64_t tid);
std::string dump_file_name(int64_t pid, int64_t tid);

// The signal's name and the name of its code ("SIGSEGV", "SEGV_MAPERR"); "" when unknown.
// Async-signal-safe: static texts only.
const char *signal_name(int signal);
const char *signal_code_name(int signal, int code);

}  // namespace pelmora::crash
