// vunt_test::LineCurve: a curve model for the editor tests: straight lines between the
// points, defaults on the diagonal.
#pragma once

#include <functional>
#include <vector>

#include "vunt/Curve.h"

namespace vunt_test {

// Serves as a curve whose storage sits in the object itself: the constructor points the base
// class's pointers at its own members, so they refer to this one object. The function from
// create_function captures this and reads the points at each call, so later edits show up in it.
class LineCurve : public vunt::Curve {
 public:
  explicit LineCurve(bool remove_when_crossing = true) {
    domain_min = &lo;
    domain_max = &hi;
    min_points = &min_count;
    max_points = &max_count;
    points = &pts;
    remove_on_cross = &cross;
    changed = &dirty;
    cross = remove_when_crossing;
    reset(false);
    dirty = false;
  }
  std::function<float(float)> create_default_function() override {
    return [](float x) { return x; };
  }
  std::function<float(float)> create_function() override {
    return [this](float x) {
      if (pts.empty()) return x;
      if (x <= pts.front().x()) return pts.front().y();
      for (size_t i = 1; i < pts.size(); ++i)
        if (x <= pts[i].x()) {
          // The checks before this put x strictly above the previous point, so the divisor is
          // positive even where two points share an x.
          const float t = (x - pts[i - 1].x()) / (pts[i].x() - pts[i - 1].x());
          return pts[i - 1].y() + t * (pts[i].y() - pts[i - 1].y());
        }
      return pts.back().y();
    };
  }
  void reset(bool clear) override {
    pts.clear();
    if (!clear) pts = {{0, 0}, {0.5f, 0.5f}, {1, 1}};
    dirty = true;
  }
  vunt::CurvePoint lo{0, 0}, hi{1, 1};
  uint64_t min_count = 2, max_count = 8;
  std::vector<vunt::CurvePoint> pts;
  bool cross = true, dirty = false;
};

}  // namespace vunt_test
