#include "pelmora/crash_handler.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "pelmora/crash_dump.h"
#include "pelmora/preferences_folder.h"
#include "platform/stacktrace/stacktrace.h"

extern char **environ;

namespace pelmora::crash {

namespace {

constexpr int k_handled_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t k_max_frames = 128;
constexpr size_t k_alternate_stack_size = 256 * 1024;
constexpr int k_reporter_timeout_ms = 60000;
constexpr int k_reporter_done_fd = 3;

// Everything the handler reads, made when the handlers are installed.
struct Prepared {
  char report_folder[PATH_MAX] = "";
  char reporter[PATH_MAX] = "";
  char version[256] = "";
  char commit[128] = "";
  char gpu_vendor[256] = "";
  char gpu_name[256] = "";
  char gpu_driver[256] = "";
  char video_driver[64] = "";
  std::atomic<bool> has_gpu{false};
  int log_fd = -1;
  long utc_offset = 0;  // seconds east of UTC, for the local time of the log line
};
Prepared g;

std::atomic<pid_t> g_reporting_thread{0};
platform::RawFrame g_frames[k_max_frames];
char g_dump_path[PATH_MAX];
char g_exception[4096];
int g_dump_error = 0;
CrashDump::Exception g_exception_kind = CrashDump::Exception::NONE;

void copy_text(char *out, size_t capacity, const std::string &text) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Output through write(2) from a fixed buffer: no allocation, no lock, no stdio.
class Out {
 public:
  explicit Out(int fd) : m_fd(fd) {}
  ~Out() { flush(); }
  Out(const Out &) = delete;
  Out &operator=(const Out &) = delete;

  Out &put(char c) {
    if (m_used == sizeof m_buffer) flush();
    m_buffer[m_used++] = c;
    return *this;
  }
  Out &str(const char *s) {
    while (*s != '\0') put(*s++);
    return *this;
  }
  // A text of the dump: backslashes doubled, line breaks as "\n", other controls as blanks.
  Out &text(const char *s) {
    for (; *s != '\0'; ++s) {
      if (*s == '\\')
        str("\\\\");
      else if (*s == '\n')
        str("\\n");
      else
        put(static_cast<unsigned char>(*s) < 0x20 ? ' ' : *s);
    }
    return *this;
  }
  Out &dec(int64_t v, int min_digits = 1) {
    char digits[24];
    int n = 0;
    uint64_t u = v < 0 ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
    do {
      digits[n++] = char('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (v < 0) put('-');
    for (int i = n; i < min_digits; ++i) put('0');
    while (n > 0) put(digits[--n]);
    return *this;
  }
  Out &hex(uint64_t v) {
    char digits[16];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v & 0xF];
      v >>= 4;
    } while (v != 0);
    str("0x");
    while (n > 0) put(digits[--n]);
    return *this;
  }
  void flush() {
    size_t done = 0;
    while (done < m_used) {
      const ssize_t n = ::write(m_fd, m_buffer + done, m_used - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    m_used = 0;
  }

 private:
  int m_fd;
  char m_buffer[1024];
  size_t m_used = 0;
};

Out &signal_text(Out &out, int signal, int code) {
  out.str("CrashHandler: (SIGNAL ").dec(signal).put(')');
  if (signal_name(signal)[0] != '\0') out.put(' ').str(signal_name(signal));
  out.str(", code ").dec(code);
  if (const char *name = signal_code_name(signal, code); name[0] != '\0') out.str(" (").str(name).put(')');
  return out;
}

// The critical line in the log file's own layout, so it reads like the lines before it.
void log_critical_line(pid_t tid, int signal, int code) {
  if (g.log_fd < 0) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t local = int64_t(now.tv_sec) + g.utc_offset;
  const int64_t of_day = ((local % 86400) + 86400) % 86400;
  Out out(g.log_fd);
  out.put('[').dec(tid).str("] ");
  out.dec(of_day / 3600, 2).put(':').dec(of_day / 60 % 60, 2).put(':').dec(of_day % 60, 2);
  out.put(',').dec(now.tv_nsec / 1000, 6);
  out.str("          pm:critical | ");
  signal_text(out, signal, code).put('\n');
}

void append_number(char *&at, char *end, int64_t value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0 && n < 23);
  while (n > 0 && at < end) *at++ = digits[--n];
}

void append_text(char *&at, char *end, const char *text) {
  while (*text != '\0' && at < end) *at++ = *text++;
}

// "<folder>/crashinfo.P<pid>.T<tid>.dump", or false when it does not fit.
bool make_dump_path(pid_t pid, pid_t tid) {
  char *at = g_dump_path;
  char *end = g_dump_path + sizeof g_dump_path - 1;
  append_text(at, end, g.report_folder);
  append_text(at, end, "/crashinfo.P");
  append_number(at, end, pid);
  append_text(at, end, ".T");
  append_number(at, end, tid);
  append_text(at, end, ".dump");
  *at = '\0';
  return at < end;
}

void write_registers(Out &out, const ucontext_t *context) {
#if defined(__x86_64__)
  if (context == nullptr) return;
  const greg_t *r = context->uc_mcontext.gregs;
  const struct {
    const char *name;
    int index;
  } registers[] = {{"Rax", REG_RAX}, {"Rcx", REG_RCX}, {"Rdx", REG_RDX}, {"Rbx", REG_RBX}, {"Rsp", REG_RSP},
                   {"Rbp", REG_RBP}, {"Rsi", REG_RSI}, {"Rdi", REG_RDI}, {"R8", REG_R8},   {"R9", REG_R9},
                   {"R10", REG_R10}, {"R11", REG_R11}, {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14},
                   {"R15", REG_R15}, {"Rip", REG_RIP}};
  for (const auto &reg : registers) out.str("register ").str(reg.name).put(' ').hex(uint64_t(r[reg.index])).put('\n');
#else
  (void)out;
  (void)context;
#endif
}

bool write_dump(pid_t pid, pid_t tid, int signal, int code, uint64_t fault, uint64_t ip, const ucontext_t *context,
                size_t frame_count) {
  const int fd = ::open(g_dump_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    g_dump_error = errno;
    return false;
  }
  {
    Out out(fd);
    char thread_name[17] = {};
    prctl(PR_GET_NAME, thread_name, 0, 0, 0);
    out.str(k_dump_magic).put('\n');
    out.str("pid ").dec(pid).put('\n');
    out.str("tid ").dec(tid).put('\n');
    out.str("signal ").dec(signal).put('\n');
    out.str("code ").dec(code).put('\n');
    out.str("fault_address ").hex(fault).put('\n');
    out.str("instruction_address ").hex(ip).put('\n');
    out.str("thread_name ").text(thread_name).put('\n');
    out.str("version ").text(g.version).put('\n');
    out.str("commit ").text(g.commit).put('\n');
    if (g_exception_kind == CrashDump::Exception::STD) out.str("exception ").text(g_exception).put('\n');
    if (g_exception_kind == CrashDump::Exception::UNKNOWN) out.str("exception_unknown\n");
    write_registers(out, context);
    for (size_t i = 0; i < frame_count; ++i) {
      platform::SafeObjectFrame where;
      out.str("frame ").hex(g_frames[i].address).put(' ').put(g_frames[i].exact ? '1' : '0').put(' ');
      if (platform::safe_object_frame(g_frames[i], &where))
        out.hex(where.object_address).put(' ').text(where.object_path).put('\n');
      else
        out.str("0x0 \n");
    }
    if (g.has_gpu.load(std::memory_order_acquire)) {
      out.str("gpu ").text(g.gpu_vendor).put('\t').text(g.gpu_name).put('\t').text(g.gpu_driver).put('\t');
      out.text(g.video_driver).put('\n');
    }
    out.str("end\n");
  }
  return ::close(fd) == 0;
}

// Starts the reporter and waits until it says the report is written. False when it could
// not be started or ended without saying so.
bool run_reporter() {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  const pid_t child = _Fork();
  if (child == 0) {
    if (pipe_fds[1] == k_reporter_done_fd)
      fcntl(k_reporter_done_fd, F_SETFD, 0);
    else
      dup2(pipe_fds[1], k_reporter_done_fd);  // the copy is inherited by the program
    syscall(SYS_close_range, k_reporter_done_fd + 1, ~0U, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    char dump_flag[] = "--dump";
    char done_flag[] = "--done-fd";
    char done_fd[] = "3";
    char *argv[] = {g.reporter, dump_flag, g_dump_path, done_flag, done_fd, nullptr};
    execve(g.reporter, argv, environ);
    _exit(127);
  }
  ::close(pipe_fds[1]);
  bool done = false;
  if (child > 0) {
    pollfd wait_for{pipe_fds[0], POLLIN, 0};
    for (;;) {
      const int ready = poll(&wait_for, 1, k_reporter_timeout_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready > 0) {
        char byte = 0;
        done = ::read(pipe_fds[0], &byte, 1) == 1;
      }
      break;
    }
  }
  ::close(pipe_fds[0]);
  return done;
}

[[noreturn]] void end_process(int signal) {
  const int sig = signal != 0 ? signal : SIGABRT;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig);
}

[[noreturn]] void handle_crash(int signal, const siginfo_t *info, const ucontext_t *context) {
  const pid_t tid = pid_t(syscall(SYS_gettid));
  pid_t reporting = 0;
  if (!g_reporting_thread.compare_exchange_strong(reporting, tid)) {
    if (reporting == tid) end_process(signal);  // a fault while reporting
    for (;;) pause();                            // the first report ends the process
  }
  const pid_t pid = getpid();
  const int code = info != nullptr ? info->si_code : 0;
  // Only a fault the kernel raised carries an address (si_code > 0); a signal sent by a
  // process holds the sender in that place.
  const bool fault_signal = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
  const uint64_t fault =
      fault_signal && info != nullptr && info->si_code > 0 ? uint64_t(uintptr_t(info->si_addr)) : 0;
#if defined(__x86_64__)
  const uint64_t ip = context != nullptr ? uint64_t(context->uc_mcontext.gregs[REG_RIP]) : 0;
#else
  const uint64_t ip = 0;
#endif

  if (signal != 0) {
    log_critical_line(tid, signal, code);
    Out console(STDOUT_FILENO);
    console.str("Vectored Handler:\nFault address: ").hex(fault).str("\nInstruction pointer: ").hex(ip).put('\n');
  }
  const size_t frames = platform::safe_capture_raw_stacktrace(g_frames, k_max_frames);
  const bool dumped = make_dump_path(pid, tid) && write_dump(pid, tid, signal, code, fault, ip, context, frames);
  {
    Out err(STDERR_FILENO);
    if (!dumped)
      err.str("Crash report not written: cannot write ").str(g_dump_path).str(" (errno ").dec(g_dump_error).str(").\n");
    else if (!run_reporter())
      err.str("Crash report not written now: ").str(g.reporter).str(" did not run. It is written at the next start from ")
          .str(g_dump_path).str(".\n");
  }
  Out(STDOUT_FILENO).str("Aborting now.\n");
  end_process(signal);
}

void on_signal(int signal, siginfo_t *info, void *context) {
  handle_crash(signal, info, static_cast<const ucontext_t *>(context));
}

std::string executable_folder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

}  // namespace

void install_handlers(const HandlerSetup &setup) {
  static bool installed = false;
  if (installed) return;
  installed = true;

  copy_text(g.version, sizeof g.version, setup.version);
  copy_text(g.commit, sizeof g.commit, setup.engine_commit);
  std::string folder = setup.report_folder.empty() ? preferences_folder() : setup.report_folder;
  if (folder.empty()) folder = P_tmpdir;  // no preferences folder: still somewhere to write
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  copy_text(g.report_folder, sizeof g.report_folder, folder);
  copy_text(g.reporter, sizeof g.reporter,
            setup.reporter.empty() ? executable_folder() + "/" + k_reporter_name : setup.reporter);
  // The logging set-up truncates the file later; appending keeps this descriptor right.
  g.log_fd = ::open((folder + "/pelmora.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) != nullptr) g.utc_offset = local.tm_gmtoff;

  // A stack overflow leaves no room on the thread's own stack.
  void *stack = mmap(nullptr, k_alternate_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack != MAP_FAILED) {
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = k_alternate_stack_size;
    sigaltstack(&alternate, nullptr);
  }
  platform::prepare_safe_capture();

  struct sigaction action {};
  action.sa_sigaction = &on_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : k_handled_signals) sigaction(signal, &action, nullptr);
  std::set_terminate(&terminate_handler);
}

std::string report_folder() { return g.report_folder; }

void set_graphics_description(const corvane::sysinfo::GpuInfo &gpu) {
  g.has_gpu.store(false, std::memory_order_release);
  copy_text(g.gpu_vendor, sizeof g.gpu_vendor, gpu.vendor);
  copy_text(g.gpu_name, sizeof g.gpu_name, gpu.name);
  copy_text(g.gpu_driver, sizeof g.gpu_driver, gpu.driver_version);
  copy_text(g.video_driver, sizeof g.video_driver, gpu.video_driver);
  g.has_gpu.store(true, std::memory_order_release);
}

void terminate_handler() {
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception &e) {
      copy_text(g_exception, sizeof g_exception, e.what());
      g_exception_kind = CrashDump::Exception::STD;
    } catch (...) {
      g_exception_kind = CrashDump::Exception::UNKNOWN;
    }
  }
  handle_crash(0, nullptr, nullptr);
}

}  // namespace pelmora::crash
