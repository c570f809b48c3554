/*
 * Checks the text that a suite of nested timers reports and when that text is logged. Most tests
 * set start and end ticks by hand after creating the nodes, with the tick rate fixed so that the
 * expected lines can be worked out exactly. The last two let real ticks run and swap the default
 * logger to see what the destructor writes. The tick rate and the logger are both process-wide, so
 * the tests put them back.
 */
#include "corvane/common/timer_suite.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "corvane/common/rdtsc.h"

namespace {

using corvane::TimerNode;
using corvane::TimerSuite;

// One tick per microsecond, so tick counts read as µs.
class TimerReportTest : public testing::Test {
 protected:
  void SetUp() override { corvane::set_rdtsc_rate(1000000); }
  void TearDown() override { corvane::set_rdtsc_rate(0); }
  static void set(TimerNode *n, uint64_t start_us, uint64_t end_us) {
    n->start = start_us;
    n->end = end_us;
  }
};

// Builds the expected line for a counted node. Each level adds a bar on the left and one on the
// right and takes 10 columns from the name field, so a name has 40 columns at depth 0 and 30 at
// depth 1.
std::string node_line(int depth, const char *percent, const char *name, const char *ms) {
  std::string line = " |";
  for (int i = 0; i < depth; ++i) line += "     |";
  line += fmt::format("{}% > {:<{}} {} ms", percent, name, 40 - 10 * depth, ms);
  for (int i = 0; i < depth; ++i) line += "  | ";
  return line;
}

TEST_F(TimerReportTest, ChildPercentagesAndDecimalsFollowTheirParent) {
  TimerSuite suite("engine", "EngineFrame", "a.nef");
  TimerNode *parent = suite.start("parent");
  TimerNode *child = parent->start_child("child");
  set(parent, 1000, 41000);
  set(child, 5000, 15000);
  const std::vector<std::string> expected = {
      "TimerSuite [engine] EngineFrame(a.nef)",
      node_line(0, "100.0", "parent", " 40.000"),
      node_line(1, " 25.0", "child", " 10.000"),
      " +------------------------->    40.0 ms (\x1b[1m   40.0 ms relevant\x1b[0m)",
  };
  EXPECT_EQ(suite.report_lines(), expected);

  // From 50 ms on, one decimal.
  set(parent, 1000, 61000);
  // The child lasts 10 ms as before but loses two decimals too, since the precision comes from its
  // 60 ms parent. Its share is now 10 / 60, or 16.7%.
  const std::vector<std::string> lines = suite.report_lines();
  EXPECT_EQ(lines[1], node_line(0, "100.0", "parent", "   60.0"));
  EXPECT_EQ(lines[2], node_line(1, " 16.7", "child", "   10.0"));
}

TEST_F(TimerReportTest, UncountedNodesAreDimAndNotRelevant) {
  TimerSuite suite("engine", "EngineDataFrame");
  TimerNode *parent = suite.start("feature_extraction");
  TimerNode *waiting = parent->start_child("waiting");
  TimerNode *inner = waiting->start_child("inner");
  set(parent, 1, 30001);
  set(waiting, 1, 10001);
  set(inner, 1, 5001);
  // Clearing the flags takes the node and all below it out of the relevant time. The 10 ms of
  // "waiting" are subtracted once, 30 - 10 = 20; the 5 ms of "inner" lie inside them and are not
  // taken off again.
  waiting->flags = 0;
  const std::vector<std::string> lines = suite.report_lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], " |     |\x1b[2m 33.3% > waiting                         10.000 ms  | \x1b[0m");
  // Only the parent's own 20 ms are relevant, not the uncounted subtree.
  EXPECT_EQ(lines[4], " +------------------------->    30.0 ms (\x1b[1m   20.0 ms relevant\x1b[0m)");
}

TEST_F(TimerReportTest, WallClockShowsGapsAboveATenthOfAMillisecond) {
  struct Case {
    uint64_t gap_us;
    bool other_line;
  } const cases[] = {{100, false}, {200, true}};
  // The suite spans 1000 to 21000 µs, 20 ms, in both cases. A gap of exactly 100 µs gets no line
  // of its own, so index 3 holds the total; with 200 µs, 1% of the span, the "other" line takes
  // that place.
  for (const Case &c : cases) {
    TimerSuite suite("engine", "load", "", TimerSuite::k_wall_clock);
    set(suite.start("a"), 1000, 11000);
    set(suite.start("b"), 11000 + c.gap_us, 21000);
    const std::vector<std::string> lines = suite.report_lines();
    EXPECT_EQ(lines[0], fmt::format("TimerSuite [engine] load() : {:7.1f} ms", (20000 + 0.0) / 1000));
    const std::string other = fmt::format(" |  1% > {:<40} {:7.1f} ms", "other", c.gap_us / 1000.0);
    EXPECT_EQ(lines[3] == other, c.other_line) << lines[3];
    // The gap never counts as relevant, whether or not it had a line: 19.9 ms for the first case
    // and 19.8 ms for the second.
    EXPECT_EQ(lines.back(),
              fmt::format(" +-------------------------> {:7.1f} ms (\x1b[1m{:7.1f} ms relevant\x1b[0m)",
                          20.0, (20000 - c.gap_us) / 1000.0));
  }
}

TEST_F(TimerReportTest, EmptySuiteSaysSo) {
  TimerSuite suite("engine", "EngineFrame");
  EXPECT_EQ(suite.report_lines(), std::vector<std::string>{"TimerSuite [engine] EngineFrame() (no timers)"});
}

TEST(TimerSuiteTest, ReportStopsRunningNodesAndWallClockSuitesReportWhenDestroyed) {
  std::ostringstream out;
  auto logger = std::make_shared<spdlog::logger>(
      "timer_test", std::make_shared<spdlog::sinks::ostream_sink_st>(out));
  logger->set_pattern("%v");
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(logger);
  // This test doesn't use the fixture, so it sets the rate itself and clears it at the end.
  corvane::set_rdtsc_rate(1000000);
  {
    TimerSuite suite("engine", "run", "", TimerSuite::k_wall_clock);
    TimerNode *a = suite.start("outer");
    TimerNode *b = a->start_child("inner");
    TimerNode *c = b->start_child("innermost");
    EXPECT_EQ(c->end, 0u);
    // Called for its side effect: nodes that still have an end of 0 are stopped, down through the
    // children.
    suite.report_lines();
    EXPECT_NE(a->end, 0u);
    EXPECT_NE(b->end, 0u);
    EXPECT_NE(c->end, 0u);
    EXPECT_GE(c->end, c->start);
    // Started after the report, so the destructor must stop this one itself. The logger may be put
    // back only after the scope closes, or the final report would go elsewhere.
    suite.start("still running");
  }
  spdlog::set_default_logger(previous);
  corvane::set_rdtsc_rate(0);
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("TimerSuite [engine] run() : ", 0), 0u) << text;
  EXPECT_NE(text.find("innermost"), std::string::npos);
  EXPECT_NE(text.find("still running"), std::string::npos);
}

TEST(TimerSuiteTest, QuietSuitesDoNotReportWhenDestroyed) {
  std::ostringstream out;
  auto logger = std::make_shared<spdlog::logger>(
      "timer_test_quiet", std::make_shared<spdlog::sinks::ostream_sink_st>(out));
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(logger);
  {
    // Without the wall-clock flag, destruction must write nothing, even with a node still running.
    TimerSuite suite("engine", "EngineDataFrame");
    suite.start("decode");
  }
  spdlog::set_default_logger(previous);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
