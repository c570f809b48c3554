/*
 * Checks the processor, memory, operating system and graphics queries in two ways. One test
 * compares the live machine with figures read through sysconf, uname, sysinfo and small file
 * readers. The fixture tests build a fake /proc and /sys tree in a temporary directory and pass
 * its paths in through Sources, so exact values can be demanded. Graphics data is not queried from
 * the system at all: it is whatever was last handed to set_gpus.
 */
#include "corvane/common/system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
namespace si = corvane::sysinfo;

// Returns the trimmed value of the first line that begins with the key. A file that can't be
// opened gives no lines and so an empty string, the same as a missing key.
std::string first_value(const std::string &path, const std::string &key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) {
      // Splits at the first colon or equals sign, which serves both "model name : X" and
      // PRETTY_NAME="X". Without either, npos + 1 wraps to 0 and the whole line is kept.
      std::string v = line.substr(line.find_first_of(":=") + 1);
      v.erase(0, v.find_first_not_of(" \t\""));
      // For a value of nothing but blanks and quotes the search gives npos, which wraps to 0 here,
      // so the result is empty and not an error.
      v.erase(v.find_last_not_of(" \t\"") + 1);
      return v;
    }
  return {};
}

int count_lines_starting(const std::string &path, const std::string &prefix) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
  return n;
}

// The figures must be the system's own, read here through other means where there are any.
TEST(SystemInformation, MatchesTheSystemsOwnFigures) {
  const std::vector<si::CpuInfo> cpus = si::query_cpus();
  ASSERT_FALSE(cpus.empty());
  int logical = 0;
  // There is one entry per processor package, so the logical cores must be summed before they can
  // be compared with the system-wide count.
  for (const si::CpuInfo &cpu : cpus) logical += cpu.logical_cores;
  EXPECT_EQ(logical, count_lines_starting("/proc/cpuinfo", "processor"));
  EXPECT_EQ(logical, sysconf(_SC_NPROCESSORS_CONF));
  EXPECT_EQ(cpus[0].id, 0);
  EXPECT_EQ(cpus[0].model, first_value("/proc/cpuinfo", "model name"));
  EXPECT_EQ(cpus[0].vendor, first_value("/proc/cpuinfo", "vendor_id"));
  EXPECT_GE(cpus[0].physical_cores, 1);
  EXPECT_LE(cpus[0].physical_cores, cpus[0].logical_cores);
  EXPECT_FALSE(cpus[0].flags.empty());

  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  const si::OsInfo os = si::query_os();
  EXPECT_EQ(os.version, u.release);
  EXPECT_EQ(os.is_64bit, std::string(u.machine) == "x86_64" || std::string(u.machine) == "aarch64");
  EXPECT_EQ(os.caption, first_value("/etc/os-release", "PRETTY_NAME="));
  EXPECT_FALSE(os.caption.empty());

  struct sysinfo s {};
  ASSERT_EQ(::sysinfo(&s), 0);
  // The kernel reports these sizes in units of mem_unit bytes. Holding the unit as 64 bits keeps
  // the products below from overflowing.
  const int64_t unit = s.mem_unit;
  EXPECT_EQ(si::query_memory().total, int64_t(s.totalram) * unit);
  const int64_t free = si::free_physical_memory();
  const int64_t available = si::available_physical_memory();
  // Read again after the two queries, so that the free figure compared below is as close in time
  // to them as possible.
  ASSERT_EQ(::sysinfo(&s), 0);
  // Free memory moves while we look; a quarter of a gigabyte of slack.
  EXPECT_NEAR(double(free), double(int64_t(s.freeram) * unit), 256.0 * 1024 * 1024);
  EXPECT_GT(available, 0);
  EXPECT_LE(available, int64_t(s.totalram) * unit);
  EXPECT_NE(available, free) << "available and free are two figures";
}

class SystemInformationFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's trees; the
    // removal clears anything left under the same id. The directory itself is first made by
    // write(), so a test that writes nothing has no root at all.
    root = fs::temp_directory_path() / ("pm_sysinfo_" + std::to_string(getpid()));
    fs::remove_all(root);
    sources.proc = (root / "proc").string();
    sources.sys = (root / "sys").string();
    sources.os_release = (root / "os-release").string();
  }
  void TearDown() override { fs::remove_all(root); }
  void write(const fs::path &relative, const std::string &text) {
    fs::create_directories((root / relative).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // a query reads it. An existing file is replaced.
    std::ofstream(root / relative) << text;
  }
  void cache(int cpu, int index, int level, const char *type, const char *size) {
    const std::string dir = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cache/index" + std::to_string(index);
    write(dir + "/level", std::to_string(level) + "\n");
    write(dir + "/type", std::string(type) + "\n");
    write(dir + "/size", std::string(size) + "\n");
  }

  fs::path root;
  si::Sources sources;
};

TEST_F(SystemInformationFixture, PackagesCachesAndMissingValues) {
  std::string cpuinfo;
  // Four processors in two packages: p / 2 puts 0 and 1 in package 0, and 2 and 3 in package 1.
  // The cache files below are written for processors 0 and 2, the first of each package.
  for (int p = 0; p < 4; ++p)
    cpuinfo += "processor\t: " + std::to_string(p) + "\nvendor_id\t: GenuineTest\nmodel name\t: Test CPU " +
               std::to_string(p / 2) + "\ncpu MHz\t\t: 2999.6\nphysical id\t: " + std::to_string(p / 2) +
               "\nsiblings\t: 2\ncore id\t\t: 0\ncpu cores\t: 1\nflags\t\t: fpu sse2 avx2\n\n";
  write("proc/cpuinfo", cpuinfo);
  cache(0, 0, 1, "Data", "48K");
  cache(0, 1, 1, "Instruction", "32K");
  cache(0, 2, 2, "Unified", "2048K");
  cache(2, 0, 1, "Data", "32K");
  cache(2, 2, 2, "Unified", "1M");
  cache(2, 3, 3, "Unified", "32768K");
  // cpufreq files count in kHz, so 4500000 becomes 4500 MHz. Package 0 gets no such file and has
  // to fall back on its current clock, 2999.6 rounded to 3000.
  write("sys/devices/system/cpu/cpu2/cpufreq/cpuinfo_max_freq", "4500000\n");

  // The query reports an absent cache level on standard output, so the text is captured to check
  // that package 0 is named for its missing L3 and package 1 is not.
  testing::internal::CaptureStdout();
  const std::vector<si::CpuInfo> cpus = si::query_cpus(sources);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(cpus.size(), 2u);
  EXPECT_EQ(cpus[0].id, 0);
  EXPECT_EQ(cpus[1].id, 1);
  EXPECT_EQ(cpus[1].model, "Test CPU 1");
  EXPECT_EQ(cpus[0].vendor, "GenuineTest");
  EXPECT_EQ(cpus[0].logical_cores, 2);
  EXPECT_EQ(cpus[0].physical_cores, 1);
  EXPECT_EQ(cpus[0].current_clock_mhz, 3000);
  EXPECT_EQ(cpus[0].max_clock_mhz, 3000) << "no cpufreq: the current clock";
  EXPECT_EQ(cpus[1].max_clock_mhz, 4500);
  EXPECT_EQ(cpus[0].l1_cache, 48 * 1024) << "the data cache, not the instruction cache";
  EXPECT_EQ(cpus[0].l2_cache, 2048 * 1024);
  EXPECT_EQ(cpus[0].l3_cache, -1);
  EXPECT_EQ(cpus[1].l2_cache, 1024 * 1024);
  EXPECT_EQ(cpus[1].l3_cache, 32 * 1024 * 1024);
  EXPECT_EQ(cpus[0].flags, (std::vector<std::string>{"fpu", "sse2", "avx2"}));
  EXPECT_EQ(printed.rfind("Exception in CPU Cache: L3", 0), 0u) << printed;
  EXPECT_EQ(printed.find("cpu2"), std::string::npos) << "package 1 has all three levels";

  write("proc/meminfo", "MemTotal:       16384 kB\nMemFree:         1024 kB\nMemAvailable:    8192 kB\n");
  EXPECT_EQ(si::query_memory(sources).total, 16384 * 1024);
  EXPECT_TRUE(si::query_memory(sources).modules.empty());
  EXPECT_EQ(si::free_physical_memory(sources), 1024 * 1024);
  EXPECT_EQ(si::available_physical_memory(sources), 8192 * 1024);

  // Covers a value in single quotes and one with no quotes; the quotes must go while the brackets
  // inside the name stay.
  write("os-release", "NAME=\"Test OS\"\nPRETTY_NAME='Test OS 7 (quiet)'\nVERSION_ID=7\n");
  write("proc/sys/kernel/osrelease", "6.1.0-test\n");
  const si::OsInfo os = si::query_os(sources);
  EXPECT_EQ(os.caption, "Test OS 7 (quiet)");
  EXPECT_EQ(os.build_number, "7");
  EXPECT_EQ(os.version, "6.1.0-test");
}

TEST_F(SystemInformationFixture, NothingToReadGivesTheStartingValues) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(si::query_cpus(sources).empty());
  testing::internal::GetCapturedStdout();
  const si::OsInfo os = si::query_os(sources);
  EXPECT_TRUE(os.caption.empty());
  EXPECT_TRUE(os.version.empty());
  // An unreadable figure is -1, which can't be mistaken for a machine with 0 bytes free. The total
  // keeps its starting value of 0 instead.
  EXPECT_EQ(si::free_physical_memory(sources), -1);
  EXPECT_EQ(si::available_physical_memory(sources), -1);
  EXPECT_EQ(si::query_memory(sources).total, 0);
}

TEST(SystemInformation, GpusAreWhatTheGraphicsLayerReported) {
  si::set_gpus({});
  EXPECT_TRUE(si::query_gpus().empty());
  si::set_gpus({{"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 22.3.6", "x11"}});
  ASSERT_EQ(si::query_gpus().size(), 1u);
  EXPECT_EQ(si::query_gpus()[0].video_driver, "x11");
  // The list outlives the test, so it is emptied again for whatever runs next.
  si::set_gpus({});
}

}  // namespace
