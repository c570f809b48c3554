/*
 * Turns one crash dump into a plain-text report and, at start-up, hands leftover dumps to the
 * reporter program. report_dump drives the first job: it reads the dump, resolves its frames
 * through ObjectFiles, gathers the machine's facts and lets write_report send the text to the
 * console and a memory buffer. The buffer then becomes a file, and the dump is removed once that
 * has succeeded. launch_pending_reports only looks at names and file attributes, then starts a
 * separate process for each dump it accepts, so reading and symbol lookup stay out of the calling
 * program.
 */
#include "pelmora/crash_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>

#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include "base/outside_text.h"
#include "pelmora/crash_reporter_process.h"

namespace pelmora::crash {

namespace {

namespace si = corvane::sysinfo;

// As a pointer an address is formatted in hexadecimal; a plain uint64_t under the same "{}" would
// come out in decimal.
const void *pointer(uint64_t address) { return reinterpret_cast<const void *>(static_cast<uintptr_t>(address)); }

// Bytes to units of 2^30: 8589934592 gives 8.0.
double gib(int64_t bytes) { return double(bytes) * (1.0 / 1073741824.0); }

// An empty name is left out with its punctuation, so signal 11 with code 1 and no names known
// reads "CrashHandler: (SIGNAL 11), code 1".
std::string signal_line(const CrashDump &dump) {
  std::string line = fmt::format("CrashHandler: (SIGNAL {})", dump.signal);
  const char *name = signal_name(dump.signal);
  const char *code = signal_code_name(dump.signal, dump.code);
  if (name[0] != '\0') fmt::format_to(std::back_inserter(line), " {}", name);
  fmt::format_to(std::back_inserter(line), ", code {}", dump.code);
  if (code[0] != '\0') fmt::format_to(std::back_inserter(line), " ({})", code);
  return line;
}

// The object files a dump names, each opened once and checked: a regular ELF file. The
// symbol reader gets the open file through /proc, so what it reads is what was checked.
class ObjectFiles {
 public:
  ObjectFiles() = default;
  // Not copyable, since two copies would close the same descriptors.
  ObjectFiles(const ObjectFiles &) = delete;
  ObjectFiles &operator=(const ObjectFiles &) = delete;
  ~ObjectFiles() {
    for (const int fd : m_fds) ::close(fd);
  }

  // The path to read `path`'s symbols through, or null when it is not to be read.
  const std::string *readable(const std::string &path) {
    // The null entry goes in first, so a refused path is remembered as well: further frames naming
    // it get null without another open.
    auto [it, added] = m_by_path.try_emplace(path, nullptr);
    if (added) it->second = open(path);
    return it->second;
  }

 private:
  const std::string *open(const std::string &path) {
    // O_NONBLOCK: opening a FIFO named by a dump must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // The checks use the open descriptor, not the path, so replacing the file under that name
    // afterwards changes nothing. A file shorter than four bytes fails the pread count and is
    // refused.
    struct stat st {};
    char magic[4] = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || pread(fd, magic, 4, 0) != 4 ||
        std::memcmp(magic, "\x7f" "ELF", 4) != 0) {
      ::close(fd);
      return nullptr;
    }
    // Another spelling of a file already open is that file.
    const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
    // Looked up before the limit is tested, so a link to a file already open still resolves when
    // the table is full. The new descriptor is closed because the first one serves both paths.
    if (const auto known = m_by_file.find(key); known != m_by_file.end()) {
      ::close(fd);
      return &known->second;
    }
    // Bounds the descriptors held at once. With 32 files open, the next new file is refused and
    // its frames stay without symbols.
    if (m_fds.size() == k_max_object_files) {
      ::close(fd);
      return nullptr;
    }
    m_fds.push_back(fd);
    // Descriptor 5 gives "/proc/self/fd/5". The returned pointer stays valid while more files are
    // added, because std::map never moves its elements; a container that relocates them would
    // leave m_by_path dangling.
    return &(m_by_file[key] = "/proc/self/fd/" + std::to_string(fd));
  }

  // Values point into m_by_file; null marks a path that was refused.
  std::map<std::string, const std::string *> m_by_path;
  std::map<std::pair<dev_t, ino_t>, std::string> m_by_file;
  // One descriptor per entry of m_by_file, kept open until destruction because the /proc paths
  // work only while it is.
  std::vector<int> m_fds;
};

// A new private file, never written through a link; one of an earlier report with the
// same ids is replaced.
corvane::Result<void> write_new_file(const std::filesystem::path &path, const std::string &text) {
  // O_EXCL makes the open fail when the name exists at all, even as a dangling link.
  constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0600);
  // unlink removes the name itself, not what a link points to. The second open is exclusive again,
  // so if the name reappears in between, the call fails instead of writing into that file. It is
  // tried just once.
  if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0) fd = ::open(path.c_str(), flags, 0600);
  const auto failure = [&path](int error) {
    return corvane::Error("crash", "Cannot write the crash report " + path.string(),
                          std::error_code(error, std::system_category()));
  };
  if (fd < 0) return failure(errno);
  size_t done = 0;
  while (done < text.size()) {
    // write may take less than it was given: if 4096 of 10000 bytes go out, the next round starts
    // at offset 4096 with 5904 left.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is saved before close can overwrite it. A return of 0 sets no errno, so EIO stands
      // in; treating it as an error also keeps the loop from spinning.
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      return failure(error);
    }
    done += size_t(n);
  }
  // Some file systems report a failed write only at close, so its result counts too; the caller
  // keeps the dump on any error.
  if (::close(fd) != 0) return failure(errno);
  return {};
}

}  // namespace

// Adds the line end itself, so text("\n") puts out two.
void ReportStream::text(std::string_view text) {
  for (std::ostream *s : m_streams) *s << text << '\n';
}

void ReportStream::flush() {
  for (std::ostream *s : m_streams) s->flush();
}

SystemFacts SystemFacts::query() {
  SystemFacts facts;
  facts.cpus = si::query_cpus();
  facts.os = si::query_os();
  facts.memory = si::query_memory();
  facts.available_memory = si::available_physical_memory();
  facts.free_memory = si::free_physical_memory();
  return facts;
}

// Gives one result per dump frame in the same order, so index i means the same frame in the raw
// and the resolved list. A frame without a path, or whose file was refused, keeps its bare address
// and prints as "<no symbol>".
std::vector<platform::StackFrame> resolve_frames(const CrashDump &dump) {
  ObjectFiles objects;
  std::vector<platform::StackFrame> frames;
  frames.reserve(dump.frames.size());
  for (const DumpFrame &f : dump.frames) {
    const std::string *readable = f.object_path.empty() ? nullptr : objects.readable(f.object_path);
    platform::StackFrame frame;
    frame.address = f.address;
    if (readable != nullptr) frame = platform::resolve_object_frame(*readable, f.object_address, f.address);
    // Set after resolving, because the lookup was given a /proc/self/fd path; the report should
    // show the path from the dump.
    frame.object_path = f.object_path;
    frames.push_back(std::move(frame));
  }
  return frames;
}

void write_report(const CrashDump &dump, const std::vector<platform::StackFrame> &frames, const SystemFacts &facts,
                  ReportStream &out) {
  // Signal 0 stands for a dump without a signal, so the line is dropped.
  if (dump.signal != 0) out.text(signal_line(dump));
  if (dump.exception != CrashDump::Exception::NONE) {
    out.text("Uncaught std::exception:");
    out.text(dump.exception == CrashDump::Exception::STD ? dump.exception_text : "<unknown exception>");
    out.empty();
  }
  out.text("## Version Info");
  out.line(" - Pelmora: {}", dump.version);
  out.line(" - Corvane: {}", dump.commit);
  out.line("IP: {}", pointer(dump.instruction_address));
  out.line("MEM: {}", pointer(dump.fault_address));
  out.empty();
  // Each row carries its own line end, and text adds one more as the blank line below. A value of
  // 255 shows as 0x00000000000000ff and, right-aligned, as 255.
  std::string registers;
  for (const auto &[name, value] : dump.registers)
    fmt::format_to(std::back_inserter(registers), "  {:>10}: 0x{:016x} = {:16}\n", name, value, value);
  out.text(registers);
  out.line("Thread ID: {}", dump.tid);
  out.line("Thread Name: {}", dump.thread_name);

  out.text("Raw backtrace:");
  for (size_t i = 0; i < dump.frames.size(); ++i) out.line(" [{:3}] {:16}", i, pointer(dump.frames[i].address));
  out.text("\n");

  out.text("Stacktrace:");
  for (size_t i = 0; i < frames.size(); ++i) {
    const platform::StackFrame &f = frames[i];
    std::string line = fmt::format(" [{:3}] {:16} | {}   @ {}", i, pointer(f.address),
                                   f.symbol.empty() ? "<no symbol>" : f.symbol, f.file);
    if (f.line) fmt::format_to(std::back_inserter(line), ":{}", *f.line);
    // The object file is named only when it differs from the file already printed after the "@".
    if (!f.object_path.empty() && f.object_path != f.file) fmt::format_to(std::back_inserter(line), "  in {}", f.object_path);
    out.text(line);
  }
  out.text("\n");
  if (!dump.log_lines.empty()) {
    out.text("Last log lines:");
    for (const std::string &line : dump.log_lines) out.text(line);
    out.text("\n");
  }
  // Pushes the crash's own part out to the console before the machine sections follow.
  out.flush();

  out.text("############");
  out.text("# CPU info #");
  out.text("############");
  for (const si::CpuInfo &cpu : facts.cpus) {
    out.line("Id: {}", cpu.id);
    out.line("Vendor: {}", cpu.vendor);
    out.line("Model: {}", cpu.model);
    out.line("Frequency: {} MHz (max: {} MHz)", cpu.current_clock_mhz, cpu.max_clock_mhz);
    out.empty();
    out.line("Logical cores: {}", cpu.logical_cores);
    out.line("Physical cores: {}", cpu.physical_cores);
    out.empty();
    out.line("L1 Cache: {:16} B", cpu.l1_cache);
    out.line("L2 Cache: {:16} B", cpu.l2_cache);
    out.line("L3 Cache: {:16} B", cpu.l3_cache);
    out.empty();
    out.line("Flags: {}", fmt::join(cpu.flags, " "));
    out.empty();
  }
  out.flush();

  out.text("###############");
  out.text("# System info #");
  out.text("###############");
  out.line("Kernel: {}", facts.os.version);
  out.line("OS: {} {}", facts.os.caption, facts.os.build_number);
  out.line("{} bit", facts.os.is_64bit ? 64 : 32);
  out.empty();
  out.flush();

  out.line("Memory Physical Total: {:20} Byte = {:12.1f} GiB", facts.memory.total, gib(facts.memory.total));
  out.line("Memory Physical Avail: {:20} Byte = {:12.1f} GiB", facts.available_memory, gib(facts.available_memory));
  out.line("Memory Physical Free : {:20} Byte = {:12.1f} GiB", facts.free_memory, gib(facts.free_memory));
  for (const si::MemoryModule &m : facts.memory.modules)
    out.line("Module {}:{:20} Byte = {:12.2f} GiB @ {:20} Hz ({} {})", m.index, m.capacity, gib(m.capacity), m.clock_hz,
             m.vendor, m.name);
  out.empty();
  out.flush();

  out.line("GPUs: {}", dump.gpus.size());
  for (const si::GpuInfo &gpu : dump.gpus) {
    out.line("  * {} {}", gpu.vendor, gpu.name);
    out.line("    Driver: {}", gpu.driver_version);
    out.line("    Video driver: {}", gpu.video_driver);
    out.line("    Cores: {}", gpu.cores);
    out.line("    Frequency: {} MHz", gpu.frequency_mhz);
    out.line("    Memory: {:10} Byte = {:.3f} GiB", gpu.memory, gib(gpu.memory));
  }
  out.empty();
  out.flush();
}

corvane::Result<std::filesystem::path> report_dump(const std::filesystem::path &dump_file, bool console) {
  corvane::Result<CrashDump> dump = read_crash_dump(dump_file);
  if (!dump) return std::move(dump).error();
  // The name comes from the ids inside the dump, not from the dump's file name, so a dump renamed
  // to "<dump>.tried" still yields the usual report name in the same folder.
  const std::filesystem::path report = dump_file.parent_path() / report_file_name(dump.value().pid, dump.value().tid);
  std::ostringstream file;
  std::vector<std::ostream *> streams;
  if (console) streams.push_back(&std::cout);
  streams.push_back(&file);
  ReportStream out(streams);
  // Frames and facts are complete before write_report puts out its first line.
  write_report(dump.value(), resolve_frames(dump.value()), SystemFacts::query(), out);
  // On failure this returns before the removal below, so the dump survives.
  if (corvane::Result<void> written = write_new_file(report, file.str()); !written) return std::move(written).error();
  std::error_code ec;
  // A failed removal is ignored: the report exists and its path is still returned.
  std::filesystem::remove(dump_file, ec);  // the report holds all it had
  return report;
}

int launch_pending_reports(const std::filesystem::path &folder, const std::string &reporter) {
  // Names are collected before anything is started, because a running reporter renames and removes
  // files in this folder.
  std::vector<std::filesystem::path> dumps;
  std::error_code ec;
  // An unreadable or missing folder sets ec and gives no dumps; an error midway ends the scan but
  // keeps those already found.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path path = it->path();
    if (!is_dump_file_name(path.filename().string())) continue;
    // lstat: a look at what is there opens nothing, so nothing here can wait.
    struct stat st {};
    std::string refused;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
      refused = "not a regular file of this user";
    else if (uint64_t(st.st_size) > k_max_dump_bytes)
      refused = fmt::format("larger than {} bytes", k_max_dump_bytes);
    if (!refused.empty())
      spdlog::warn("Not reporting the crash dump {}: {}", corvane::outside_text(path.string()), refused);
    else
      dumps.push_back(path);
  }
  int started = 0;
  for (const std::filesystem::path &dump : dumps) {
    // Only successful starts count towards the limit, so a failed one does not use up a place.
    // With 7 dumps and 4 started the log says 3; dumps whose start failed are included, as they
    // are still in the folder.
    if (started == k_max_pending_reports) {
      spdlog::info("{} more crash dumps wait for a later start", dumps.size() - size_t(started));
      break;
    }
    // argv needs writable char pointers, so the strings are local copies that live until
    // start_reporter returns.
    std::string program = reporter, dump_flag = "--dump", dump_text = dump.string(), pending = "--pending";
    char *argv[] = {program.data(), dump_flag.data(), dump_text.data(), pending.data(), nullptr};
    // The -1 means no descriptor to report completion on. Zero says the background process was
    // forked; the outcome of its exec is not known here.
    if (start_reporter(argv, -1, /*detached=*/true) != 0) {
      spdlog::error("Cannot start {} for the crash dump {}", corvane::outside_text(reporter),
                    corvane::outside_text(dump_text));
      continue;
    }
    ++started;
    spdlog::warn("An earlier run crashed; its report is written from {} in the background",
                 corvane::outside_text(dump_text));
  }
  return started;
}

}  // namespace pelmora::crash
