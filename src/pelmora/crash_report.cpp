#include "pelmora/crash_report.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <system_error>

#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include "base/outside_text.h"

namespace pelmora::crash {

namespace {

namespace si = corvane::sysinfo;

const void *pointer(uint64_t address) { return reinterpret_cast<const void *>(static_cast<uintptr_t>(address)); }

double gib(int64_t bytes) { return double(bytes) * (1.0 / 1073741824.0); }

std::string signal_line(const CrashDump &dump) {
  std::string line = fmt::format("CrashHandler: (SIGNAL {})", dump.signal);
  const char *name = signal_name(dump.signal);
  const char *code = signal_code_name(dump.signal, dump.code);
  if (name[0] != '\0') fmt::format_to(std::back_inserter(line), " {}", name);
  fmt::format_to(std::back_inserter(line), ", code {}", dump.code);
  if (code[0] != '\0') fmt::format_to(std::back_inserter(line), " ({})", code);
  return line;
}

}  // namespace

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

std::vector<platform::StackFrame> resolve_frames(const CrashDump &dump) {
  std::vector<platform::StackFrame> frames;
  frames.reserve(dump.frames.size());
  for (const DumpFrame &f : dump.frames) {
    if (f.object_path.empty()) {
      platform::StackFrame unknown;
      unknown.address = f.address;
      frames.push_back(std::move(unknown));
    } else {
      frames.push_back(platform::resolve_object_frame(f.object_path, f.object_address, f.address));
    }
  }
  return frames;
}

void write_report(const CrashDump &dump, const std::vector<platform::StackFrame> &frames, const SystemFacts &facts,
                  ReportStream &out) {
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
    if (!f.object_path.empty() && f.object_path != f.file) fmt::format_to(std::back_inserter(line), "  in {}", f.object_path);
    out.text(line);
  }
  out.text("\n");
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
  const std::filesystem::path report = dump_file.parent_path() / report_file_name(dump.value().pid, dump.value().tid);
  std::ofstream file(report, std::ios::binary | std::ios::trunc);
  if (!file)
    return corvane::Error("crash", "Cannot write the crash report " + report.string(),
                          std::error_code(errno, std::system_category()));
  std::vector<std::ostream *> streams;
  if (console) streams.push_back(&std::cout);
  streams.push_back(&file);
  ReportStream out(streams);
  write_report(dump.value(), resolve_frames(dump.value()), SystemFacts::query(), out);
  file.close();
  if (!file)
    return corvane::Error("crash", "Cannot write the crash report " + report.string(),
                          std::error_code(errno, std::system_category()));
  std::error_code ec;
  std::filesystem::remove(dump_file, ec);  // the report holds all it had
  return report;
}

int report_pending_dumps(const std::filesystem::path &folder) {
  int written = 0;
  std::error_code ec;
  std::vector<std::filesystem::path> dumps;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("crashinfo.P", 0) == 0 && it->path().extension() == ".dump") dumps.push_back(it->path());
  }
  for (const std::filesystem::path &dump : dumps) {
    corvane::Result<std::filesystem::path> report = report_dump(dump, false);
    if (report) {
      ++written;
      spdlog::warn("An earlier run crashed; its report is {}", corvane::outside_text(report.value().string()));
    } else {
      spdlog::error("Cannot report the crash dump {}: {}", corvane::outside_text(dump.string()),
                    corvane::outside_text(report.error().to_string()));
    }
  }
  return written;
}

}  // namespace pelmora::crash
