/*
 * Catches fatal signals and std::terminate, writes a text dump of the process's state, and starts
 * a separate reporter process that turns the dump into a report. Work is split in two:
 * install_handlers gathers paths, texts and descriptors into `g` while the process is healthy, and
 * handle_crash later uses them through fixed buffers and plain write calls, as a crash may have
 * left the heap or a lock in any state. Signals and the terminate handler both end in
 * handle_crash, where the first thread to arrive does the reporting and then ends the process.
 * keep_handlers and run_keeping_signal_handling put the handlers back after other code has
 * replaced them.
 */
#include "pelmora/crash_handler.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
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
#include <map>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include "corvane/common/alternate_signal_stack.h"
#include "pelmora/crash_dump.h"
#include "pelmora/crash_reporter_process.h"
#include "pelmora/last_log_lines.h"
#include "pelmora/log_file_sink.h"
#include "pelmora/preferences_folder.h"
#include "platform/stacktrace/stacktrace.h"

namespace pelmora::crash {

namespace {

// SIGABRT is here so that a plain abort() gives a report too.
constexpr int k_handled_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t k_max_frames = 128;
// The reporter ends itself after its time; this is for one that cannot.
constexpr int k_reporter_timeout_ms = int(k_reporter_seconds + 10) * 1000;
constexpr size_t k_folder_attempts = 8;
constexpr size_t k_folder_name_letters = 12;

// Everything the handler reads, made when the handlers are installed.
struct Prepared {
  // Paths and texts have fixed sizes because nothing may be allocated at the crash; longer ones
  // are cut by copy_text. An empty `report_folder` means that make_report_folder has to make one,
  // and is then filled in by it.
  char report_folder[PATH_MAX] = "";
  char reporter[PATH_MAX] = "";
  char version[256] = "";
  char commit[128] = "";
  char gpu_vendor[256] = "";
  char gpu_name[256] = "";
  char gpu_driver[256] = "";
  char video_driver[64] = "";
  // True only while the four GPU texts are complete; see set_graphics_description.
  std::atomic<bool> has_gpu{false};
  // Stays -1 when the log file does not lie in the preferences folder, and no critical line is
  // logged then.
  int log_fd = -1;
  long utc_offset = 0;  // seconds east of UTC, for the local time of the log line
  // Without a folder to write to, one is made at the crash: "<temporary>/pelmora-crash-"
  // and letters from these random bytes, which nobody else can guess beforehand.
  char temporary_folder[PATH_MAX] = "";
  // One row of letters for each attempt: letter `i` of attempt `a` comes from byte a * 12 + i, 96
  // bytes in all.
  unsigned char random[k_folder_attempts * k_folder_name_letters] = {};
  // Borrowed, not owned; null until the handlers are installed.
  const LastLogLines *last_lines = nullptr;
  // Kept after installation so that keep_handlers can put back exactly the same handling.
  struct sigaction action {};
};
Prepared g;
std::atomic<bool> g_installed{false};

// 0 until a crash, then the id of the thread that reports it. That thread alone uses the static
// buffers below from then on, which is why they need no lock.
std::atomic<pid_t> g_reporting_thread{0};
// Static rather than local, to spare the signal stack, which can be small.
platform::RawFrame g_frames[k_max_frames];
char g_dump_path[PATH_MAX];
char g_exception[4096];
// The errno of the step that failed, stored for the message on standard error.
int g_dump_error = 0;
CrashDump::Exception g_exception_kind = CrashDump::Exception::NONE;

// Cuts at capacity - 1 bytes and always adds the terminator, so `capacity` must be at least 1. A
// 300-byte version in the 256-byte array keeps its first 255 bytes.
void copy_text(char *out, size_t capacity, const std::string &text) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Output through write(2) from a fixed buffer: no allocation, no lock, no stdio.
class Out {
 public:
  // Borrows the descriptor: the destructor flushes but does not close, so an Out has to end before
  // its descriptor is closed.
  explicit Out(int fd) : m_fd(fd) {}
  ~Out() { flush(); }
  // A copy would hold the same unwritten bytes and write them a second time.
  Out(const Out &) = delete;
  Out &operator=(const Out &) = delete;

  Out &put(char c) {
    // Flushing before storing means there is always room for the character.
    if (m_used == sizeof m_buffer) flush();
    m_buffer[m_used++] = c;
    return *this;
  }
  Out &str(const char *s) {
    while (*s != '\0') put(*s++);
    return *this;
  }
  // A text of the dump: backslashes doubled, line breaks as "\n", other controls as blanks.
  Out &text(const char *s) { return text(s, strlen(s)); }
  // Tabs are controls too and become blanks, which leaves a tab put by write_dump as the separator
  // of the GPU fields. The cast keeps bytes from 0x80 up from counting as below 0x20, so UTF-8
  // passes unchanged.
  Out &text(const char *s, size_t size) {
    for (const char *end = s + size; s != end; ++s) {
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
    // Adding 1 before negating avoids overflow at the lowest int64_t: its -(v + 1) is the highest
    // int64_t, and the 1 is added back as unsigned.
    uint64_t u = v < 0 ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
    do {
      digits[n++] = char('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (v < 0) put('-');
    // The sign does not count towards `min_digits`: 7 with 2 digits gives "07", -7 gives "-07".
    for (int i = n; i < min_digits; ++i) put('0');
    while (n > 0) put(digits[--n]);
    return *this;
  }
  Out &hex(uint64_t v) {
    char digits[16];
    int n = 0;
    // Digits come out lowest first and are printed in reverse. The loop runs at least once, so 0
    // gives "0x0".
    do {
      digits[n++] = "0123456789abcdef"[v & 0xF];
      v >>= 4;
    } while (v != 0);
    str("0x");
    while (n > 0) put(digits[--n]);
    return *this;
  }
  void flush() {
    // write may take only part of the bytes, so the rest is offered again. After an error other
    // than EINTR the remaining bytes are dropped, since the buffer must be free again for the next
    // put.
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

// Signal 11 with code 1 reads "CrashHandler: (SIGNAL 11) SIGSEGV, code 1 (SEGV_MAPERR)". The names
// are left out where they are unknown; the numbers are there in either case.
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
  // The offset was taken at installation because localtime_r may take locks and read files, which
  // a signal handler must not do. A change to or from summer time since then is not seen.
  const int64_t local = int64_t(now.tv_sec) + g.utc_offset;
  // The second modulo brings a negative remainder into the day: -1800 becomes 84600, which prints
  // as 23:30:00.
  const int64_t of_day = ((local % 86400) + 86400) % 86400;
  Out out(g.log_fd);
  out.put('[').dec(tid).str("] ");
  out.dec(of_day / 3600, 2).put(':').dec(of_day / 60 % 60, 2).put(':').dec(of_day % 60, 2);
  out.put(',').dec(now.tv_nsec / 1000, 6);
  out.str("          pm:critical | ");
  signal_text(out, signal, code).put('\n');
}

// Moves `at` forward and stops at `end` without writing a terminator; the caller adds it. `value`
// must not be negative, as its remainders would give no digits; process and thread ids meet this.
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

// Makes the private report folder when there was none to take at installation.
bool make_report_folder() {
  if (g.report_folder[0] != '\0') return true;
  static constexpr char k_letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (size_t attempt = 0; attempt < k_folder_attempts; ++attempt) {
    char folder[PATH_MAX];
    char *at = folder;
    // Holds back one byte for the terminator. Reaching `end` is taken as not fitting, since a cut
    // path looks just like one that fills the buffer exactly.
    char *end = folder + sizeof folder - 1;
    append_text(at, end, g.temporary_folder);
    append_text(at, end, "/pelmora-crash-");
    for (size_t i = 0; i < k_folder_name_letters && at < end; ++i)
      *at++ = k_letters[g.random[attempt * k_folder_name_letters + i] % (sizeof k_letters - 1)];
    *at = '\0';
    if (at == end) return false;
    // mkdir makes it ours or fails; it never follows what another user put there.
    if (mkdir(folder, 0700) == 0) {
      // The folder enters `g` only once it exists, with its terminator copied too. After a failure
      // `report_folder` stays empty, which is how handle_crash tells this case from a dump that
      // could not be written.
      memcpy(g.report_folder, folder, size_t(at - folder) + 1);
      return true;
    }
    // Only a name already taken is worth another attempt; a missing or read-only temporary folder
    // would fail again the same way.
    if (errno != EEXIST) return false;
  }
  return false;
}

// "<folder>/crashinfo.P<pid>.T<tid>.dump", or false when it does not fit.
bool make_dump_path(pid_t pid, pid_t tid) {
  // Writes into the static buffer, which also serves as the reporter's argument and in the
  // messages on standard error. Must run after make_report_folder, as it starts from the folder in
  // `g`.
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
  // The terminate handler has no context, so such a dump holds no register lines.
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

// A new file, private, never through a link. A dump of an earlier process with our ids is replaced.
int create_dump_file() {
  // O_EXCL makes the open fail on any existing name, a symbolic link included, so nothing that is
  // already there gets written to.
  constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(g_dump_path, flags, 0600);
  // unlink removes the name itself, not what a link points to. There is one more attempt only; if
  // the name is back by then, the crash goes without a dump.
  if (fd < 0 && errno == EEXIST && unlink(g_dump_path) == 0) fd = ::open(g_dump_path, flags, 0600);
  return fd;
}

void write_log_line(void *out, const char *text, size_t size) {
  // `out` is the Out that write_dump passes to read(). Escaping keeps a log entry with line breaks
  // on one line of the dump, as the reader takes each line as one item.
  static_cast<Out *>(out)->str("log ").text(text, size).put('\n');
}

bool write_dump(pid_t pid, pid_t tid, int signal, int code, uint64_t fault, uint64_t ip, const ucontext_t *context,
                size_t frame_count) {
  const int fd = create_dump_file();
  if (fd < 0) {
    // Stored at once, before a later call can change errno.
    g_dump_error = errno;
    return false;
  }
  {
    // Lives in a block of its own so that its destructor writes the last bytes before the
    // descriptor is closed below.
    Out out(fd);
    char thread_name[17] = {};
    prctl(PR_GET_NAME, thread_name, 0, 0, 0);
    // The reader refuses a file whose first line is not this text.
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
      // Looked up here and not in the reporter, because which object lies at an address is known
      // only inside this process. If nothing is found, the address is still written, with "0x0 "
      // and an empty path.
      platform::SafeObjectFrame where;
      out.str("frame ").hex(g_frames[i].address).put(' ').put(g_frames[i].exact ? '1' : '0').put(' ');
      if (platform::safe_object_frame(g_frames[i], &where))
        out.hex(where.object_address).put(' ').text(where.object_path).put('\n');
      else
        out.str("0x0 \n");
    }
    // Pairs with the release store in set_graphics_description: whoever sees true sees the full
    // texts as well.
    if (g.has_gpu.load(std::memory_order_acquire)) {
      out.str("gpu ").text(g.gpu_vendor).put('\t').text(g.gpu_name).put('\t').text(g.gpu_driver).put('\t');
      out.text(g.video_driver).put('\n');
    }
    if (g.last_lines != nullptr) g.last_lines->read(&write_log_line, &out);
    // Has to stay the last line, as the reader takes its presence as proof that the dump was not
    // cut short.
    out.str("end\n");
  }
  return ::close(fd) == 0;
}

// Starts the reporter and waits until it says the report is written. False when it could
// not be started or ended without saying so.
bool run_reporter() {
  // The reporter writes one byte when it is done. This process closes its own write end after the
  // start, so a reporter that dies early gives an end of file at once instead of a wait for the
  // whole timeout.
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  char dump_flag[] = "--dump";
  char done_flag[] = "--done-fd";
  // Makes a single digit, so k_reporter_done_fd must lie between 0 and 9.
  char done_fd[] = {char('0' + k_reporter_done_fd), '\0'};
  char *argv[] = {g.reporter, dump_flag, g_dump_path, done_flag, done_fd, nullptr};
  const pid_t child = start_reporter(argv, pipe_fds[1], /*detached=*/false);
  ::close(pipe_fds[1]);
  bool done = false;
  if (child > 0) {
    pollfd wait_for{pipe_fds[0], POLLIN, 0};
    for (;;) {
      const int ready = poll(&wait_for, 1, k_reporter_timeout_ms);
      // An interrupted wait starts again with the full timeout.
      if (ready < 0 && errno == EINTR) continue;
      if (ready > 0) {
        char byte = 0;
        // An end of file makes poll return as well, but read then gives 0 and `done` stays false.
        done = ::read(pipe_fds[0], &byte, 1) == 1;
      } else {
        // Reached on timeout or when poll itself fails.
        kill(child, SIGKILL);
      }
      break;
    }
  }
  ::close(pipe_fds[0]);
  return done;
}

// Ends the process by the signal that struck it, so that its parent sees the real cause and the
// system can write a core dump if set to. Signal 0, from the terminate handler, ends as SIGABRT.
[[noreturn]] void end_process(int signal) {
  const int sig = signal != 0 ? signal : SIGABRT;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  // The default must be in place before the signal is unblocked and raised, or on_signal would run
  // again. Unblocking is needed because a signal stays blocked while its own handler runs.
  sigaction(sig, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  // Only reached if raise did not end the process; 128 + signal is the shell's way to show it, 139
  // for SIGSEGV.
  _exit(128 + sig);
}

// Steps run from the cheapest to the most demanding: log line, console, stack, dump, reporter.
// Each Out is flushed before the next step that may fail, so a second fault loses only what comes
// after it. `info` and `context` are null when the terminate handler calls.
[[noreturn]] void handle_crash(int signal, const siginfo_t *info, const ucontext_t *context) {
  const pid_t tid = pid_t(syscall(SYS_gettid));
  pid_t reporting = 0;
  // Swaps 0 for this thread's id. On failure `reporting` receives the id that is there already,
  // which tells a second fault of the same thread from a crash in another one.
  if (!g_reporting_thread.compare_exchange_strong(reporting, tid)) {
    if (reporting == tid) end_process(signal);  // a fault while reporting
    for (;;) pause();                            // the first report ends the process
  }
  const pid_t pid = getpid();
  const int code = info != nullptr ? info->si_code : 0;
  // Only a fault the kernel raised carries an address (si_code > 0); a signal sent by a
  // process holds the sender in that place.
  const bool fault_signal = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
  // A SIGSEGV sent with kill() has si_code 0 and is reported with address 0.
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
  if (!make_report_folder()) g_dump_error = errno;
  // The order of the conditions matters: the path needs the folder and the dump needs the path.
  const bool dumped = g.report_folder[0] != '\0' && make_dump_path(pid, tid) &&
                      write_dump(pid, tid, signal, code, fault, ip, context, frames);
  {
    Out err(STDERR_FILENO);
    if (g.report_folder[0] == '\0')
      err.str("Crash report not written: cannot make a private folder in ").str(g.temporary_folder).str(" (errno ")
          .dec(g_dump_error).str(").\n");
    else if (!dumped)
      err.str("Crash report not written: cannot write ").str(g_dump_path).str(" (errno ").dec(g_dump_error).str(").\n");
    else if (!run_reporter())
      err.str("Crash report not written now: ").str(g.reporter)
          .str(" did not finish it. It is written at the next start from ").str(g_dump_path).str(".\n");
  }
  // A temporary, so it is flushed at the end of this statement. end_process does not return, and
  // an Out still open there would lose its text.
  Out(STDOUT_FILENO).str("Aborting now.\n");
  end_process(signal);
}

void on_signal(int signal, siginfo_t *info, void *context) {
  handle_crash(signal, info, static_cast<const ucontext_t *>(context));
}

// Used only as a starting value where getrandom gives nothing.
uint64_t now_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

std::string executable_folder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without /proc the reporter is looked for in the current folder.
  return ec ? std::string(".") : exe.parent_path().string();
}

// "$XDG_RUNTIME_DIR/pelmora" when the runtime folder is private to this user and the
// folder in it is a private folder of ours (made here when missing), else empty.
std::string runtime_report_folder() {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return {};
  const auto private_folder = [](const std::string &path) {
    struct stat st {};
    // lstat does not follow a link, so a link to a folder fails S_ISDIR. The mask 077 demands that
    // group and others have no rights: 0700 passes, 0750 does not.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
  };
  if (!private_folder(runtime)) return {};
  const std::string folder = std::string(runtime) + "/pelmora";
  // EEXIST is fine here because the folder is checked afterwards in either case; one that exists
  // may belong to another user or be open to others.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return private_folder(folder) ? folder : std::string();
}

// How a signal is handled, for a log line: by which library's handler, where known.
std::string handler_owner(const struct sigaction &action) {
  // SA_SIGINFO tells which of the two handler members was set. SIG_DFL and SIG_IGN are special
  // values, not functions, so they are sorted out before dladdr is asked for a library.
  const void *handler = (action.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<void *>(action.sa_sigaction)
                                                             : reinterpret_cast<void *>(action.sa_handler);
  if (handler == reinterpret_cast<void *>(SIG_DFL)) return "now the default";
  if (handler == reinterpret_cast<void *>(SIG_IGN)) return "now ignored";
  Dl_info info{};
  if (dladdr(handler, &info) != 0 && info.dli_fname != nullptr) return std::string("by ") + info.dli_fname;
  return fmt::format("by a handler at {}", handler);
}

std::string signal_abbreviation(int signal) {
  const char *name = sigabbrev_np(signal);
  // sigabbrev_np gives "SEGV" without the "SIG", and null for a number it does not know, which is
  // then shown as a number.
  return name != nullptr ? std::string("SIG") + name : std::to_string(signal);
}

bool same_handling(const struct sigaction &a, const struct sigaction &b) {
  // On Linux sa_handler and sa_sigaction share their storage, so this one comparison covers both
  // kinds. The signal mask is not compared.
  return a.sa_handler == b.sa_handler && a.sa_flags == b.sa_flags;
}

bool is_ours(const struct sigaction &action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &on_signal;
}

// "SIGHUP, SIGINT (by a); SIGFPE (by b)": the signals grouped by who had them.
std::string takers_text(const std::vector<std::pair<int, std::string>> &taken) {
  // The map sorts the groups by owner text; within a group the signals keep the order they were
  // found in.
  std::map<std::string, std::vector<std::string>> by_owner;
  for (const auto &[signal, owner] : taken) by_owner[owner].push_back(signal_abbreviation(signal));
  std::vector<std::string> parts;
  for (const auto &[owner, signals] : by_owner) parts.push_back(fmt::format("{} ({})", fmt::join(signals, ", "), owner));
  return fmt::format("{}", fmt::join(parts, "; "));
}

}  // namespace

void install_handlers(const HandlerSetup &setup) {
  // A second call changes nothing, not even the paths.
  if (g_installed.load()) return;

  copy_text(g.version, sizeof g.version, setup.version);
  copy_text(g.commit, sizeof g.commit, setup.engine_commit);
  // The first folder that is not empty wins: the caller's, the preferences folder, the private
  // runtime folder. `preferences` remembers whether the second was used, as the log file is opened
  // only then.
  std::string folder = setup.report_folder;
  bool preferences = false;
  if (folder.empty()) {
    folder = preferences_folder();
    preferences = !folder.empty();
  }
  if (folder.empty()) folder = runtime_report_folder();
  if (folder.empty()) {
    // No folder of ours: a private one is made at the crash, in the temporary folder.
    const char *temporary = std::getenv("TMPDIR");
    // A relative TMPDIR is not used, as its meaning would change with the current folder up to the
    // crash.
    std::string base = temporary != nullptr && temporary[0] == '/' ? temporary : P_tmpdir;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    copy_text(g.temporary_folder, sizeof g.temporary_folder, base);
    // Without random bytes the names can be guessed, which costs at most the report:
    // mkdir never takes a folder another user made.
    if (getrandom(g.random, sizeof g.random, 0) != ssize_t(sizeof g.random)) {
      uint64_t state = now_nanoseconds() ^ uint64_t(getpid());
      for (unsigned char &byte : g.random) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // The top byte is taken because the low bits of such a multiply-and-add sequence repeat
        // after few steps. The arithmetic is meant to wrap at 64 bits.
        byte = static_cast<unsigned char>(state >> 56);
      }
    }
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // May copy an empty text; that is what makes make_report_folder do its work at the crash.
  copy_text(g.report_folder, sizeof g.report_folder, folder);
  copy_text(g.reporter, sizeof g.reporter,
            setup.reporter.empty() ? executable_folder() + "/" + k_reporter_name : setup.reporter);
  // The log file lies in the preferences folder only. The logging set-up empties it later;
  // appending keeps this descriptor right.
  if (preferences) g.log_fd = open_own_file_for_append((folder + "/pelmora.log").c_str());
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) != nullptr) g.utc_offset = local.tm_gmtoff;
  g.last_lines = last_log_lines().get();

  // A stack overflow leaves no room on the thread's own stack. The main thread's lives as
  // long as the process, never destroyed (a crash at exit needs it too); the job system's
  // threads make their own.
  alignas(corvane::AlternateSignalStack) static unsigned char main_stack[sizeof(corvane::AlternateSignalStack)];
  new (main_stack) corvane::AlternateSignalStack();
  // Must come before the handlers go in, since a crash right after that already captures a stack.
  platform::prepare_safe_capture();

  g.action.sa_sigaction = &on_signal;
  // SA_ONSTACK runs the handler on the alternate stack where the thread has one, without which a
  // stack overflow could not be reported.
  g.action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // No other signal is blocked meanwhile, so a SIGBUS during the report of a SIGSEGV enters
  // handle_crash again and ends the process there. A second SIGSEGV is blocked, and the kernel
  // then ends the process itself.
  sigemptyset(&g.action.sa_mask);
  // Goes in after `g` is filled, as a signal may arrive directly afterwards.
  for (const int signal : k_handled_signals) sigaction(signal, &g.action, nullptr);
  std::set_terminate(&terminate_handler);
  g_installed.store(true);
}

// Empty when no folder was found at installation; one made at a crash shows up only then.
std::string report_folder() { return g.report_folder; }

std::string reporter_path() { return g.reporter; }

void keep_handlers() {
  // Before installation `g.action` holds no handler, and putting it in would reset the signals to
  // their default.
  if (!g_installed.load()) return;
  std::vector<std::pair<int, std::string>> taken;
  for (const int signal : k_handled_signals) {
    struct sigaction now {};
    // With a null new action sigaction only asks. Handlers that are still ours are left alone and
    // not reported.
    if (sigaction(signal, nullptr, &now) != 0 || is_ours(now)) continue;
    // The owner is noted for the warning before its handler is replaced.
    taken.emplace_back(signal, handler_owner(now));
    sigaction(signal, &g.action, nullptr);
  }
  if (std::get_terminate() != &terminate_handler) {
    std::set_terminate(&terminate_handler);
    spdlog::warn("The terminate handler had been replaced; the crash handler's is back.");
  }
  if (!taken.empty())
    spdlog::warn("The crash handler had been replaced for {}; ours are back.", takers_text(taken));
}

void run_keeping_signal_handling(const char *step, const std::function<void()> &body) {
  // Every signal but SIGKILL and SIGSTOP, whose handling cannot change.
  struct Before {
    struct sigaction action {};
    bool known = false;
  };
  // Indexed by signal number, so slot 0 is unused. The loops cover 1 to SIGRTMIN - 1; a signal
  // whose handling cannot be read stays `known` false and is not restored.
  std::vector<Before> before(SIGRTMIN);
  for (int signal = 1; signal < SIGRTMIN; ++signal)
    before[signal].known =
        signal != SIGKILL && signal != SIGSTOP && sigaction(signal, nullptr, &before[signal].action) == 0;

  // Restoring in a destructor also covers a `body` that throws. It refers to `before`, which is
  // declared first and so outlives it.
  struct Restore {
    const char *step;
    std::vector<Before> &before;
    ~Restore() {
      std::vector<std::pair<int, std::string>> changed;
      for (int signal = 1; signal < int(before.size()); ++signal) {
        struct sigaction now {};
        if (!before[signal].known || sigaction(signal, nullptr, &now) != 0 || same_handling(now, before[signal].action))
          continue;
        changed.emplace_back(signal, handler_owner(now));
        sigaction(signal, &before[signal].action, nullptr);
      }
      if (!changed.empty()) spdlog::info("{} changed the handling of {}; put back.", step, takers_text(changed));
      // Comes after the restoring, because the handling saved before may already have been someone
      // else's; ours are put back over it.
      keep_handlers();
    }
  } restore{step, before};
  body();
}

void set_graphics_description(const corvane::sysinfo::GpuInfo &gpu) {
  // Cleared while the texts change, so a crash that begins meanwhile leaves the GPU line out
  // instead of mixing two descriptions. The release store at the end publishes the finished texts.
  g.has_gpu.store(false, std::memory_order_release);
  copy_text(g.gpu_vendor, sizeof g.gpu_vendor, gpu.vendor);
  copy_text(g.gpu_name, sizeof g.gpu_name, gpu.name);
  copy_text(g.gpu_driver, sizeof g.gpu_driver, gpu.driver_version);
  copy_text(g.video_driver, sizeof g.video_driver, gpu.video_driver);
  g.has_gpu.store(true, std::memory_order_release);
}

void terminate_handler() {
  // Null when std::terminate was called without an exception being handled; the kind then stays
  // NONE and the dump has no exception line.
  if (std::exception_ptr current = std::current_exception()) {
    try {
      // Throwing it again is the way to learn its type. The text is copied to a static buffer
      // because the exception object is gone by the time the dump is written.
      std::rethrow_exception(current);
    } catch (const std::exception &e) {
      copy_text(g_exception, sizeof g_exception, e.what());
      g_exception_kind = CrashDump::Exception::STD;
    } catch (...) {
      g_exception_kind = CrashDump::Exception::UNKNOWN;
    }
  }
  // Does not return. The process ends there by SIGABRT with its default handling, so on_signal
  // makes no second report.
  handle_crash(0, nullptr, nullptr);
}

}  // namespace pelmora::crash
