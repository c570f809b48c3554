// A piecewise-linear curve, optionally periodic in x, compiled into a box-filtered table.
#pragma once

#include <memory>

#include "corvane/curves/Curve.h"

namespace corvane::curves {

class HorizontalCurve : public Curve {
 public:
  static constexpr int kMaxLutSize = 1024;

  explicit HorizontalCurve(float default_value);

  std::function<float(float)> create_default_function() const override;
  std::function<float(float)> create_function() const override;
  void reset(bool to_neutral) override;
  void sample(float *values, size_t count) override;

  // Width of the smoothing window in x units; returns the new table size.
  int set_sample_spacing(float spacing);
  void set_wrapping(bool wrapping);
  // Eight points at x = (2i + 1) / 16, all at height y.
  static std::vector<Point> flat_control_points(float y);

  float evaluate(float x);
  // Compiles and smooths when stale; the smoothed table then holds m_compiled_lut_size entries.
  const float *smoothed_table();
  int num_extra_taps_one_side() const;

  float m_default_value;
  bool m_wrapping = false;
  std::unique_ptr<float[]> m_lut_storage;
  int32_t m_compiled_lut_size = 0;
  float *m_compiled_lut = nullptr;
  float *m_smoothed_lut = nullptr;
  bool m_smoothing_dirty = true;
  std::function<float(float)> m_constant_function;
  float m_sample_spacing = 0.0f;
  std::vector<Point> m_default_points;

 private:
  void compile();
  void smooth();
};

}  // namespace corvane::curves
