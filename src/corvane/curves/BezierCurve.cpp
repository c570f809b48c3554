/*
 * Evaluates a cubic Bezier curve from (0, 0) to (1, 1) as a function y(x), shaped by two inner
 * control points. For a given x it first solves the curve's x polynomial for the parameter t, then
 * puts t into the y polynomial. Where no usable root exists, a scan for the nearest curve point
 * supplies t.
 */
#include "corvane/curves/BezierCurve.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include <spdlog/spdlog.h>

namespace corvane::curves {
namespace {

// Slightly wider than [0, 1], so that rounding does not throw away a root at either end.
constexpr double kLow = -0.0001, kHigh = 1.001;

bool qualifies(double t) { return t >= kLow && t <= kHigh; }

double bezier_x(double x1, double x2, double t) {
  const double s = 1.0 - t;
  // The end points are 0 and 1, so the first Bernstein term drops out and the last has a factor of
  // 1.
  return 3.0 * s * s * t * x1 + 3.0 * s * t * t * x2 + t * t * t;
}

// Where no root lies in [0, 1] (x outside the curve's reach), the nearest
// point of the curve stands in for it.
double nearest_parameter(double x1, double x2, double x) {
  double best_t = 0.0, best_d = std::abs(bezier_x(x1, x2, 0.0) - x);
  for (int i = 1; i <= 1024; ++i) {
    const double t = i / 1024.0;
    const double d = std::abs(bezier_x(x1, x2, t) - x);
    // The strict comparison keeps the smallest t among equally near points.
    if (d < best_d) best_d = d, best_t = t;
  }
  return best_t;
}

}  // namespace

BezierCurve::BezierCurve() { reset(true); }

std::function<float(float)> BezierCurve::create_default_function() const {
  return [](float x) { return x; };
}

std::function<float(float)> BezierCurve::create_function() const {
  // The function holds a pointer to this curve: the curve must outlive it, and later changes to
  // the points show in its results.
  return [this](float x) { return evaluate(x); };
}

void BezierCurve::reset(bool) {
  m_min_points = 2;
  m_max_points = 2;
  m_min = {0.0f, 0.0f};
  m_max = {1.0f, 1.0f};
  m_ordered = false;
  m_points = {{0.25f, 0.25f}, {0.75f, 0.75f}};
  m_dirty = true;
}

double BezierCurve::solve_parameter(double x1, double x2, double x) {
  // Coefficients of a3 t^3 + a2 t^2 + a1 t + a0 = 0. For x1 = 0.25, x2 = 0.75 and x = 0.5 they are
  // -0.5, 0.75, 0.75 and -0.5, and t = 0.5 solves it.
  const double a3 = 3.0 * (x1 - x2) + 1.0;
  const double a2 = 3.0 * x2 - 6.0 * x1;
  const double a1 = 3.0 * x1;
  const double a0 = -x;

  // A vanishing cubic term (x2 - x1 = 1/3, reached by the contrast slider)
  // would divide by zero in the cubic formula: solve the quadratic instead.
  if (std::abs(a3) < 1e-7) {
    if (std::abs(a2) > 1e-12) {
      const double disc = a1 * a1 - 4.0 * a2 * a0;
      if (disc >= 0.0) {
        // Giving the root the sign of a1 avoids subtracting nearly equal numbers; the second
        // solution then follows from the product of the roots, a0 / a2.
        const double q = -0.5 * (a1 + std::copysign(std::sqrt(disc), a1));
        const double r0 = q / a2;
        const double r1 = q != 0.0 ? a0 / q : r0;
        if (qualifies(r0) && (!qualifies(r1) || r0 <= r1)) return r0;
        if (qualifies(r1)) return r1;
      }
    } else if (std::abs(a1) > 1e-12) {
      const double t = -a0 / a1;
      if (qualifies(t)) return t;
    }
    return nearest_parameter(x1, x2, x);
  }

  const double D0 = a2 * a2 - 3.0 * a3 * a1;
  const double D1 = 2.0 * a2 * a2 * a2 - 9.0 * a3 * a2 * a1 + 27.0 * a3 * a3 * a0;
  // Both near zero means a triple root, where C would vanish and the division by wc below would
  // fail. With x1 = 1, x2 = 0 and x = 0.5, t = 6 / 12 = 0.5.
  if (std::abs(D0) < 1e-5 && std::abs(D1) < 1e-5) {
    const double t = -a2 / (3.0 * a3);
    return qualifies(t) ? t : nearest_parameter(x1, x2, x);
  }

  using cd = std::complex<double>;
  const cd S = std::sqrt(cd(D1 * D1 - 4.0 * D0 * D0 * D0));
  cd C = std::exp(std::log((cd(D1) - S) / 2.0) / 3.0);
  // The other sign of the square root is taken when the first leaves C near zero, as C is divided
  // by below.
  if (std::abs(C) < 1e-5) C = std::exp(std::log((cd(D1) + S) / 2.0) / 3.0);
  if (std::isnan(C.real()) || std::isnan(C.imag()))
    spdlog::error("NaN in P: {} + I {}", C.real(), C.imag());

  double best_imag = 1e9, t = 0.0;
  bool found = false;
  cd w(1.0, 0.0);
  // A turn by a third of a circle: multiplying by it steps through the three cube roots, one for
  // each solution.
  const cd step = std::polar(1.0, 2.0943951023931957);
  for (int k = 0; k < 3; ++k, w *= step) {
    const cd wc = w * C;
    const cd root = -(cd(a2) + wc + cd(D0) / wc) / (3.0 * a3);
    // Rounding leaves small imaginary parts even on real roots, so the qualifying root nearest the
    // real axis wins.
    if (qualifies(root.real()) && std::abs(root.imag()) < best_imag) {
      best_imag = std::abs(root.imag());
      t = root.real();
      found = true;
    }
  }
  return found ? t : nearest_parameter(x1, x2, x);
}

float BezierCurve::evaluate(float x) const {
  const Point &p1 = m_points[0], &p2 = m_points[1];
  const float t = float(solve_parameter(p1.x(), p2.x(), x));
  const float s = 1.0f - t;
  const float y = 3.0f * s * s * t * p1.y() + 3.0f * s * t * t * p2.y() + t * t * t;
  // Control points outside the range can push y past it, so the result is held within m_min and
  // m_max.
  return std::clamp(y, m_min.y(), m_max.y());
}

}  // namespace corvane::curves
