// ChildProcess: a program run by a test, with its standard output and error read through one pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelmora_test {

class ChildProcess {
 public:
  // `env` entries replace or add variables; an empty value removes one. `cwd` empty: ours.
  ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> env = {}, std::string cwd = {});
  ~ChildProcess();  // kills a child that is still running
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;

  bool started() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }
  // Reads until `needle` is in the output or the deadline passes; true when it was found.
  bool read_until(const std::string &needle, std::chrono::seconds deadline = std::chrono::seconds(60));
  // Reads to the end of the output and reaps the child: its exit code, or nothing when it
  // was ended by a signal.
  std::optional<int> wait();
  void send_signal(int signal);
  // After wait(): the signal that ended the child, if one did.
  std::optional<int> end_signal() const { return m_end_signal; }
  const std::string &output() const { return m_output; }

 private:
  // One read of whatever is there, waiting at most `timeout_ms`; false at end of output.
  bool read_some(int timeout_ms);

  pid_t m_pid = -1;
  int m_fd = -1;
  bool m_reaped = false;
  std::optional<int> m_end_signal;
  std::string m_output;
};

// Runs a program to its end: exit code (or -1 after a signal) and all it wrote.
struct RunResult {
  int exit_code;
  std::string output;
};
RunResult run_program(std::vector<std::string> argv, std::map<std::string, std::string> env = {});

}  // namespace pelmora_test
