/*
 * Starts a program with fork and exec, gathers its standard output and error in one string, and
 * reaps it. Both reading methods go through read_some, which appends to that string and closes the
 * pipe at its end. wait() drains the pipe before it reaps, because a child blocked on a full pipe
 * could not exit.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char **environ;

namespace pelmora_test {

ChildProcess::ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> env, std::string cwd) {
  int fds[2];
  // Close-on-exec keeps both original pipe ends out of the program; the copies dup2 makes lack the
  // flag, so its output and error stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
  std::vector<char *> args;
  for (std::string &a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char **e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // An inherited variable named in `env` is dropped here, so the next loop can add its new value
    // or, for an empty one, leave it out.
    if (!env.contains(entry.substr(0, entry.find('=')))) env_text.push_back(entry);
  }
  for (const auto &[name, value] : env)
    if (!value.empty()) env_text.push_back(name + "=" + value);
  std::vector<char *> envp;
  for (std::string &e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  m_pid = fork();
  if (m_pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    // A test runner may ignore these; the child gets the defaults a shell would give it.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // _exit skips the exit handlers and stdio buffers copied from the parent. 126 means the folder
    // could not be entered, 127 that the program could not be started.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end, read would not report end of output after the child exits.
  close(fds[1]);
  m_fd = fds[0];
  if (m_pid < 0) {
    close(m_fd);
    m_fd = -1;
  }
}

ChildProcess::~ChildProcess() {
  // A reaped pid may already belong to another process, so it must not be signalled.
  if (m_pid > 0 && !m_reaped) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  if (m_fd >= 0) close(m_fd);
}

bool ChildProcess::read_some(int timeout_ms) {
  if (m_fd < 0) return false;
  pollfd p{m_fd, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  if (ready <= 0) return true;  // nothing yet
  char buffer[65536];
  const ssize_t n = read(m_fd, buffer, sizeof(buffer));
  if (n <= 0) {
    close(m_fd);
    m_fd = -1;
    return false;
  }
  m_output.append(buffer, size_t(n));
  return true;
}

bool ChildProcess::read_until(const std::string &needle, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (m_output.find(needle) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!read_some(int(left.count()))) return m_output.find(needle) != std::string::npos;
  }
  return true;
}

std::optional<int> ChildProcess::wait() {
  while (read_some(-1)) {
  }
  if (m_pid <= 0 || m_reaped) return std::nullopt;
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_reaped = true;
  if (WIFSIGNALED(status)) m_end_signal = WTERMSIG(status);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

void ChildProcess::send_signal(int signal) {
  if (m_pid > 0 && !m_reaped) kill(m_pid, signal);
}

RunResult run_program(std::vector<std::string> argv, std::map<std::string, std::string> env) {
  ChildProcess child(std::move(argv), std::move(env));
  const std::optional<int> code = child.wait();
  return {code.value_or(-1), child.output()};
}

}  // namespace pelmora_test
