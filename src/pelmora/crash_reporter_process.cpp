#include "pelmora/crash_reporter_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

extern char **environ;

namespace pelmora::crash {

namespace {

// In the child, just before exec: only system calls.
[[noreturn]] void exec_limited(char *const argv[], int done_fd, bool detached) {
  if (detached) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
  }
  if (done_fd >= 0) {
    if (done_fd == k_reporter_done_fd)
      fcntl(k_reporter_done_fd, F_SETFD, 0);
    else
      dup2(done_fd, k_reporter_done_fd);  // the copy is inherited by the program
  }
  syscall(SYS_close_range, done_fd >= 0 ? k_reporter_done_fd + 1 : k_reporter_done_fd, ~0U, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  for (const int signal : {SIGALRM, SIGXCPU, SIGTERM, SIGINT}) sigaction(signal, &fallback, nullptr);
  const rlimit cpu{k_reporter_cpu_seconds, k_reporter_cpu_seconds + 1};
  setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The sanitizers reserve terabytes of address space for their shadow memory.
  const rlimit memory{k_reporter_memory, k_reporter_memory};
  setrlimit(RLIMIT_AS, &memory);
#endif
  alarm(k_reporter_seconds);  // kept across exec
  execve(argv[0], argv, environ);
  _exit(127);
}

}  // namespace

pid_t start_reporter(char *const argv[], int done_fd, bool detached) {
  const pid_t child = _Fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (!detached) exec_limited(argv, done_fd, false);
    setsid();  // out of the program's session: a Ctrl+C there does not cut the report short
    const pid_t program = _Fork();
    if (program == 0) exec_limited(argv, done_fd, true);
    _exit(program > 0 ? 0 : 1);
  }
  if (!detached) return child;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

}  // namespace pelmora::crash
