/*
 * Edits a model's control points in place, through pointers that may be null, keeping them ordered
 * by x and their number within the limits. Each edit that goes through raises the changed flag. A
 * drag feeds the index returned by move_point into the next call, and a negative code there stands
 * for a point that is out but can return to its gap.
 */
#include "vunt/Curve.h"

#include <algorithm>
#include <cmath>

namespace vunt {

int Curve::insert_point(CurvePoint p) {
  if (!points) return -1;
  if (max_points && points->size() >= *max_points) return -1;
  if (domain_min && domain_max) {
    p.x() = std::clamp(p.x(), (*domain_min).x(), (*domain_max).x());
    p.y() = std::clamp(p.y(), (*domain_min).y(), (*domain_max).y());
  }
  // Without a larger x the point is appended; with x values 0, 0.5 and 1, inserting 0.7 gives
  // index 2.
  size_t at = points->size();
  for (size_t i = 0; i < points->size(); ++i) {
    if ((*points)[i].x() == p.x()) return -1;
    if ((*points)[i].x() > p.x()) {
      at = i;
      break;
    }
  }
  points->insert(points->begin() + ptrdiff_t(at), p);
  mark_changed();
  return int(at);
}

void Curve::remove_point(int index) {
  if (!points || index < 0 || size_t(index) >= points->size()) return;
  if (min_points && points->size() <= *min_points) return;
  points->erase(points->begin() + index);
  mark_changed();
}

int Curve::move_point(int index, CurvePoint p) {
  if (!points) return index;
  std::vector<CurvePoint> &pts = *points;
  const int n = int(pts.size());
  if (index <= -2) {
    // Code -3 means k = 1, the gap between points 0 and 1 of the shortened list. With x values 0,
    // 0.3, 0.6 and 1, dragging point 1 to 0.7 removes it; moving on to 0.4 falls between 0 and 0.6
    // and puts it back at 1.
    const int k = -index - 2;
    const float lo = k - 1 >= 0 && k - 1 < n ? pts[size_t(k - 1)].x() : -INFINITY;
    const float hi = k < n ? pts[size_t(k)].x() : INFINITY;
    if (lo < p.x() && p.x() < hi) {
      const int at = insert_point(p);
      return at >= 0 ? at : index;
    }
    return index;
  }
  if (index < 0 || index >= n) return index;
  const bool cross = remove_on_cross && *remove_on_cross;
  if (n >= 2 && cross) {
    if (index > 0) {
      const bool last = index == n - 1;
      const bool inside = last ? p.x() > pts[size_t(index - 1)].x()
                               : pts[size_t(index - 1)].x() < p.x() && p.x() < pts[size_t(index + 1)].x();
      if (!inside) {
        // At the minimum count, or for the last point, the move is ignored instead of removing the
        // point.
        if ((min_points && uint64_t(n) <= *min_points) || last) return index;
        pts.erase(pts.begin() + index);
        mark_changed();
        return -index - 2;
      }
    } else if (pts[1].x() <= p.x()) {
      return 0;
    }
  } else if (n >= 2) {
    // Without removal the points still stay in increasing x: the neighbours bound the move.
    const float span = domain_min && domain_max ? std::fabs((*domain_max).x() - (*domain_min).x()) : 1.0f;
    const float eps = 1e-4f * (span > 0 ? span : 1.0f);
    const float lo = index > 0 ? pts[size_t(index - 1)].x() + eps : -INFINITY;
    const float hi = index < n - 1 ? pts[size_t(index + 1)].x() - eps : INFINITY;
    // In a gap narrower than two eps the point keeps its x and only y follows.
    if (lo <= hi) p.x() = std::clamp(p.x(), lo, hi);
    else p.x() = pts[size_t(index)].x();
  }
  pts[size_t(index)] = p;
  mark_changed();
  return index;
}

int Curve::nearest_point(CurvePoint p, float *squared_distance) const {
  int best = -1;
  float d = 200000;
  if (points)
    for (size_t i = 0; i < points->size(); ++i) {
      const float e = ((*points)[i] - p).squaredNorm();
      // The first point is taken at whatever distance, so 200000 is reported for an empty curve
      // and is no search limit.
      if (best < 0 || e < d) {
        best = int(i);
        d = e;
      }
    }
  if (squared_distance) *squared_distance = d;
  return best;
}

std::function<float(float)> &Curve::get_function() {
  // An empty function counts as not made, so creation is tried again at the next call.
  if (!function_cache) function_cache = create_function();
  return function_cache;
}

}  // namespace vunt
