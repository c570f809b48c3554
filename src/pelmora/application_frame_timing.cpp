#include "pelmora/application_frame_timing.h"

#include <algorithm>

namespace pelmora {

namespace {
constexpr int k_min_fps = 15;
constexpr int k_max_fps = 144;
}  // namespace

void FrameStatistic::add(float sample) {
  if (std::isnan(mean)) {
    mean = sample;
    variance = 0.0f;
    deviation = 0.0f;
    return;
  }
  // Samples further than two deviations plus 1% of the mean are pulled in. A statistic with
  // no spread yet (mean 0, deviation 0) takes the sample as it is: else it could never leave 0.
  const float tolerance = 2.0f * deviation + 0.01f * mean;
  const float x = tolerance > 0.0f ? std::clamp(sample, mean - tolerance, mean + tolerance) : sample;
  const float new_mean = mean + factor * (x - mean);
  variance = variance + factor * ((x - new_mean) * (x - new_mean) - variance);
  deviation = std::sqrt(variance);
  mean = new_mean;
}

FrameTiming::FrameTiming(uint64_t counter_frequency)
    : freq(counter_frequency),
      ms_per_count(1000.0 / double(counter_frequency)),
      counts_per_ms(double(counter_frequency) / 1000.0),
      one_ms(int64_t(double(counter_frequency) / 1000.0)) {
  main_time.statistic.mean = 0.0f;  // blends its first sample
  set_fps_limit(m_fps);
}

void FrameTiming::set_fps_limit(int fps) {
  // A limit of 0 from a hand-edited config or a direct set would divide by zero.
  m_fps = std::clamp(fps, k_min_fps, k_max_fps);
  period = int64_t(freq / uint64_t(m_fps));
}

float FrameTiming::take_update_step(int64_t now) {
  const float since_last = float(double(now - last_update) / double(freq));
  last_update = now;
  return std::min(max_update_step(), since_last);
}

FrameTiming::Wait FrameTiming::plan_wait(int64_t now, bool continuous_rendering, bool bounded) {
  if (continuous_rendering || bounded) {
    if (remaining <= 0) return Wait::NONE;
    main_time.add_until(now);
    return Wait::TIMED;
  }
  main_time.add_until(now);
  return Wait::UNBOUNDED;
}

bool FrameTiming::due(int64_t now, bool needs_redraw, float flip_budget_ms) {
  if (needs_redraw) {
    int64_t r = period - (now - submitted);
    const FrameStatistic &render = render_time.statistic;
    const FrameStatistic &ui = ui_time.statistic;
    const FrameStatistic &main = main_time.statistic;
    r = int64_t(float(r) + (render.deviation - render.mean_or_zero()));
    r = int64_t(float(r) - (ui.mean_or_zero() + ui.deviation));
    r = int64_t(float(r) - (main.mean_or_zero() + main.deviation));
    r -= int64_t(double(flip_budget_ms) * counts_per_ms);
    remaining = r;
  } else {
    remaining = period / 4;
  }
  if (remaining > one_ms) return false;
  return needs_redraw;
}

}  // namespace pelmora
