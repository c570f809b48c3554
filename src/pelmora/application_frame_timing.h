// pelmora::FrameTiming: the frame loop's clock, phase statistics and the test whether a frame is due.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace pelmora {

// Exponential moving mean and variance that pull outliers in before blending them.
struct FrameStatistic {
  float mean = std::numeric_limits<float>::quiet_NaN();  // NaN: no sample yet
  float variance = 0.0f;
  float deviation = 0.0f;
  float factor = 0.1f;

  void add(float sample);
  // 0 until the first sample, so an estimate never turns into NaN.
  float mean_or_zero() const { return std::isnan(mean) ? 0.0f : mean; }
};

// Time spent in one phase of a frame, in counter ticks.
struct PhaseTimer {
  int64_t mark = 0;
  int64_t accumulated = 0;
  FrameStatistic statistic;

  void restart(int64_t now) {
    accumulated = 0;
    mark = now;
  }
  // Adds the span since the mark and moves the mark, so no span is counted twice.
  void add_until(int64_t now) {
    accumulated += now - mark;
    mark = now;
  }
  void feed() { statistic.add(float(accumulated)); }
};

class FrameTiming {
 public:
  explicit FrameTiming(uint64_t counter_frequency);

  // The frame period for a frame-rate limit; limits outside 15..144 are clamped into it.
  void set_fps_limit(int fps);
  int fps_limit() const { return m_fps; }
  // 1 / fps limit: the longest time step a plugin update gets.
  float max_update_step() const { return 1.0f / float(m_fps); }
  // The plugins' time step at `now`: min(1 / fps limit, time since the last update) in
  // seconds. Moves the last update to `now`.
  float take_update_step(int64_t now);

  // True when a frame must be started now. Refreshes `remaining`. Without a pending
  // redraw no frame is due and `remaining` is a quarter period.
  bool due(int64_t now, bool needs_redraw, float flip_budget_ms);

  // The event wait of a pass, decided after a due test. `bounded`: a redraw is pending or a
  // plugin animates (or nothing could wake an unbounded wait), so the loop waits at most
  // until the frame is due, and not at all when it is due already. Any wait books
  // `main_time` up to `now` first; without one its mark stays, so the span still counts.
  enum class Wait { NONE, TIMED, UNBOUNDED };
  Wait plan_wait(int64_t now, bool continuous_rendering, bool bounded);
  // The timed wait: `remaining` in whole milliseconds.
  int32_t wait_timeout_ms() const { return int32_t(double(remaining) * ms_per_count); }
  // After a wait `main_time` counts from `now` again.
  void waited(int64_t now) { main_time.mark = now; }

  uint64_t freq;
  double ms_per_count;
  double counts_per_ms;
  int64_t one_ms;
  int64_t period = 0;
  int64_t submitted = 0;
  int64_t remaining = 0;
  int64_t last_update = 0;
  PhaseTimer ui_time;
  PhaseTimer render_time;
  PhaseTimer main_time;

 private:
  int m_fps = 60;
};

}  // namespace pelmora
