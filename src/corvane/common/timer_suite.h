// corvane::TimerSuite: a tree of named time-stamp-counter timers with an indented profile report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct TimerNode {
  static constexpr uint8_t k_counted = 2;  // its time counts as relevant work

  const char *name = nullptr;  // static lifetime
  uint8_t flags = k_counted;
  uint64_t start = 0;
  uint64_t end = 0;  // 0 while running
  TimerNode *first_child = nullptr;
  TimerNode *last_child = nullptr;
  TimerNode *next_sibling = nullptr;
  TimerNode *prev_sibling = nullptr;

  // Starts a node as the last child of this one.
  TimerNode *start_child(const char *child_name);
  // Stops a running last child first, then this node.
  void stop();
};
static_assert(sizeof(TimerNode) <= 64);

class TimerSuite {
 public:
  static constexpr uint8_t k_wall_clock = 1;

  TimerSuite(const char *category, const char *name, std::string description = {},
             uint8_t flags = 0);
  // Stops what still runs; in wall-clock mode prints the report.
  ~TimerSuite();
  TimerSuite(const TimerSuite &) = delete;
  TimerSuite &operator=(const TimerSuite &) = delete;

  // Starts a node as the last top-level node.
  TimerNode *start(const char *node_name);
  TimerNode *first() const { return m_first; }

  // Stops the last top-level node if it still runs, then logs the report lines at info level.
  void report();
  // The report's lines, with tick counts turned into ms by ticks_per_ms().
  std::vector<std::string> report_lines();

 private:
  const char *m_category;
  const char *m_name;
  std::string m_description;
  uint8_t m_flags;
  TimerNode *m_first = nullptr;
  TimerNode *m_last = nullptr;
};

// Makes the node pool the timers draw from (also made on first use).
void create_timer_node_pool();

}  // namespace corvane
