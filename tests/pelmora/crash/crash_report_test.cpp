// The crash report's layout and the dump it is made from.
#include "pelmora/crash_report.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using pelmora::crash::CrashDump;

std::string report_of(const CrashDump &dump, const std::vector<platform::StackFrame> &frames,
                      const pelmora::crash::SystemFacts &facts) {
  std::ostringstream a, b;
  pelmora::crash::ReportStream out({&a, &b});
  pelmora::crash::write_report(dump, frames, facts, out);
  EXPECT_EQ(a.str(), b.str()) << "console and file get the same lines";
  return a.str();
}

TEST(CrashReport, TerminateWithoutExceptionStartsWithTheVersions) {
  CrashDump dump;
  dump.version = "0.1.0";
  dump.commit = std::string(40, 'a');
  dump.tid = 77;
  const std::string report = report_of(dump, {}, {});
  EXPECT_EQ(report.rfind("## Version Info\n - Pelmora: 0.1.0\n - Corvane: " + std::string(40, 'a') +
                             "\nIP: 0x0\nMEM: 0x0\n\n\nThread ID: 77\nThread Name: \nRaw backtrace:\n\n\nStacktrace:\n\n\n",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find("\nGPUs: 0\n\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Module "), std::string::npos);
}

TEST(CrashReport, FramesSayWhatIsKnownOfThem) {
  CrashDump dump;
  dump.signal = 11;
  dump.code = 2;
  dump.fault_address = 0x10;
  dump.instruction_address = 0x401234;
  dump.registers = {{"Rax", 0x2a}, {"Rip", 0x401234}};
  dump.frames = {{0x401234, true, 0x1234, "/bin/x"}, {0x401300, false, 0x1300, "/bin/x"}};
  std::vector<platform::StackFrame> frames(4);
  frames[0] = {0x401234, 12, "a.cpp", "f()", "/bin/x"};
  frames[1] = {0x401300, std::nullopt, "b.cpp", "", "/bin/x"};
  frames[2] = {0x7f0000001000, std::nullopt, "", "g", ""};
  frames[3] = {0x7f0000002000, 3, "/lib/same.so", "h", "/lib/same.so"};
  const std::string report = report_of(dump, frames, {});
  EXPECT_EQ(report.rfind("CrashHandler: (SIGNAL 11) SIGSEGV, code 2 (SEGV_ACCERR)\n## Version Info\n", 0), 0u) << report;
  EXPECT_NE(report.find("\nIP: 0x401234\nMEM: 0x10\n\n"
                        "         Rax: 0x000000000000002a =               42\n"
                        "         Rip: 0x0000000000401234 =          4198964\n\nThread ID: "),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\nRaw backtrace:\n [  0]         0x401234\n [  1]         0x401300\n\n\nStacktrace:\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\n [  0]         0x401234 | f()   @ a.cpp:12  in /bin/x\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\n [  1]         0x401300 | <no symbol>   @ b.cpp  in /bin/x\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\n [  2]   0x7f0000001000 | g   @ \n"), std::string::npos) << report;
  EXPECT_NE(report.find("\n [  3]   0x7f0000002000 | h   @ /lib/same.so:3\n"), std::string::npos) << report;
}

TEST(CrashReport, MachineBlocks) {
  pelmora::crash::SystemFacts facts;
  corvane::sysinfo::CpuInfo cpu;
  cpu.id = 0;
  cpu.vendor = "AuthenticAMD";
  cpu.model = "AMD EPYC";
  cpu.current_clock_mhz = 2400;
  cpu.max_clock_mhz = 3100;
  cpu.logical_cores = 16;
  cpu.physical_cores = 8;
  cpu.l1_cache = 32768;
  cpu.flags = {"sse4_1", "avx2"};
  facts.cpus = {cpu};
  facts.os = {"Debian GNU/Linux 12 (bookworm)", "12", "6.1.0-18-amd64", true};
  facts.memory.total = 16LL << 30;
  facts.available_memory = 8LL << 30;
  facts.free_memory = 1LL << 30;
  CrashDump dump;
  dump.gpus = {{"Mesa", "llvmpipe", "4.5 (Core Profile) Mesa 22.3.6", "x11"}};
  const std::string report = report_of(dump, {}, facts);
  EXPECT_NE(report.find("############\n# CPU info #\n############\nId: 0\nVendor: AuthenticAMD\nModel: AMD EPYC\n"
                        "Frequency: 2400 MHz (max: 3100 MHz)\n\nLogical cores: 16\nPhysical cores: 8\n\n"
                        "L1 Cache:            32768 B\nL2 Cache:               -1 B\nL3 Cache:               -1 B\n\n"
                        "Flags: sse4_1 avx2\n\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("###############\n# System info #\n###############\nKernel: 6.1.0-18-amd64\n"
                        "OS: Debian GNU/Linux 12 (bookworm) 12\n64 bit\n\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Memory Physical Total:          17179869184 Byte =         16.0 GiB\n"
                        "Memory Physical Avail:           8589934592 Byte =          8.0 GiB\n"
                        "Memory Physical Free :           1073741824 Byte =          1.0 GiB\n\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("GPUs: 1\n  * Mesa llvmpipe\n    Driver: 4.5 (Core Profile) Mesa 22.3.6\n    Video driver: x11\n"),
            std::string::npos)
      << report;
}

TEST(CrashDump, ReadsWhatTheHandlerWritesAndKeepsACutDump) {
  const fs::path file = fs::temp_directory_path() / ("pm_dump_" + std::to_string(getpid()) + ".dump");
  const std::string head = std::string(pelmora::crash::k_dump_magic) +
                           "\npid 12\ntid 13\nsignal 8\ncode 1\nfault_address 0x4011ff\ninstruction_address 0x4011ff\n"
                           "thread_name Worker 01\nversion 0.1.0\ncommit abc\nexception two\\nlines \\\\ here\n"
                           "register Rax 0x2a\nframe 0x4011ff 1 0x11ff /opt/with blank/pelmora\nframe 0x1 0 0x0 \n";
  for (const bool complete : {true, false}) {
    std::ofstream(file, std::ios::binary) << head << (complete ? "gpu V\tN\tD\tx11\nend\n" : "");
    const auto dump = pelmora::crash::read_crash_dump(file);
    ASSERT_TRUE(dump) << dump.error();
    const CrashDump &d = dump.value();
    EXPECT_EQ(d.complete, complete);
    EXPECT_EQ(d.pid, 12);
    EXPECT_EQ(d.tid, 13);
    EXPECT_EQ(d.signal, 8);
    EXPECT_EQ(d.fault_address, 0x4011ffu);
    EXPECT_EQ(d.thread_name, "Worker 01");
    EXPECT_EQ(d.exception, CrashDump::Exception::STD);
    EXPECT_EQ(d.exception_text, "two\nlines \\ here");
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_TRUE(d.frames[0].exact);
    EXPECT_EQ(d.frames[0].object_address, 0x11ffu);
    EXPECT_EQ(d.frames[0].object_path, "/opt/with blank/pelmora");
    EXPECT_EQ(d.frames[1].object_path, "");
    EXPECT_EQ(d.gpus.size(), complete ? 1u : 0u);
  }
  std::ofstream(file, std::ios::binary) << "not a dump\n";
  EXPECT_FALSE(pelmora::crash::read_crash_dump(file));
  fs::remove(file);
}

}  // namespace
