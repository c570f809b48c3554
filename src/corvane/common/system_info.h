// corvane::SystemInfo and corvane::sysinfo: what the program knows of the machine, from the system's own sources.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane {

// The little system description gathered at start-up.
struct SystemInfo {
  std::string user_name;
  std::string platform;
  std::string os_version;  // "major.minor"
  // Three further texts and a map that this platform leaves at their defaults.
  std::string detail_1;
  std::string detail_2 = "N/A";
  std::string detail_3;
  std::map<std::string, std::string> details;
};

void gather_system_info(SystemInfo &info);

// Published by the start-up job; null before it has run.
const SystemInfo *system_info();
void publish_system_info(const SystemInfo *info);

// The machine as the crash report describes it. Linux sources: /proc/cpuinfo and the CPU
// caches under /sys, /proc/meminfo (else sysinfo), uname and /etc/os-release; the graphics
// adapters are what the graphics layer reported (set_gpus). Unknown numbers stay -1 (CPU)
// or 0, unknown texts empty. Nothing here switches the locale or caches a reading.
namespace sysinfo {

// One processor package.
struct CpuInfo {
  int32_t id = -1;  // position, from 0
  std::string model;
  std::string vendor;
  int32_t physical_cores = -1;
  int32_t logical_cores = -1;
  int64_t max_clock_mhz = -1;
  int64_t current_clock_mhz = -1;
  int64_t l1_cache = -1;  // bytes: level-1 data cache of one core
  int64_t l2_cache = -1;
  int64_t l3_cache = -1;
  std::vector<std::string> flags;
};

struct OsInfo {
  std::string caption;       // PRETTY_NAME of os-release
  std::string build_number;  // BUILD_ID, else VERSION_ID
  std::string version;       // the kernel release
  bool is_64bit = false;     // the machine name holds "64"
};

// Per-module facts need the firmware tables, which only root may read: Linux gives none.
struct MemoryModule {
  int32_t index = 0;
  std::string vendor;
  std::string name;
  std::string part_number;
  std::string serial_number;
  int64_t capacity = 0;
  int64_t clock_hz = 0;
};

struct MemoryInfo {
  std::vector<MemoryModule> modules;
  int64_t total = 0;  // bytes of physical memory the system manages
};

struct GpuInfo {
  std::string vendor;
  std::string name;
  std::string driver_version;
  std::string video_driver;  // the window system's driver
  int64_t memory = 0;
  int64_t frequency_mhz = 0;
  int32_t cores = 0;
};

// Where the readings come from; tests point them at fixture trees.
struct Sources {
  std::string proc = "/proc";
  std::string sys = "/sys";
  std::string os_release = "/etc/os-release";
};

// When fewer than three cache levels are found, "Exception in CPU Cache: " and what is
// missing go to standard output; the missing sizes stay -1.
std::vector<CpuInfo> query_cpus(const Sources &sources = {});
OsInfo query_os(const Sources &sources = {});
MemoryInfo query_memory(const Sources &sources = {});
// Bytes; -1 when unknown. "Free" is unused memory; "available" also counts what the
// kernel gives back on demand (caches), the figure that says how much a program can get.
int64_t free_physical_memory(const Sources &sources = {});
int64_t available_physical_memory(const Sources &sources = {});
std::vector<GpuInfo> query_gpus();
void set_gpus(std::vector<GpuInfo> gpus);

}  // namespace sysinfo
}  // namespace corvane
