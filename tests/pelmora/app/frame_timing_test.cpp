#include "pelmora/application_frame_timing.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(FrameStatisticTest, SamplesAreBlendedAndOutliersPulledIn) {
  struct Case {
    const char *name;
    float start_mean;  // NaN: unset
    std::vector<float> samples;
    float mean;
  };
  const Case cases[] = {
      {"first sample sets the mean", NAN, {100.0f}, 100.0f},
      // mean 100, no spread: the tolerance is 1% of the mean, so 1000 counts as 101.
      {"outlier pulled to mean plus 1%", NAN, {100.0f, 1000.0f}, 100.1f},
      {"low outlier pulled to mean minus 1%", NAN, {100.0f, 0.0f}, 99.9f},
      // A statistic that starts at 0 blends its first sample instead of staying at 0.
      {"zero start blends", 0.0f, {100.0f}, 10.0f},
      {"zero start keeps learning", 0.0f, {100.0f, 100.0f, 100.0f}, 22.02f},
  };
  for (const Case &c : cases) {
    FrameStatistic s;
    s.mean = c.start_mean;
    for (float x : c.samples) s.add(x);
    EXPECT_NEAR(s.mean, c.mean, 0.01f) << c.name;
    EXPECT_FALSE(std::isnan(s.deviation)) << c.name;
  }
}

TEST(FrameTimingTest, FpsLimitOutsideItsRangeIsClamped) {
  constexpr uint64_t freq = 1000000000;
  const struct {
    int fps;
    int used;
  } cases[] = {{0, 15}, {-5, 15}, {14, 15}, {60, 60}, {144, 144}, {1000, 144}};
  for (const auto &c : cases) {
    FrameTiming t(freq);
    t.set_fps_limit(c.fps);
    EXPECT_EQ(t.fps_limit(), c.used) << c.fps;
    EXPECT_EQ(t.period, int64_t(freq / uint64_t(c.used))) << c.fps;
    EXPECT_FLOAT_EQ(t.max_update_step(), 1.0f / float(c.used)) << c.fps;
  }
}

// A fake clock in nanoseconds: 60 Hz gives a period of 16.67 ms.
TEST(FrameTimingTest, FrameIsDueWhenTheSlotIsAboutToBeMissed) {
  constexpr uint64_t freq = 1000000000;
  constexpr int64_t ms = 1000000;
  struct Case {
    const char *name;
    bool redraw;
    double elapsed_ms;  // since the last submit
    float ui_ms, render_ms, main_ms, flip_ms;
    bool due;
  };
  const Case cases[] = {
      {"nothing to redraw is never due", false, 100.0, 0, 0, 0, 2.0f, false},
      {"just submitted", true, 0.0, 0, 0, 0, 2.0f, false},
      {"flip budget reached", true, 14.0, 0, 0, 0, 2.0f, true},
      {"just before the flip budget", true, 13.0, 0, 0, 0, 2.0f, false},
      {"ui time moves the frame earlier", true, 9.0, 5.0f, 0, 0, 2.0f, true},
      {"render time moves the frame earlier", true, 9.0, 0, 5.0f, 0, 2.0f, true},
      {"main time moves the frame earlier", true, 9.0, 0, 0, 5.0f, 2.0f, true},
      {"overdue", true, 40.0, 0, 0, 0, 0.0f, true},
  };
  for (const Case &c : cases) {
    FrameTiming t(freq);
    t.set_fps_limit(60);
    t.ui_time.statistic.mean = c.ui_ms * float(ms);
    t.render_time.statistic.mean = c.render_ms * float(ms);
    t.main_time.statistic.mean = c.main_ms * float(ms);
    t.submitted = 5000 * ms;
    const int64_t now = t.submitted + int64_t(c.elapsed_ms * double(ms));
    EXPECT_EQ(t.due(now, c.redraw, c.flip_ms), c.due) << c.name << ", remaining " << t.remaining;
    if (!c.redraw) {
      EXPECT_EQ(t.remaining, t.period / 4) << c.name;
    }
  }
}

TEST(FrameTimingTest, UnsetStatisticsDoNotPoisonTheEstimate) {
  FrameTiming t(1000000000);
  t.submitted = 0;
  EXPECT_FALSE(t.due(0, true, 2.0f));
  EXPECT_GT(t.remaining, t.one_ms);
}

// Main time is main-thread time outside waits: a pass that does not wait must keep its
// mark, so its span is still counted when the pass books main time at its end.
TEST(FrameTimingTest, OnlyAWaitMovesTheMainTimeMark) {
  constexpr uint64_t freq = 1000000000;
  using Wait = FrameTiming::Wait;
  struct Case {
    const char *name;
    bool continuous, bounded;
    int64_t remaining;
    Wait wait;
  };
  const Case cases[] = {
      {"idle waits for ever", false, false, 4000000, Wait::UNBOUNDED},
      {"idle waits for ever even when late", false, false, -5, Wait::UNBOUNDED},
      {"redraw pending waits until due", false, true, 4000000, Wait::TIMED},
      {"redraw pending and due: no wait", false, true, 0, Wait::NONE},
      {"continuous waits until due", true, false, 4000000, Wait::TIMED},
      {"continuous and due: no wait", true, false, -1, Wait::NONE},
  };
  for (const Case &c : cases) {
    FrameTiming t(freq);
    t.main_time.restart(1000);
    t.remaining = c.remaining;
    const Wait wait = t.plan_wait(1500, c.continuous, c.bounded);
    EXPECT_EQ(wait, c.wait) << c.name;
    if (wait == Wait::NONE) {
      EXPECT_EQ(t.main_time.mark, 1000) << c.name;
      EXPECT_EQ(t.main_time.accumulated, 0) << c.name;
    } else {
      t.waited(9000);  // the wait itself is not main time
    }
    t.main_time.add_until(10000);  // the end of the pass
    // Without a wait all 9000 ticks count; with one, 500 before it and 1000 after it.
    EXPECT_EQ(t.main_time.accumulated, wait == Wait::NONE ? 9000 : 1500) << c.name;
  }
}

TEST(FrameTimingTest, TimedWaitLastsTheRemainingWholeMilliseconds) {
  FrameTiming t(1000000000);
  t.remaining = 4999999;
  EXPECT_EQ(t.wait_timeout_ms(), 4);
  t.remaining = 999999;
  EXPECT_EQ(t.wait_timeout_ms(), 0);  // returns at once
}

TEST(FrameTimingTest, PluginTimeStepIsCappedAtOneFramePeriod) {
  constexpr uint64_t freq = 1000000000;
  constexpr int64_t ms = 1000000;
  FrameTiming t(freq);
  t.set_fps_limit(50);
  t.last_update = 0;
  // A long start-up still gives one frame period.
  EXPECT_FLOAT_EQ(t.take_update_step(3000 * ms), 0.02f);
  EXPECT_EQ(t.last_update, 3000 * ms);
  EXPECT_FLOAT_EQ(t.take_update_step(3005 * ms), 0.005f);
  EXPECT_FLOAT_EQ(t.take_update_step(3025 * ms), 0.02f);
  EXPECT_FLOAT_EQ(t.take_update_step(3125 * ms), 0.02f);
  t.set_fps_limit(15);
  EXPECT_FLOAT_EQ(t.take_update_step(3225 * ms), 1.0f / 15.0f);
}

TEST(PhaseTimerTest, EverySpanCountsOnce) {
  PhaseTimer p;
  p.restart(100);
  p.add_until(150);
  p.add_until(150);  // a second call without time passing adds nothing
  p.add_until(170);
  EXPECT_EQ(p.accumulated, 70);
}

}  // namespace
}  // namespace pelmora
