// The crash report's layout and the dump it is made from.
#include "pelmora/crash_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/stacktrace/stacktrace.h"

namespace {

namespace fs = std::filesystem;
using pelmora::crash::CrashDump;

// A file that cannot be opened reads as an empty string, so a missing report shows up as a failed
// text check and not as an exception.
std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes the report once through a ReportStream that feeds two string streams and returns the text
// of one. Both must end up equal, so each test that gets its report here also checks the doubled
// output.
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
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // With no signal set, the version block comes first, and the empty thread name still leaves a
  // blank after its label.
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
  // A register is shown as 16 hex digits and as a right-aligned decimal number: 0x401234 becomes
  // 0x0000000000401234 and 4198964.
  dump.registers = {{"Rax", 0x2a}, {"Rip", 0x401234}};
  // The raw backtrace is printed from these two entries, the stack trace from the four resolved
  // frames below. The lists are passed separately and may differ in length.
  dump.frames = {{0x401234, true, 0x1234, "/bin/x"}, {0x401300, false, 0x1300, "/bin/x"}};
  std::vector<platform::StackFrame> frames(4);
  // The first frame is complete. The second has no line number and no symbol, so it prints <no
  // symbol> and a bare file name. The third has neither file nor object, so nothing follows the @.
  // The fourth has the same path as source file and object, and the "in" part is dropped.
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
  // L2 and L3 are left at their defaults and must appear as -1 B, which tells an unknown size from
  // a real one.
  cpu.l1_cache = 32768;
  cpu.flags = {"sse4_1", "avx2"};
  facts.cpus = {cpu};
  facts.os = {"Debian GNU/Linux 12 (bookworm)", "12", "6.1.0-18-amd64", true};
  // The shifts are done in long long because 16 << 30 does not fit in a 32-bit int. The result,
  // 17179869184 bytes, is printed beside its value of 16.0 GiB.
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
  // After the magic line, a line is a key, a blank and the value. A frame's path runs to the end
  // of its line, so it may hold blanks or be empty. The exception text is escaped: a backslash and
  // n in the file stand for a line break, two backslashes for one.
  const std::string head = std::string(pelmora::crash::k_dump_magic) +
                           "\npid 12\ntid 13\nsignal 8\ncode 1\nfault_address 0x4011ff\ninstruction_address 0x4011ff\n"
                           "thread_name Worker 01\nversion 0.1.0\ncommit abc\nexception two\\nlines \\\\ here\n"
                           "register Rax 0x2a\nframe 0x4011ff 1 0x11ff /opt/with blank/pelmora\nframe 0x1 0 0x0 \n";
  // The second pass leaves out the gpu and end lines, as if writing had stopped early. Such a dump
  // must still be read: only the complete flag and the GPU list may differ.
  for (const bool complete : {true, false}) {
    // The temporary stream truncates the file on opening and closes it at the end of this
    // statement, so the reader below sees all the bytes of this pass and none of the last.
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
    // The checks below index the frames, so a wrong count has to end the test here.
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

// What is not a dump the handler wrote is refused at once, never waited on or read whole.
TEST(CrashDump, RefusesWhatIsNoRegularFileOrTooLarge) {
  const fs::path folder = fs::temp_directory_path() / ("pm_dumps_" + std::to_string(getpid()));
  fs::create_directories(folder);
  // A valid beginning, so that the link and the oversized file are refused for what they are and
  // not for their contents.
  const std::string head = std::string(pelmora::crash::k_dump_magic) + "\npid 1\n";
  const struct {
    const char *name;
    std::function<void(const fs::path &)> make;
    std::string error;
  } cases[] = {
      {"fifo", [](const fs::path &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "Not a regular file: "},
      {"link to a dump", [&](const fs::path &p) {
         // The target is a complete dump, which leaves the link itself as the only reason to
         // refuse it.
         std::ofstream(folder / "real") << head << "end\n";
         fs::create_symlink(folder / "real", p);
       }, "Cannot open crash dump "},
      {"too large", [&](const fs::path &p) {
         std::ofstream(p) << head;
         // Growing the file by resizing puts it one byte over the limit without writing a megabyte
         // of data.
         fs::resize_file(p, pelmora::crash::k_max_dump_bytes + 1);
       }, "Crash dump larger than 1048576 bytes: "},
      {"folder", [](const fs::path &p) { fs::create_directory(p); }, "Not a regular file: "},
  };
  for (const auto &c : cases) {
    const fs::path p = folder / (std::string(c.name) + ".dump");
    c.make(p);
    // The FIFO has no writer, so a plain blocking open for reading would hang the test here.
    const auto dump = pelmora::crash::read_crash_dump(p);
    ASSERT_FALSE(dump) << c.name;
    EXPECT_EQ(dump.error().message, c.error + p.string()) << c.name;
  }
  // At the limit it is still read.
  const fs::path largest = folder / "largest.dump";
  // The filler is sized so that head, filler and the four characters of "\nend" add up to exactly
  // the limit. It forms one long line of no known key, which must not make the read fail.
  std::ofstream(largest) << head << std::string(pelmora::crash::k_max_dump_bytes - head.size() - 4, '#') << "\nend";
  ASSERT_EQ(fs::file_size(largest), pelmora::crash::k_max_dump_bytes);
  EXPECT_TRUE(pelmora::crash::read_crash_dump(largest));
  fs::remove_all(folder);
}

TEST(CrashDump, NamesOfDumps) {
  for (const char *name : {"crashinfo.P1.T1.dump", "crashinfo.P123.T4567.dump"})
    EXPECT_TRUE(pelmora::crash::is_dump_file_name(name)) << name;
  // The whole name has to match: an added suffix or prefix, a missing or signed number, a letter
  // for a digit and a trailing slash are each enough to refuse it.
  for (const char *name : {"crashinfo.P1.T1.dump.tried", "crashinfo.P.T1.dump", "crashinfo.P1.T1.log", "crashinfo.P1.Tx.dump",
                           "xcrashinfo.P1.T1.dump", "crashinfo.P1.T1.dump/", "crashinfo.P-1.T1.dump", ""})
    EXPECT_FALSE(pelmora::crash::is_dump_file_name(name)) << name;
}

// A function of this executable whose address is put into the frames below, so the symbol they
// must resolve to is known.
__attribute__((noinline)) int pm_report_test_function() { return int(getpid()) + 1; }

// A dump can name any file as an object: each file is read once however it is spelled, and
// only a regular ELF file is read at all.
TEST(CrashReport, ResolvesEachObjectFileOnceAndOnlyRegularElfFiles) {
  platform::prepare_safe_capture();
  platform::SafeObjectFrame where;
  const auto address = reinterpret_cast<uintptr_t>(&pm_report_test_function);
  ASSERT_TRUE(platform::safe_object_frame({address, true}, &where));
  // The canonical path is the base of the spellings below, and the target of the link.
  const fs::path exe = fs::canonical(where.object_path);
  const fs::path folder = fs::temp_directory_path() / ("pm_objects_" + std::to_string(getpid()));
  fs::create_directories(folder / "sub");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::ofstream(folder / "text") << "not an object file";
  fs::create_symlink(exe, folder / "link");

  CrashDump dump;
  std::vector<std::string> spellings{exe.string(), (folder / "link").string()};
  // Each round adds two spellings, so there are 2 + 40 * 2 = 82 entries. The first form puts one
  // to five extra "/" or "/." before the file name; for i = 3 it is four times "/.". The second
  // goes up and back down through the parent folder, then adds i more slashes.
  for (int i = 0; i < 40; ++i) {
    std::string s = exe.parent_path().string();
    for (int j = 0; j <= i % 5; ++j) s += i % 2 ? "/." : "/";
    spellings.push_back(s + "/" + exe.filename().string());
    spellings.push_back(exe.parent_path().string() + "/../" + exe.parent_path().filename().string() + std::string(i, '/') +
                        "/" + exe.filename().string());
  }
  for (const std::string &path : spellings) dump.frames.push_back({address, true, where.object_address, path});
  // Frames before this index must resolve, those from it on must not.
  const size_t unreadable = dump.frames.size();
  // None of these is a regular ELF file. Reading the FIFO would block and /dev/zero has no end, so
  // they have to be turned down before their contents are read.
  for (const std::string &path : {(folder / "fifo").string(), (folder / "text").string(), std::string("/dev/zero"),
                                  (folder / "missing").string(), (folder / "sub").string()})
    dump.frames.push_back({address, true, where.object_address, path});

  // More spellings than files are read: all of them resolve only if they count as one file.
  ASSERT_GT(spellings.size(), pelmora::crash::k_max_object_files);
  // The result has one frame for each dump frame, in the same order, even where nothing could be
  // resolved. The loop below relies on that when it compares by index.
  const std::vector<platform::StackFrame> frames = pelmora::crash::resolve_frames(dump);
  ASSERT_EQ(frames.size(), dump.frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].object_path, dump.frames[i].object_path) << "as the dump names it";
    EXPECT_EQ(frames[i].address, address);
    if (i < unreadable)
      EXPECT_EQ(frames[i].symbol.rfind("pm_report_test_function", 0), 0u) << dump.frames[i].object_path;
    else
      EXPECT_EQ(frames[i].symbol, "") << dump.frames[i].object_path;
  }
  fs::remove_all(folder);
}

// The report is a new private file: a link planted in its place is replaced, not followed.
TEST(CrashReport, ReplacesALinkPlantedWhereTheReportGoes) {
  const fs::path folder = fs::temp_directory_path() / ("pm_report_link_" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "victim") << "root's file\n";
  fs::create_symlink(folder / "victim", folder / "crashinfo.P12.T13.log");
  // The dump's numbers give the report its name, crashinfo.P12.T13.log, which is the path the link
  // already occupies. The log line holds two backslashes in the file and must show one in the
  // report.
  std::ofstream(folder / "crashinfo.P12.T13.dump")
      << pelmora::crash::k_dump_magic << "\npid 12\ntid 13\nsignal 11\nlog a \\\\ backslash\nlog the last line\nend\n";
  const auto report = pelmora::crash::report_dump(folder / "crashinfo.P12.T13.dump", false);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report.value(), folder / "crashinfo.P12.T13.log");
  // Writing through the link would have changed this file.
  EXPECT_EQ(read_file(folder / "victim"), "root's file\n");
  EXPECT_FALSE(fs::is_symlink(report.value()));
  EXPECT_EQ(fs::status(report.value()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(read_file(report.value()).find("\nLast log lines:\na \\ backslash\nthe last line\n\n\n"), std::string::npos)
      << read_file(report.value());
  // The dump is gone once its report has been written.
  EXPECT_FALSE(fs::exists(folder / "crashinfo.P12.T13.dump"));
  fs::remove_all(folder);
}

}  // namespace
