// CrashRun: one run of the crash test program in a home folder of its own, and the checks of the report it leaves.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pelmora_test {

std::string read_file(const std::filesystem::path &p);

// The files of `folder` whose names begin with `prefix` and end with `ext`.
std::vector<std::filesystem::path> files_with_prefix(const std::filesystem::path &folder, const std::string &prefix,
                                                     const std::string &ext);

class CrashRun {
 public:
  // `env` adds to or replaces the run's environment (HOME is a new folder, XDG_DATA_HOME unset).
  explicit CrashRun(const std::string &how, const std::string &reporter = {},
                    std::map<std::string, std::string> env = {});
  ~CrashRun();

  std::filesystem::path home, folder;  // folder: the preferences folder under home
  std::optional<int> exit_code, end_signal;
  std::string output;
  pid_t pid = 0;
};

struct CrashCase {
  const char *name;
  int signal;
  const char *function;     // must be named in the resolved stack
  const char *signal_line;  // the report's first line; null: no signal line
  std::vector<std::string> in_report;
  std::vector<std::string> in_log;
  bool on_worker = false;
};

inline void PrintTo(const CrashCase &c, std::ostream *os) { *os << c.name; }

// The cases of the crash test program, by its names.
const CrashCase &crash_case(const std::string &name);
std::vector<CrashCase> crash_cases();

// Runs the case and checks the report, the log and how the process ended.
void expect_report(const CrashCase &c, std::map<std::string, std::string> env = {});

}  // namespace pelmora_test
