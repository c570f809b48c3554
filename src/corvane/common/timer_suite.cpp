/*
 * Measures nested code sections with the time-stamp counter and prints them as an indented tree
 * with percentages. A suite holds a linked list of top-level nodes, each node holds its children
 * in the same way, and the nodes' memory comes from one pool shared by all suites under a mutex.
 * Reporting first stops what still runs at the end of the list, then walks the tree; the
 * destructor does this too for wall-clock suites and afterwards frees the nodes. Names are kept as
 * pointers, so their text must outlive the suite.
 */
#include "corvane/common/timer_suite.h"

#include <algorithm>
#include <mutex>
#include <new>

#include <fmt/format.h>
#include <foonathan/memory/heap_allocator.hpp>
#include <foonathan/memory/memory_pool.hpp>
#include <spdlog/spdlog.h>

#include "corvane/common/rdtsc.h"

namespace corvane {

namespace {

namespace fm = foonathan::memory;

struct NodePool {
  std::mutex mutex;
  // 64-byte nodes in blocks that start at 4096 bytes and double.
  fm::memory_pool<fm::node_pool, fm::heap_allocator> pool{64, 4096};
};

NodePool &node_pool() {
  // Made on first use as well, so a suite that starts before the start-up job works.
  static NodePool *pool = new NodePool();  // outlives every suite, also static ones
  return *pool;
}

TimerNode *new_node(const char *name) {
  NodePool &p = node_pool();
  void *memory;
  {
    // The lock covers only the shared pool; the node itself is not visible to other threads yet.
    std::lock_guard<std::mutex> lock(p.mutex);
    memory = p.pool.allocate_node();
  }
  auto *node = new (memory) TimerNode();
  node->name = name;
  node->flags = TimerNode::k_counted;
  return node;
}

void release_tree(TimerNode *node) {
  while (node != nullptr) {
    // Read before the node is destroyed. Siblings are handled by the loop and only children by
    // recursion, so the stack grows with depth, not with the number of nodes.
    TimerNode *next = node->next_sibling;
    release_tree(node->first_child);
    node->~TimerNode();
    NodePool &p = node_pool();
    // Taken after the recursive call has returned, since that call locks the same non-recursive
    // mutex.
    std::lock_guard<std::mutex> lock(p.mutex);
    p.pool.deallocate_node(node);
    node = next;
  }
}

void append(TimerNode *&first, TimerNode *&last, TimerNode *node) {
  node->prev_sibling = last;
  if (last != nullptr)
    last->next_sibling = node;
  else
    first = node;
  last = node;
}

bool finished(const TimerNode *n) { return n->start != 0 && n->end != 0; }

double to_ms(uint64_t ticks) { return static_cast<double>(ticks) / static_cast<double>(ticks_per_ms()); }

void print_node(std::vector<std::string> &lines, const TimerNode *node, int depth,
                uint64_t reference, uint64_t &relevant) {
  if (!finished(node)) return;
  const bool counted = (node->flags & TimerNode::k_counted) != 0;
  std::string format = " |";
  for (int i = 0; i < depth; ++i) format += "     |";
  if (!counted) format += "\x1b[2m";
  format += "{:5.1f}% > ";
  // Deep trees would ask for a negative width.
  format += fmt::format("{{:<{}s}} ", std::max(0, 40 - 10 * depth));
  // Chosen by the reference, not the node's own time, so all siblings print with the same
  // precision.
  format += to_ms(reference) < 50.0 ? "{:7.3f} ms" : "{:7.1f} ms";
  for (int i = 0; i < depth; ++i) format += "  | ";
  if (!counted) format += "\x1b[0m";

  const uint64_t duration = node->end - node->start;
  lines.push_back(fmt::format(fmt::runtime(format), to_ms(duration) / to_ms(reference) * 100.0,
                              node->name != nullptr ? node->name : "", to_ms(duration)));

  uint64_t dropped = 0;
  // Under an uncounted node the children's time goes into `dropped`, so the whole subtree stays
  // out of the relevant total.
  uint64_t &children_relevant = counted ? relevant : dropped;
  uint64_t children = 0;
  for (const TimerNode *c = node->first_child; c != nullptr; c = c->next_sibling) {
    print_node(lines, c, depth + 1, duration, children_relevant);
    if (finished(c)) children += c->end - c->start;
  }
  // Adds only the node's own time. A counted node of 10 ms with a counted child of 4 ms adds 6 and
  // the child 4; if the child is uncounted, the total is 6.
  if (counted) relevant += duration > children ? duration - children : 0;
}

}  // namespace

void create_timer_node_pool() { node_pool(); }

TimerNode *TimerNode::start_child(const char *child_name) {
  TimerNode *node = new_node(child_name);
  append(first_child, last_child, node);
  // The counter is read last, so allocating and linking the node stay outside the measured time.
  node->start = rdtsc();
  return node;
}

void TimerNode::stop() {
  // Ends the running chain of last children from the innermost outwards, so a parent never ends
  // before that child. Earlier children left running are not stopped, and the report skips them.
  if (last_child != nullptr && last_child->start != 0 && last_child->end == 0) last_child->stop();
  end = rdtsc();
}

TimerSuite::TimerSuite(const char *category, const char *name, std::string description,
                       uint8_t flags)
    : m_category(category), m_name(name), m_description(std::move(description)), m_flags(flags) {}

TimerSuite::~TimerSuite() {
  if (m_last != nullptr && m_last->end == 0) m_last->stop();
  if (m_flags & k_wall_clock) {
    try {
      report();
    } catch (...) {
      // A failing log sink must not end the program from a destructor.
    }
  }
  // Runs after the report, which still reads the nodes, and also when the report has thrown.
  release_tree(m_first);
}

TimerNode *TimerSuite::start(const char *node_name) {
  TimerNode *node = new_node(node_name);
  append(m_first, m_last, node);
  node->start = rdtsc();
  return node;
}

std::vector<std::string> TimerSuite::report_lines() {
  if (m_last != nullptr && m_last->end == 0) m_last->stop();
  const char *category = m_category != nullptr ? m_category : "";
  const char *name = m_name != nullptr ? m_name : "";
  std::vector<std::string> lines;
  if (m_first == nullptr) {
    lines.push_back(fmt::format("TimerSuite [{}] {}({}) (no timers)", category, name, m_description));
    return lines;
  }
  const bool wall_clock = (m_flags & k_wall_clock) != 0;
  // Covers the gaps between nodes, while sum covers the finished nodes alone. Nodes at 0 to 30 ms
  // and 40 to 100 ms give a span of 100 and a sum of 90, so "other" is 10 ms or 10%.
  const uint64_t span = m_last->end - m_first->start;
  uint64_t sum = 0;
  for (const TimerNode *n = m_first; n != nullptr; n = n->next_sibling)
    if (finished(n)) sum += n->end - n->start;

  if (wall_clock)
    lines.push_back(fmt::format("TimerSuite [{}] {}({}) : {:7.1f} ms", category, name,
                                m_description, to_ms(span)));
  else
    lines.push_back(fmt::format("TimerSuite [{}] {}({})", category, name, m_description));

  uint64_t relevant = 0;
  const uint64_t reference = wall_clock ? span : sum;
  for (const TimerNode *n = m_first; n != nullptr; n = n->next_sibling)
    print_node(lines, n, 0, reference, relevant);

  if (wall_clock) {
    // The values are unsigned, so the comparison keeps a sum larger than the span from wrapping to
    // a huge number.
    const double other = to_ms(span > sum ? span - sum : 0);
    if (other > 0.1)
      lines.push_back(fmt::format(" |{:3.0f}% > {:<40s} {:7.1f} ms", other / to_ms(span) * 100.0,
                                  "other", other));
  }
  lines.push_back(fmt::format(" +-------------------------> {:7.1f} ms (\x1b[1m{:7.1f} ms relevant\x1b[0m)",
                              to_ms(wall_clock ? span : sum), to_ms(relevant)));
  return lines;
}

void TimerSuite::report() {
  // Each line is passed as an argument, so braces in a description are not read as format fields.
  for (const std::string &line : report_lines()) spdlog::info("{}", line);
}

}  // namespace corvane
