/*
 * Evaluates a smooth curve by solving for one second derivative per point and blending cubics
 * between neighbours. update() does the solving when m_dirty is set, and both evaluate() and
 * sample() call it before segment_value(), which relies on m_second_derivatives matching the
 * points. Whoever edits m_points must therefore set m_dirty.
 */
#include "corvane/curves/UnitCurve.h"

#include <algorithm>

namespace corvane::curves {

UnitCurve::UnitCurve() { reset(true); }

std::function<float(float)> UnitCurve::create_default_function() const {
  return [](float x) { return x; };
}

std::function<float(float)> UnitCurve::create_function() const {
  // The evaluator updates the cached coefficients, so it needs the mutable curve.
  auto *self = const_cast<UnitCurve *>(this);
  return [self](float x) { return self->evaluate(x); };
}

void UnitCurve::reset(bool to_neutral) {
  m_min_points = 2;
  m_min = {0.0f, 0.0f};
  m_max = {1.0f, 1.0f};
  // Fewer than two default points cannot span a segment, so the straight line from corner to
  // corner replaces them.
  if (!to_neutral && m_default_points.size() >= 2)
    m_points = m_default_points;
  else
    m_points = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  m_dirty = true;
}

void UnitCurve::update() {
  if (!m_dirty) return;
  const size_t n = m_points.size();
  // Sized before the early return below, because segment_value() reads it for two points as well;
  // the zeros make that segment a straight line.
  m_second_derivatives.assign(n, 0.0f);
  m_dirty = false;
  if (n < 3) return;

  // One row per point of a tridiagonal system. The first and last rows keep diagonal 1 and right
  // side 0, which makes the curvature zero at both ends.
  std::vector<double> sub(n, 0.0), diag(n, 1.0), sup(n, 0.0), rhs(n, 0.0);
  for (size_t i = 1; i + 1 < n; ++i) {
    const double x0 = m_points[i - 1].x(), x1 = m_points[i].x(), x2 = m_points[i + 1].x();
    const double y0 = m_points[i - 1].y(), y1 = m_points[i].y(), y2 = m_points[i + 1].y();
    const double h0 = x1 - x0, h1 = x2 - x1;
    // Points with equal x would divide by zero; such a knot keeps a zero
    // second derivative and the curve steps there.
    if (h0 <= 0.0 || h1 <= 0.0) continue;
    sub[i] = h0 / 6.0;
    diag[i] = (x2 - x0) / 3.0;
    sup[i] = h1 / 6.0;
    rhs[i] = (y2 - y1) / h1 - (y1 - y0) / h0;
  }
  for (size_t i = 1; i < n; ++i) {
    const double f = sub[i] / diag[i - 1];
    diag[i] -= f * sup[i - 1];
    rhs[i] -= f * rhs[i - 1];
  }
  // Clears the upper diagonal from the bottom up. The diagonal itself no longer changes, so the
  // division can wait for the last loop.
  for (size_t i = n - 1; i-- > 0;) {
    const double f = sup[i] / diag[i + 1];
    rhs[i] -= f * rhs[i + 1];
  }
  for (size_t i = 0; i < n; ++i) m_second_derivatives[i] = float(rhs[i] / diag[i]);
}

float UnitCurve::segment_value(size_t i, float x) const {
  const Point &p0 = m_points[i - 1], &p1 = m_points[i];
  const float h = p1.x() - p0.x();
  if (!(h > 0.0f)) return std::clamp(p1.y(), m_min.y(), m_max.y());
  const float b = (x - p0.x()) / h;
  const float a = 1.0f - b;
  // Straight line plus cubic correction. For (0, 0), (0.5, 1), (1, 1) the middle second derivative
  // is -6, and x = 0.25 gives 0.5 + 0.09375 = 0.59375. At x = 0.75 the sum is 1.09375, which the
  // clamp below cuts to 1.
  const float v = a * p0.y() + b * p1.y() +
                  ((a * a * a - a) * m_second_derivatives[i - 1] +
                   (b * b * b - b) * m_second_derivatives[i]) *
                      h * h / 6.0f;
  return std::clamp(v, m_min.y(), m_max.y());
}

float UnitCurve::evaluate(float x) {
  update();
  const size_t n = m_points.size();
  if (n == 0) return x;  // never handed in by the program; neutral is the safest answer
  if (x < m_points[0].x()) return m_points[0].y();
  if (x >= m_points[n - 1].x()) return std::clamp(m_points[n - 1].y(), m_min.y(), m_max.y());
  // Finds the first point strictly right of x, so an x exactly on a point belongs to the segment
  // that starts there.
  size_t i = 1;
  while (i < n && !(x < m_points[i].x())) ++i;
  return segment_value(i, x);
}

void UnitCurve::sample(float *values, size_t count) {
  update();
  const size_t n = m_points.size();
  if (count == 0) return;
  if (n == 0) {
    // The base version goes through evaluate(), which returns x itself when there are no points.
    Curve::sample(values, count);
    return;
  }
  const float r = m_max.x() - m_min.x();
  const float last = count > 1 ? float(count - 1) : 1.0f;
  // First sample index belonging to a position, held within 0 and count, so points outside the
  // domain cannot push the writes past the buffer.
  auto idx = [&](float x) -> size_t {
    const float e = (x - m_min.x()) / r * float(count);
    if (!(e > 0.0f)) return 0;
    return std::min(count, size_t(e));
  };
  size_t t = 0;
  for (size_t end = idx(m_points[0].x()); t < end; ++t) values[t] = m_points[0].y();
  for (size_t i = 0; i + 1 < n; ++i) {
    for (size_t end = idx(m_points[i + 1].x()); t < end; ++t) {
      const float x = float(t) / last * r + m_min.x();
      values[t] = segment_value(i + 1, x);
    }
  }
  for (; t < count; ++t) values[t] = m_points[n - 1].y();
}

}  // namespace corvane::curves
