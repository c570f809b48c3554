// vunt::Curve: the curve editor's view of a curve model: its domain, point-count limits,
// control points (increasing x), remove-on-cross switch and changed flag, with the point
// operations that keep those limits. The function and reset belong to the model.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <Eigen/Core>

namespace vunt {

using CurvePoint = Eigen::Vector2f;

class Curve {
 public:
  virtual ~Curve() = default;
  virtual std::function<float(float)> create_default_function() = 0;
  virtual std::function<float(float)> create_function() = 0;
  // Clear: remove every point; otherwise the model's default points.
  virtual void reset(bool clear) = 0;
  // Clamped into the domain; -1 at the maximum count or when a point has the same x.
  virtual int insert_point(CurvePoint p);
  // The point's new index; -k-2 while point k is taken out during a drag.
  virtual int move_point(int index, CurvePoint p);
  virtual void remove_point(int index);
  int add_point(CurvePoint p) { return insert_point(p); }
  // Nearest by squared distance (the first on ties); -1 (200000) for an empty curve.
  int nearest_point(CurvePoint p, float *squared_distance = nullptr) const;
  // Made through create_function on first use and kept.
  std::function<float(float)> &get_function();
  size_t point_count() const { return points ? points->size() : 0; }

  // The view into the model.
  CurvePoint *domain_min = nullptr, *domain_max = nullptr;
  uint64_t *min_points = nullptr, *max_points = nullptr;
  std::vector<CurvePoint> *points = nullptr;
  bool *remove_on_cross = nullptr;
  bool *changed = nullptr;
  std::function<float(float)> function_cache;

 protected:
  void mark_changed() {
    if (changed) *changed = true;
  }
};

}  // namespace vunt
