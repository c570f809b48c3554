/*
 * Keeps a mutex-guarded map of live job-system resources, keyed by control block, and turns it
 * into text reports. Control blocks call the notify functions, which go through the process-wide
 * hooks to the installed tracker and end in apply_created or apply_destroyed. Reports that measure
 * memory hold the same mutex through a ReportScope while they call the records' usage functions.
 * Such a call can end a resource on the reporting thread, so hook calls from that thread are
 * queued and replayed after the report, while other threads wait for the mutex.
 */
#include "corvane/common/resource_tracker.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "corvane/common/format_bytes.h"
#include "corvane/common/type_name.h"

namespace corvane {

namespace {

constexpr uint64_t k_listing_threshold = 10000;
constexpr const char *k_dim_on = "\x1b[2m";
constexpr const char *k_dim_off = "\x1b[0m";

// Copies at most 127 bytes so that the terminator fits: a text of 200 bytes leaves 127 and a zero
// in dst[127]. Bytes behind the terminator keep their old content, so read the result as a C
// string.
void copy_cut(char (&dst)[128], std::string_view src) {
  const size_t n = std::min(src.size(), sizeof(dst) - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The width only cuts and never pads; std::string::npos keeps the whole name. A null type gives
// "?".
std::string short_type_name(const std::type_info *type, size_t width) {
  std::string text = type != nullptr ? readable_type_name(*type) : std::string("?");
  if (text.size() > width) text.resize(width);
  return text;
}

// The hook record stores plain function pointers, which carry no object, so the tracker comes in
// as an argument.
void hook_created(ResourceTracker *tracker, void *block, const void *value,
                  const std::type_info &type, ResourceUsageFunction usage, std::string_view name,
                  std::string_view description) {
  tracker->on_created(block, value, type, usage, name, description);
}

void hook_destroyed(ResourceTracker *tracker, void *block, const void *value,
                    const std::type_info &type, std::string_view name,
                    std::string_view description) {
  tracker->on_destroyed(block, value, type, name, description);
}

}  // namespace

// Built on the first call, so a control block made during static initialisation already finds it,
// with all three pointers null.
ResourceTrackerHooks &resource_tracker_hooks() {
  static ResourceTrackerHooks hooks;
  return hooks;
}

void notify_resource_created(void *control_block, const void *value, const std::type_info &type,
                             ResourceUsageFunction usage, std::string_view name,
                             std::string_view description) {
  ResourceTrackerHooks &hooks = resource_tracker_hooks();
  // This acquire pairs with the release store in install_hooks: a thread that sees the tracker
  // also sees the two hooks stored before it.
  ResourceTracker *tracker = hooks.tracker.load(std::memory_order_acquire);
  ResourceCreatedHook hook = hooks.created.load(std::memory_order_acquire);
  if (tracker != nullptr && hook != nullptr)
    hook(tracker, control_block, value, type, usage, name, description);
}

void notify_resource_destroyed(void *control_block, const void *value, const std::type_info &type,
                               std::string_view name, std::string_view description) {
  ResourceTrackerHooks &hooks = resource_tracker_hooks();
  ResourceTracker *tracker = hooks.tracker.load(std::memory_order_acquire);
  ResourceDestroyedHook hook = hooks.destroyed.load(std::memory_order_acquire);
  if (tracker != nullptr && hook != nullptr)
    hook(tracker, control_block, value, type, name, description);
}

// Holds the tracker's mutex for one report and applies the hook calls that the
// report's own usage functions caused once the report is done.
class ResourceTracker::ReportScope {
 public:
  explicit ReportScope(ResourceTracker &t) : m_t(t), m_lock(t.m_mutex) {
    // m_lock is built before this body runs, so the id is set, and later cleared, with the mutex
    // held. At most one thread is marked as reporting at a time.
    m_t.m_reporting_thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  ~ReportScope() {
    m_t.m_reporting_thread.store(std::thread::id(), std::memory_order_relaxed);
    // The replay runs under the mutex too, since m_lock is released only after this body. Arrival
    // order matters when an address is reused: "destroyed" then "created" for one block must drop
    // the old record and leave the new one.
    std::vector<Deferred> deferred = std::move(m_t.m_deferred);
    m_t.m_deferred.clear();
    m_t.m_ended_during_report.clear();
    for (const Deferred &d : deferred) {
      if (d.created)
        m_t.apply_created(d.control_block, d.value, *d.type, d.usage, d.name, d.description);
      else
        m_t.apply_destroyed(d.control_block, *d.type);
    }
  }
  ReportScope(const ReportScope &) = delete;
  ReportScope &operator=(const ReportScope &) = delete;

 private:
  ResourceTracker &m_t;
  std::lock_guard<std::mutex> m_lock;
};

ResourceTracker::~ResourceTracker() {
  ResourceTrackerHooks &hooks = resource_tracker_hooks();
  ResourceTracker *self = this;
  // Swaps in null only if this tracker is still the installed one; a tracker installed later keeps
  // its place. The two function pointers stay set, and the null tracker alone makes the notify
  // functions skip the call.
  hooks.tracker.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void ResourceTracker::install_hooks() {
  ResourceTrackerHooks &hooks = resource_tracker_hooks();
  hooks.created.store(&hook_created, std::memory_order_release);
  hooks.destroyed.store(&hook_destroyed, std::memory_order_release);
  // Must come after both hooks. In the other order a thread could find the tracker while a hook is
  // still null, and its notification would be dropped.
  hooks.tracker.store(this, std::memory_order_release);
}

void ResourceTracker::on_created(void *control_block, const void *value,
                                 const std::type_info &type, ResourceUsageFunction usage,
                                 std::string_view name, std::string_view description) {
  // Only the reporting thread can find its own id here, and it sees its own stores, so relaxed
  // order is enough. Going on to the lock below would lock a std::mutex twice on one thread.
  if (m_reporting_thread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    // The texts are copied into strings because the views need not stay valid until the replay.
    m_deferred.push_back({true, control_block, value, &type, usage, std::string(name),
                          std::string(description)});
    return;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  apply_created(control_block, value, type, usage, name, description);
}

void ResourceTracker::on_destroyed(void *control_block, const void *value,
                                   const std::type_info &type, std::string_view name,
                                   std::string_view description) {
  if (m_reporting_thread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    // The block may be freed as soon as this returns: the report must not measure it again.
    m_ended_during_report.insert(control_block);
    m_deferred.push_back({false, control_block, value, &type, nullptr, {}, {}});
    return;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  apply_destroyed(control_block, type);
}

void ResourceTracker::apply_created(void *control_block, const void *value,
                                    const std::type_info &type, ResourceUsageFunction usage,
                                    std::string_view name, std::string_view description) {
  // Makes a record for a new block and reuses the existing one on renewal. A renewed resource
  // stays one entry, with a new time and texts, and keeps its flag.
  TrackedResource &r = m_alive[control_block];
  r.created = monotonic_ns();
  copy_cut(r.name, name);
  copy_cut(r.description, description);
  r.value = value;
  r.type = &type;
  r.usage = usage;
}

void ResourceTracker::apply_destroyed(void *control_block, const std::type_info &type) {
  m_alive.erase(control_block);
  // Counts every destruction applied, even when the block had no record, for example because it
  // was created before the hooks were installed.
  ++m_dead[std::type_index(type)];
}

bool ResourceTracker::measure(const void *control_block, const TrackedResource &record,
                              ResourceUsage &out) {
  // On false, `out` is untouched; callers have counted the record by then and leave out only its
  // memory. The set is needed because m_alive still holds an ended block until the replay.
  if (record.usage == nullptr || m_ended_during_report.count(control_block) != 0) return false;
  out = record.usage(const_cast<void *>(control_block));
  return true;
}

// m, d and c are the declaration's with_memory, detail and colour. One pass over the live records
// fills the totals per type and writes the listed records on the way; the type lines and overall
// totals follow.
std::string ResourceTracker::format_resources(bool m, int d, bool c) {
  struct TypeTotals {
    const std::type_info *type = nullptr;
    uint32_t count = 0;
    uint64_t host = 0;
    uint64_t device = 0;
  };
  std::string out;
  auto it = std::back_inserter(out);
  std::map<std::type_index, TypeTotals> types;
  uint64_t total_host = 0, total_device = 0;
  size_t omitted = 0;

  // Stays in force to the end of the function. The loop's iterators remain valid because every
  // change to m_alive waits, either in the queue or at the mutex.
  ReportScope scope(*this);
  for (const auto &[block, record] : m_alive) {
    const std::type_index key = record.type != nullptr ? std::type_index(*record.type)
                                                       : std::type_index(typeid(void));
    TypeTotals &t = types[key];
    t.type = record.type;
    ++t.count;
    if (m) {
      ResourceUsage u;
      if (!measure(block, record, u)) continue;
      t.host += u.host_bytes;
      t.device += u.device_bytes;
      total_host += u.host_bytes;
      total_device += u.device_bytes;
      // The larger of the two sizes decides, not their sum. At detail 1, a record with 6000 host
      // and 6000 device bytes is omitted, as is one with exactly 10000; one with 10001 is listed.
      const bool listed =
          d == 2 || (d == 1 && std::max(u.host_bytes, u.device_bytes) > k_listing_threshold);
      if (listed) {
        fmt::format_to(it, "   {:p} [{}] [{} | {} GPU] [{:2} refs] raw={:16p} | {:50} {} {}{}{}\n",
                       block, record.flag, format_bytes(u.host_bytes, c),
                       format_bytes(u.device_bytes, c), u.strong_count, u.value,
                       short_type_name(record.type, 50),
                       record.name[0] != '\0' ? record.name : "(no name) ", c ? k_dim_on : "",
                       record.description, c ? k_dim_off : "");
      } else if (d == 1) {
        ++omitted;
      }
    } else if (d == 2) {
      // No usage function runs on this path, so the type lines below show zero memory.
      fmt::format_to(it, "   {:p} [{}] {}\n", block, record.flag, record.name);
    }
  }
  if (omitted > 0)
    fmt::format_to(it, "Note: {} items were omitted because they consume less than 10000 bytes.\n",
                   omitted);

  std::vector<TypeTotals> sorted;
  sorted.reserve(types.size());
  for (auto &[key, t] : types) sorted.push_back(t);
  // Ascending, so the heaviest types stand last, next to the totals. Types with equal sums, which
  // is all of them when m is false, keep the order of the map.
  std::stable_sort(sorted.begin(), sorted.end(), [](const TypeTotals &a, const TypeTotals &b) {
    return a.host + a.device < b.host + b.device;
  });
  out += "type counters:\n";
  for (const TypeTotals &t : sorted)
    fmt::format_to(it, "     {:<50} count = {:7d}  ; mem = {} ; gpu_mem = {}\n",
                   short_type_name(t.type, 50), t.count, format_bytes(t.host, c),
                   format_bytes(t.device, c));
  if (m) {
    fmt::format_to(it, "[total     mem]: {:14} bytes = {:6.2f} Mbytes\n", total_host,
                   static_cast<double>(total_host) / 1048576.0);
    fmt::format_to(it, "[total gpu mem]: {:14} bytes = {:6.2f} Mbytes\n", total_device,
                   static_cast<double>(total_device) / 1048576.0);
  }
  return out;
}

std::string ResourceTracker::format_grouped_by_name(bool c) {
  struct Group {
    const std::type_info *type = nullptr;
    uint32_t count = 0;
    uint32_t alive = 0;
    uint64_t host = 0;
    uint64_t device = 0;
  };
  // Keyed by the stored name, already cut to 127 bytes, so longer names that differ only after
  // that share a group. Unnamed resources share the empty key, and a group shows the type of its
  // first record.
  std::map<std::string, Group> groups;
  uint64_t total_host = 0, total_device = 0;
  {
    // The inner block ends the scope before the formatting, so other threads wait only for the
    // measuring. Nothing kept in the groups may therefore point into a record: names are copied,
    // and type_info objects live as long as the program.
    ReportScope scope(*this);
    for (const auto &[block, record] : m_alive) {
      auto [pos, inserted] = groups.try_emplace(record.name);
      Group &g = pos->second;
      if (inserted) g.type = record.type;
      ++g.count;
      ResourceUsage u;
      if (!measure(block, record, u)) continue;
      // A block held only by weak references adds to count but not to alive: three blocks of one
      // name, one of them expired, print as 2/3.
      if (u.strong_count > 0) ++g.alive;
      g.host += u.host_bytes;
      g.device += u.device_bytes;
      total_host += u.host_bytes;
      total_device += u.device_bytes;
    }
  }
  const char *dim_on = c ? k_dim_on : "";
  const char *dim_off = c ? k_dim_off : "";
  const char *yellow = c ? "\x1b[33m" : "";
  const char *blue = c ? "\x1b[34m" : "";
  const char *reset = c ? "\x1b[0m" : "";
  std::string out;
  auto it = std::back_inserter(out);
  for (const auto &[name, g] : groups)
    fmt::format_to(it, "{}{:>80}{}  {:<60}  [{} RAM | {} VRAM]  [count={}{:6}{}/{}{:6}{}]\n", dim_on,
                   short_type_name(g.type, std::string::npos), dim_off, name,
                   format_bytes(g.host, c), format_bytes(g.device, c), yellow, g.alive, reset, blue,
                   g.count, reset);
  fmt::format_to(it, "{}{:<142}{}  [{} RAM | {} VRAM]\n", dim_on, "== Total ==", dim_off,
                 format_bytes(total_host, c), format_bytes(total_device, c));
  return out;
}

void ResourceTracker::print_alive_resources() {
  // The text is finished and the mutex released before anything is logged.
  const std::string text = format_resources(true, 1, true);
  spdlog::info("{} resources:", "alive");
  spdlog::info("\n{}", text);
}

void ResourceTracker::print_grouped_by_name() {
  const std::string text = format_grouped_by_name(true);
  spdlog::info("Grouped by name:");
  spdlog::info("\n{}", text);
}

void ResourceTracker::print_dead_resources() {
  // No usage function runs here, so a plain lock does. It is held while logging, so a log sink
  // must not create or end tracked resources on this thread.
  std::lock_guard<std::mutex> lock(m_mutex);
  spdlog::info("dead resources:");
  for (const auto &[type, count] : m_dead) spdlog::info("{:>80}: {}", type.name(), count);
}

std::string ResourceTracker::print_report() { return format_resources(true, 0, false); }

// Not to be called from a usage function, whose thread already holds the mutex; the same goes for
// dead_count.
size_t ResourceTracker::alive_count() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_alive.size();
}

uint32_t ResourceTracker::dead_count(const std::type_info &type) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_dead.find(std::type_index(type));
  return it != m_dead.end() ? it->second : 0;
}

}  // namespace corvane
