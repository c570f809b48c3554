/*
 * Reads a crash dump back into a CrashDump and holds the file names and signal names that go with
 * it. The file is opened once, checked through its descriptor, read whole into memory and only
 * then parsed line by line, each line being a key, a blank and a value. Parsing is lenient after
 * the first line: unknown keys are passed over, missing values become zero or empty, and a dump
 * that stops early is returned with `complete` false. The format has to match what write_dump in
 * the crash handler writes.
 */
#include "pelmora/crash_dump.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <system_error>

namespace pelmora::crash {

namespace {

// Undoes the escaping of Out::text in one pass from left to right. Each backslash takes the next
// character with it, so a doubled backslash followed by "n" gives a backslash and an "n", not a
// line break. A single backslash at the very end stays as it is.
std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

// Base 16 accepts the "0x" that the handler writes in front. Text that is no number gives 0 and
// one too large gives the highest value, so a damaged line does not stop the reading.
uint64_t hex(const std::string &text) { return std::strtoull(text.c_str(), nullptr, 16); }
int64_t dec(const std::string &text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Splits "a\tb\tc" into its fields.
std::vector<std::string> fields(const std::string &text) {
  // Starts with one empty field, so an empty text gives one field, not none, and "a\t" gives two.
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '\t')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// Why `fd` is no dump to read, or empty.
std::string refusal(int fd) {
  // Asks about the open descriptor, not the path, so the answer holds for the very file that is
  // read afterwards, even if the path is given to another file in between.
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::string("Cannot read crash dump: ") + std::strerror(errno) + ":";
  if (!S_ISREG(st.st_mode)) return "Not a regular file:";
  if (st.st_uid != geteuid()) return "Crash dump of another user:";
  if (uint64_t(st.st_size) > k_max_dump_bytes)
    return "Crash dump larger than " + std::to_string(k_max_dump_bytes) + " bytes:";
  return {};
}

// The whole file, under the checks read_crash_dump promises.
corvane::Result<std::string> read_dump_text(const std::filesystem::path &file) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path. O_NONBLOCK lets the open of a
  // FIFO return without a writer, so that refusal() gets to see what it is.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return corvane::Error("crash", "Cannot open crash dump " + file.string(),
                          std::error_code(errno, std::system_category()));
  if (const std::string why = refusal(fd); !why.empty()) {
    ::close(fd);
    return corvane::Error("crash", why + " " + file.string());
  }
  // Read up to one byte past the limit: a file that grew meanwhile is refused too.
  std::string text(k_max_dump_bytes + 1, '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A read error ends the loop just as the end of the file does; the parser then works with what
    // was read so far.
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  if (done > k_max_dump_bytes)
    return corvane::Error("crash", "Crash dump larger than " + std::to_string(k_max_dump_bytes) + " bytes: " +
                                       file.string());
  text.resize(done);
  return text;
}

}  // namespace

corvane::Result<CrashDump> read_crash_dump(const std::filesystem::path &file) {
  corvane::Result<std::string> text = read_dump_text(file);
  if (!text) return std::move(text).error();
  std::istringstream in(std::move(text).value());
  std::string line;
  // An empty file fails at getline and is refused like one with a wrong first line.
  if (!std::getline(in, line) || line != k_dump_magic)
    return corvane::Error("crash", "Not a crash dump: " + file.string());
  CrashDump dump;
  while (std::getline(in, line)) {
    // Only the first blank separates, so values may hold blanks themselves. A line without one,
    // such as "end" or "exception_unknown", is all key with an empty value.
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    // Anything after "end" is ignored.
    if (key == "end") {
      dump.complete = true;
      break;
    }
    if (key == "pid") dump.pid = dec(value);
    else if (key == "tid") dump.tid = dec(value);
    else if (key == "signal") dump.signal = int32_t(dec(value));
    else if (key == "code") dump.code = int32_t(dec(value));
    else if (key == "fault_address") dump.fault_address = hex(value);
    else if (key == "instruction_address") dump.instruction_address = hex(value);
    else if (key == "thread_name") dump.thread_name = unescape(value);
    else if (key == "version") dump.version = unescape(value);
    else if (key == "commit") dump.commit = unescape(value);
    else if (key == "exception") {
      dump.exception = CrashDump::Exception::STD;
      dump.exception_text = unescape(value);
    } else if (key == "exception_unknown") {
      dump.exception = CrashDump::Exception::UNKNOWN;
    } else if (key == "register") {
      // Past the limit, further registers, frames and GPUs are dropped and the first ones kept.
      // Log lines do the opposite below: the oldest goes, as the last lines before the crash
      // matter most.
      if (dump.registers.size() == k_max_dump_items) continue;
      const size_t at = value.find(' ');
      if (at != std::string::npos) dump.registers.emplace_back(value.substr(0, at), hex(value.substr(at + 1)));
    } else if (key == "frame") {
      if (dump.frames.size() == k_max_dump_items) continue;
      // frame <address> <exact> <object address> <object path>
      std::istringstream parts(value);
      // The path comes last and is taken with getline because it may hold blanks: "0x7f10 0 0x10
      // /opt/a b.so" gives the path "/opt/a b.so" once the separating blank is removed. A frame
      // without a known object ends in "0x0 " and gets an empty path.
      std::string address, exact, object_address;
      parts >> address >> exact >> object_address;
      DumpFrame frame{hex(address), exact == "1", hex(object_address), {}};
      std::string path;
      std::getline(parts, path);
      if (!path.empty() && path[0] == ' ') path.erase(0, 1);
      frame.object_path = unescape(path);
      dump.frames.push_back(std::move(frame));
    } else if (key == "log") {
      if (dump.log_lines.size() == k_max_dump_items) dump.log_lines.erase(dump.log_lines.begin());
      dump.log_lines.push_back(unescape(value));
    } else if (key == "gpu") {
      if (dump.gpus.size() == k_max_dump_items) continue;
      // Split first, unescape after: the handler turns tabs inside the texts into blanks, so each
      // tab left is a separator. Fields missing at the end keep their default.
      const std::vector<std::string> f = fields(value);
      corvane::sysinfo::GpuInfo gpu;
      if (f.size() > 0) gpu.vendor = unescape(f[0]);
      if (f.size() > 1) gpu.name = unescape(f[1]);
      if (f.size() > 2) gpu.driver_version = unescape(f[2]);
      if (f.size() > 3) gpu.video_driver = unescape(f[3]);
      dump.gpus.push_back(std::move(gpu));
    }
  }
  return dump;
}

bool is_dump_file_name(std::string_view name) {
  // crashinfo.P<digits>.T<digits>.dump
  const auto digits = [&name](std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) return false;
    name.remove_prefix(prefix.size());
    size_t n = 0;
    while (n < name.size() && n < 20 && std::isdigit(static_cast<unsigned char>(name[n]))) ++n;
    name.remove_prefix(n);
    return n > 0;
  };
  return digits("crashinfo.P") && digits(".T") && name == ".dump";
}

std::string report_file_name(int64_t pid, int64_t tid) {
  return "crashinfo.P" + std::to_string(pid) + ".T" + std::to_string(tid) + ".log";
}

// make_dump_path in the crash handler builds the same name without allocating, and
// is_dump_file_name recognizes it; a change to the form has to be made in all three.
std::string dump_file_name(int64_t pid, int64_t tid) {
  return "crashinfo.P" + std::to_string(pid) + ".T" + std::to_string(tid) + ".dump";
}

// Gives an empty text, not null, for other signals, so callers test the first character.
const char *signal_name(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "";
  }
}

// The general SI_ codes are tried first because they mean the same for every signal. The others
// depend on the signal: on Linux code 1 is SEGV_MAPERR for SIGSEGV but FPE_INTDIV for SIGFPE. Code
// 0 is SI_USER whatever the signal.
const char *signal_code_name(int signal, int code) {
  switch (code) {
    case SI_USER: return "SI_USER";
    case SI_KERNEL: return "SI_KERNEL";
    case SI_QUEUE: return "SI_QUEUE";
    case SI_TKILL: return "SI_TKILL";
    default: break;
  }
  switch (signal) {
    case SIGSEGV:
      switch (code) {
        case SEGV_MAPERR: return "SEGV_MAPERR";
        case SEGV_ACCERR: return "SEGV_ACCERR";
        case SEGV_BNDERR: return "SEGV_BNDERR";
        case SEGV_PKUERR: return "SEGV_PKUERR";
        default: return "";
      }
    case SIGBUS:
      switch (code) {
        case BUS_ADRALN: return "BUS_ADRALN";
        case BUS_ADRERR: return "BUS_ADRERR";
        case BUS_OBJERR: return "BUS_OBJERR";
        case BUS_MCEERR_AR: return "BUS_MCEERR_AR";
        case BUS_MCEERR_AO: return "BUS_MCEERR_AO";
        default: return "";
      }
    case SIGILL:
      switch (code) {
        case ILL_ILLOPC: return "ILL_ILLOPC";
        case ILL_ILLOPN: return "ILL_ILLOPN";
        case ILL_ILLADR: return "ILL_ILLADR";
        case ILL_ILLTRP: return "ILL_ILLTRP";
        case ILL_PRVOPC: return "ILL_PRVOPC";
        case ILL_PRVREG: return "ILL_PRVREG";
        case ILL_COPROC: return "ILL_COPROC";
        case ILL_BADSTK: return "ILL_BADSTK";
        default: return "";
      }
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return "FPE_INTDIV";
        case FPE_INTOVF: return "FPE_INTOVF";
        case FPE_FLTDIV: return "FPE_FLTDIV";
        case FPE_FLTOVF: return "FPE_FLTOVF";
        case FPE_FLTUND: return "FPE_FLTUND";
        case FPE_FLTRES: return "FPE_FLTRES";
        case FPE_FLTINV: return "FPE_FLTINV";
        case FPE_FLTSUB: return "FPE_FLTSUB";
        default: return "";
      }
    default:
      return "";
  }
}

}  // namespace pelmora::crash
