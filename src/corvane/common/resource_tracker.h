// corvane::ResourceTracker: the live list of job-system resources, with their memory, for debug reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace corvane {

// What a resource's usage function measures. The counts are read before the
// measurement takes its own temporary reference.
struct ResourceUsage {
  const void *value = nullptr;
  uint64_t host_bytes = 0;
  uint64_t device_bytes = 0;
  uint32_t strong_count = 0;
  uint32_t weak_count = 0;
};

// Called with the control block; may drop the last strong reference of that block.
using ResourceUsageFunction = ResourceUsage (*)(void *control_block);

struct TrackedResource {
  const void *value = nullptr;
  char name[128] = {};
  char description[128] = {};
  const std::type_info *type = nullptr;
  ResourceUsageFunction usage = nullptr;
  uint8_t flag = 0;
  int64_t created = 0;  // monotonic ns
};

class ResourceTracker;

using ResourceCreatedHook = void (*)(ResourceTracker *tracker, void *control_block, const void *value,
                                     const std::type_info &type, ResourceUsageFunction usage,
                                     std::string_view name, std::string_view description);
using ResourceDestroyedHook = void (*)(ResourceTracker *tracker, void *control_block,
                                       const void *value, const std::type_info &type,
                                       std::string_view name, std::string_view description);

// The process-wide record through which control blocks reach the installed tracker.
struct ResourceTrackerHooks {
  std::atomic<ResourceTracker *> tracker{nullptr};
  std::atomic<ResourceCreatedHook> created{nullptr};
  std::atomic<ResourceDestroyedHook> destroyed{nullptr};
};
ResourceTrackerHooks &resource_tracker_hooks();

// What control blocks call on set-up/renewal and on destruction. Without an
// installed tracker they do nothing.
void notify_resource_created(void *control_block, const void *value, const std::type_info &type,
                             ResourceUsageFunction usage, std::string_view name,
                             std::string_view description);
void notify_resource_destroyed(void *control_block, const void *value, const std::type_info &type,
                               std::string_view name, std::string_view description);

class ResourceTracker {
 public:
  ResourceTracker() = default;
  // Uninstalls itself if it is still the installed tracker, so late resources are
  // not reported to freed memory.
  ~ResourceTracker();
  ResourceTracker(const ResourceTracker &) = delete;
  ResourceTracker &operator=(const ResourceTracker &) = delete;

  void install_hooks();

  void on_created(void *control_block, const void *value, const std::type_info &type,
                  ResourceUsageFunction usage, std::string_view name, std::string_view description);
  void on_destroyed(void *control_block, const void *value, const std::type_info &type,
                    std::string_view name, std::string_view description);

  // Reports on the default logger, at info level.
  void print_alive_resources();
  void print_grouped_by_name();
  void print_dead_resources();
  // The overlay's plain list: with memory, detail 0, no colour.
  std::string print_report();

  // detail 0: totals only; 1: records holding more than 10000 bytes; 2: every record.
  std::string format_resources(bool with_memory, int detail, bool colour);
  std::string format_grouped_by_name(bool colour);

  size_t alive_count();
  uint32_t dead_count(const std::type_info &type);

 private:
  struct Deferred {
    bool created;
    void *control_block;
    const void *value;
    const std::type_info *type;
    ResourceUsageFunction usage;
    std::string name;
    std::string description;
  };
  class ReportScope;

  void apply_created(void *control_block, const void *value, const std::type_info &type,
                     ResourceUsageFunction usage, std::string_view name,
                     std::string_view description);
  void apply_destroyed(void *control_block, const std::type_info &type);
  // Measures a record unless its resource ended earlier in this report.
  bool measure(const void *control_block, const TrackedResource &record, ResourceUsage &out);

  std::mutex m_mutex;
  std::map<const void *, TrackedResource> m_alive;
  std::map<std::type_index, uint32_t> m_dead;

  // A report holds m_mutex while usage functions run; one of them may end a
  // resource on this same thread, whose hooks must then not lock again. Their
  // updates wait in m_deferred until the report is done.
  std::atomic<std::thread::id> m_reporting_thread{};
  std::vector<Deferred> m_deferred;
  std::set<const void *> m_ended_during_report;
};

}  // namespace corvane
