// Base of the editable curves: control points, domain, editing limits and a cached evaluator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <Eigen/Core>

namespace corvane::curves {

using Point = Eigen::Vector2f;

class Curve {
 public:
  Curve() = default;
  Curve(const Curve &) = delete;  // evaluators refer to the object
  Curve &operator=(const Curve &) = delete;

  virtual std::function<float(float)> create_default_function() const = 0;
  // The returned function reads this curve's current points; it must not outlive it.
  virtual std::function<float(float)> create_function() const = 0;
  virtual void reset(bool to_neutral) = 0;
  // Writes count samples evenly spaced over [x_min, x_max]; count is at least 2.
  virtual void sample(float *values, size_t count);
  virtual ~Curve() = default;

  std::function<float(float)> &get_function();

  Point m_min{0.0f, 0.0f};
  Point m_max{0.0f, 0.0f};
  uint64_t m_min_points = 0;
  uint64_t m_max_points = 100;
  std::vector<Point> m_points;
  bool m_ordered = true;
  bool m_dirty = true;
  std::function<float(float)> m_function;
};

}  // namespace corvane::curves
