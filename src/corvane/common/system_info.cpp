/*
 * Reads facts about the machine from text files under /proc, /sys and os-release, with uname and
 * the C library's sysinfo as fallbacks. Small helpers load a file, split it into keys and values
 * and parse numbers; a file that can't be read becomes an empty text, which the parsers turn into
 * "unknown" instead of an error. The query functions take their paths from a Sources value and
 * read afresh on each call. Two pieces of state are shared: the published SystemInfo pointer,
 * which is atomic, and the GPU list, which has a mutex.
 */
#include "corvane/common/system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/sdl/sdl3.h"

namespace corvane {

namespace {
using sysinfo::CpuInfo;
using sysinfo::Sources;

// Not owned: whoever publishes an object must keep it alive and unchanged while readers may use
// it.
std::atomic<const SystemInfo *> g_info{nullptr};

// Streams to the end of the file rather than asking for its size, since files under /proc report a
// size of 0. A missing file gives an empty string.
std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string trim(std::string s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Reads a whole decimal number (surrounding blanks allowed), or `fallback`.
int64_t to_number(const std::string &text, int64_t fallback) {
  const std::string t = trim(text);
  // Without this check an empty text would pass as the number 0, because strtoll stops at once on
  // the terminator.
  if (t.empty()) return fallback;
  char *end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  // Text left over after the digits makes the whole value invalid: "12 kB" gives the fallback, not
  // 12.
  return end != nullptr && *end == '\0' ? int64_t(v) : fallback;
}

// "32K", "512K", "16M": sizes of the cache files.
int64_t to_bytes(const std::string &text) {
  std::string t = trim(text);
  if (t.empty()) return -1;
  int64_t unit = 1;
  switch (t.back()) {
    case 'K': unit = 1024; break;
    case 'M': unit = 1024 * 1024; break;
    case 'G': unit = 1024 * 1024 * 1024; break;
    default: break;
  }
  // The suffix must go before to_number, which accepts digits only: "512K" becomes 512 * 1024 =
  // 524288. Without a suffix the number counts as bytes.
  if (unit != 1) t.pop_back();
  const int64_t n = to_number(t, -1);
  return n < 0 ? -1 : n * unit;
}

// "Key\t: value" lines of /proc/cpuinfo and /proc/meminfo, one map per blank-line block.
std::vector<std::map<std::string, std::string>> key_value_blocks(const std::string &text, char separator) {
  // Starts with one empty map, so blocks.back() is valid from the first line. Several blank lines
  // in a row open only one new block, and an unused last one is removed, so empty text gives an
  // empty vector.
  std::vector<std::map<std::string, std::string>> blocks(1);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (trim(line).empty()) {
      if (!blocks.back().empty()) blocks.emplace_back();
      continue;
    }
    // Splits at the first separator only, so a value may itself contain colons.
    const size_t at = line.find(separator);
    if (at == std::string::npos) continue;
    blocks.back()[trim(line.substr(0, at))] = trim(line.substr(at + 1));
  }
  if (blocks.back().empty()) blocks.pop_back();
  return blocks;
}

// An absent key and an empty value look the same to the caller.
std::string value_of(const std::map<std::string, std::string> &m, const std::string &key) {
  const auto it = m.find(key);
  return it == m.end() ? std::string() : it->second;
}

// os-release: KEY=value, the value possibly in double or single quotes.
std::map<std::string, std::string> os_release(const std::string &path) {
  std::map<std::string, std::string> out;
  std::istringstream in(read_text(path));
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    // The search comes first: once a '=' is found the line is not empty, and line[0] can be read.
    if (eq == std::string::npos || line[0] == '#') continue;
    std::string v = trim(line.substr(eq + 1));
    // The length check keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    out[trim(line.substr(0, eq))] = v;
  }
  return out;
}

// Data or unified cache sizes of one CPU by level (1 to 3), -1 where absent.
void read_caches(const std::string &cpu_folder, CpuInfo &cpu) {
  int found = 0;
  for (int index = 0; index < 16; ++index) {
    const std::string dir = cpu_folder + "/cache/index" + std::to_string(index);
    const std::string level = trim(read_text(dir + "/level"));
    if (level.empty()) continue;
    // Level 1 usually has separate instruction and data entries; skipping the former leaves the
    // slot to the data cache.
    if (trim(read_text(dir + "/type")) == "Instruction") continue;
    const int64_t size = to_bytes(read_text(dir + "/size"));
    int64_t *slot = level == "1" ? &cpu.l1_cache : level == "2" ? &cpu.l2_cache : level == "3" ? &cpu.l3_cache : nullptr;
    // The first usable entry of a level wins, so `found` counts filled slots and can't pass 3.
    if (slot != nullptr && *slot < 0 && size >= 0) {
      *slot = size;
      ++found;
    }
  }
  if (found < 3) {
    std::string missing;
    const std::pair<const char *, int64_t> levels[] = {{"L1", cpu.l1_cache}, {"L2", cpu.l2_cache}, {"L3", cpu.l3_cache}};
    for (const auto &[name, size] : levels)
      if (size < 0) missing += missing.empty() ? name : std::string(", ") + name;
    std::printf("Exception in CPU Cache: %s not found under %s/cache\n", missing.c_str(), cpu_folder.c_str());
  }
}

int64_t meminfo_bytes(const Sources &sources, const std::string &key) {
  const auto blocks = key_value_blocks(read_text(sources.proc + "/meminfo"), ':');
  if (blocks.empty()) return -1;
  std::string v = value_of(blocks[0], key);  // "24678068 kB"
  // "24678068 kB" loses its last three characters and becomes 24678068 * 1024 = 25270341632. A
  // missing key arrives as an empty text and gives -1.
  if (v.size() > 3 && v.compare(v.size() - 3, 3, " kB") == 0) {
    const int64_t kb = to_number(v.substr(0, v.size() - 3), -1);
    return kb < 0 ? -1 : kb * 1024;
  }
  return to_number(v, -1);
}

std::mutex g_gpu_mutex;
std::vector<sysinfo::GpuInfo> g_gpus;

}  // namespace

void gather_system_info(SystemInfo &info) {
  const char *user = std::getenv("USER");
  if (user == nullptr) user = std::getenv("USERNAME");
  info.user_name = user != nullptr ? user : "";
  info.platform = SDL_GetPlatform();
  info.os_version.clear();
  int major = 0, minor = 0;
  // Both numbers must parse: a kernel release of "6.8.0-45-generic" gives "6.8", and anything
  // without two numbers leaves the text empty.
  if (std::sscanf(sysinfo::query_os().version.c_str(), "%d.%d", &major, &minor) == 2)
    info.os_version = std::to_string(major) + "." + std::to_string(minor);
  info.detail_1.clear();
  info.detail_2 = "N/A";
  info.detail_3.clear();
  info.details.clear();
}

// The acquire pairs with the release in publish_system_info, so a reader that gets the pointer
// also sees the filled object.
const SystemInfo *system_info() { return g_info.load(std::memory_order_acquire); }
void publish_system_info(const SystemInfo *info) { g_info.store(info, std::memory_order_release); }

namespace sysinfo {

// Each /proc/cpuinfo block is one logical processor. Blocks are grouped by "physical id" into
// packages, whose common fields come from the first block, and the cache and clock files are then
// read for that first processor only.
std::vector<CpuInfo> query_cpus(const Sources &sources) {
  struct Package {
    CpuInfo info;
    std::set<std::string> cores;
    int logical = 0;
    int first_cpu = -1;
    std::string cores_field, siblings_field;
  };
  // Keeps packages in order of appearance; the map alone would sort the ids as text and put "10"
  // before "2".
  std::vector<std::string> order;
  std::map<std::string, Package> packages;
  for (const auto &block : key_value_blocks(read_text(sources.proc + "/cpuinfo"), ':')) {
    const std::string processor = value_of(block, "processor");
    if (processor.empty()) continue;
    std::string package_id = value_of(block, "physical id");
    if (package_id.empty()) package_id = "0";
    auto [it, added] = packages.try_emplace(package_id);
    Package &p = it->second;
    if (added) {
      order.push_back(package_id);
      p.first_cpu = int(to_number(processor, 0));
      p.info.model = value_of(block, "model name");
      p.info.vendor = value_of(block, "vendor_id");
      const std::string mhz = value_of(block, "cpu MHz");
      // Adding 0.5 rounds to the nearest whole number: 2899.6 becomes 2900.
      if (!mhz.empty()) p.info.current_clock_mhz = int64_t(std::atof(mhz.c_str()) + 0.5);
      std::istringstream flags(value_of(block, "flags"));
      for (std::string f; flags >> f;) p.info.flags.push_back(f);
      p.cores_field = value_of(block, "cpu cores");
      p.siblings_field = value_of(block, "siblings");
    }
    ++p.logical;
    // A block without "core id" adds the empty string, which marks below that the cores can't be
    // told apart.
    p.cores.insert(value_of(block, "core id"));
  }

  std::vector<CpuInfo> out;
  for (const std::string &id : order) {
    Package &p = packages[id];
    CpuInfo cpu = p.info;
    cpu.id = int32_t(out.size());
    cpu.logical_cores = p.logical;
    // Prefers the "cpu cores" field. Without it, 8 logical processors with core ids 0 to 3 give 4
    // cores; if any of them lacked an id, the logical count is used.
    cpu.physical_cores = int32_t(to_number(p.cores_field, p.cores.count("") ? p.logical : int64_t(p.cores.size())));
    const std::string cpu_folder = sources.sys + "/devices/system/cpu/cpu" + std::to_string(p.first_cpu);
    const int64_t max_khz = to_number(read_text(cpu_folder + "/cpufreq/cpuinfo_max_freq"), -1);
    // The file is in kHz, so 3600000 becomes 3600. Without it the current clock stands in, which
    // may itself be -1.
    cpu.max_clock_mhz = max_khz > 0 ? max_khz / 1000 : cpu.current_clock_mhz;
    read_caches(cpu_folder, cpu);
    out.push_back(std::move(cpu));
  }
  return out;
}

OsInfo query_os(const Sources &sources) {
  OsInfo os;
  const auto release = os_release(sources.os_release);
  os.caption = value_of(release, "PRETTY_NAME");
  if (os.caption.empty()) os.caption = value_of(release, "NAME");
  os.build_number = value_of(release, "BUILD_ID");
  if (os.build_number.empty()) os.build_number = value_of(release, "VERSION_ID");
  os.version = trim(read_text(sources.proc + "/sys/kernel/osrelease"));
  utsname u{};
  if (uname(&u) == 0) {
    // The running kernel's release is used only with the default /proc, so a fixture tree without
    // the file gives an empty version rather than the host's.
    if (os.version.empty() && sources.proc == Sources{}.proc) os.version = u.release;
    os.is_64bit = std::string(u.machine).find("64") != std::string::npos;
  }
  return os;
}

MemoryInfo query_memory(const Sources &sources) {
  MemoryInfo memory;
  memory.total = meminfo_bytes(sources, "MemTotal");
  // The word struct here and the leading :: in the call pick the C library's type and function;
  // the bare name means the enclosing namespace.
  struct sysinfo s {};
  if (memory.total < 0 && sources.proc == Sources{}.proc && ::sysinfo(&s) == 0)
    memory.total = int64_t(s.totalram) * int64_t(s.mem_unit);
  if (memory.total < 0) memory.total = 0;
  return memory;
}

int64_t free_physical_memory(const Sources &sources) {
  const int64_t v = meminfo_bytes(sources, "MemFree");
  struct sysinfo s {};
  // freeram is counted in units of mem_unit bytes, hence the product.
  if (v < 0 && sources.proc == Sources{}.proc && ::sysinfo(&s) == 0) return int64_t(s.freeram) * int64_t(s.mem_unit);
  return v;
}

int64_t available_physical_memory(const Sources &sources) { return meminfo_bytes(sources, "MemAvailable"); }

std::vector<GpuInfo> query_gpus() {
  // The list is copied under the lock, so callers keep a snapshot that a later set_gpus does not
  // change.
  std::lock_guard<std::mutex> lock(g_gpu_mutex);
  return g_gpus;
}

void set_gpus(std::vector<GpuInfo> gpus) {
  std::lock_guard<std::mutex> lock(g_gpu_mutex);
  g_gpus = std::move(gpus);
}

}  // namespace sysinfo
}  // namespace corvane
