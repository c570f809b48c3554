/*
 * Maps colour temperature and tint to xy chromaticity and back. The forward path evaluates a
 * polynomial locus, then shifts the point in OKLab by the tint. The inverse has no closed form
 * here: it runs the forward path repeatedly, taking slopes by finite differences and stepping
 * towards the target. The daylight locus stands apart from both.
 */
#include "corvane/color/Temperature.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "corvane/color/Conversions.h"

namespace color {
namespace {

constexpr double kLocusX[11] = {0.00075712378055, -0.0065667105751, 0.0022100335131,
                                0.033395391,      -0.0069046025412, -0.074504949112,
                                -0.029135220177,  0.074929930817,   0.13258211772,
                                0.11739785639,    0.29089184475};
constexpr double kLocusY[11] = {0.0054879150947, -0.013471561803, -0.024621559534,
                                0.057937853605,  0.065762574495,  -0.08088282298,
                                -0.12745574757,  -0.013624210954, 0.10828131233,
                                0.13825063163,   0.30001382279};

// The two components form a unit vector, so tint is the distance moved in OKLab.
constexpr double kTintA = -0.9544799780350297;
constexpr double kTintB = 0.2982749931359468;

// Coefficients run from the highest power down to the constant.
double horner(const double (&c)[11], double s) {
  double r = 0.0;
  for (double k : c) r = r * s + k;
  return r;
}

double sign(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

}  // namespace

Eigen::Vector2d cctToXy(double T) {
  T = std::clamp(T, 1000.0, 40000.0);
  // Brings the range to a small interval for the polynomials: 1000 K gives about 1.53 and 40000 K
  // about -0.79.
  const double s = std::sqrt(1000.0 / std::log(T)) - 10.5;
  return {horner(kLocusX, s), horner(kLocusY, s)};
}

Eigen::Vector2d cctTintToXy(double T, double tint) {
  const Eigen::Vector2d xy = cctToXy(T);
  Eigen::Vector3d XYZ = Eigen::Vector3d::Zero();
  if (xy.y() >= 1e-5) XYZ = {xy.x() / xy.y(), 1.0, (1.0 - xy.x() - xy.y()) / xy.y()};
  Eigen::Vector3d lab = XYZToOKLab(XYZ);
  lab.y() += kTintA * tint;
  lab.z() += kTintB * tint;
  return XYZToXy(OKLabToXYZ(lab));
}

Eigen::Vector2d xyToCctTint(const Eigen::Vector2d &target) {
  double T = 6500.0, tint = 0.0;
  // Every step below would carry a NaN on and clamp could not remove it.
  if (!target.allFinite()) return {T, tint};
  double k = 1.0, eT = 0.0, etint = 0.0;
  for (int i = 0; i < 100; ++i) {
    const Eigen::Vector2d p = cctTintToXy(T, tint);

    double dT = T * 0.001 * k;
    // Probes downwards at high temperatures; at 40000 K an upward probe would meet the clamp in
    // cctToXy and show no slope.
    if (T > 10000.0) dT = -dT;
    const Eigen::Vector2d JT = (cctTintToXy(T + dT, tint) - p) / dT;
    const double dt = tint <= 0.0 ? 0.01 * k : -0.01 * k;
    const Eigen::Vector2d Jt = (cctTintToXy(T, tint + dt) - p) / dt;

    const Eigen::Vector2d r = target - p;
    const double det = JT.x() * Jt.y() - JT.y() * Jt.x();
    double stepT, steptint;
    if (std::abs(det) > 1e-10) {
      stepT = (Jt.y() * r.x() - Jt.x() * r.y()) / det;
      steptint = (-JT.y() * r.x() + JT.x() * r.y()) / det;
      k = 1.0;
    } else {
      // Near-parallel slopes make the plain solve unstable, so this takes a damped least-squares
      // step. The 1e-12 terms keep ndet positive even when both slopes are zero.
      const double a = JT.squaredNorm() + 1e-12, b = JT.dot(Jt), d = Jt.squaredNorm() + 1e-12;
      const double g0 = JT.dot(r), g1 = Jt.dot(r);
      const double ndet = a * d - b * b;
      stepT = (d * g0 - b * g1) / ndet;
      steptint = (-b * g0 + a * g1) / ndet;
      // Widens the next round's probes, so that a slope hidden by the clamp above 40000 K can show
      // again.
      k *= 2.0;
    }

    // Running means of the step signs: near 1 in size for steady progress, near 0 for oscillation.
    // After round 20 they damp the steps.
    eT += (sign(stepT) - eT) * 0.05;
    etint += (sign(steptint) - etint) * 0.05;

    // Limits the temperature step to 9000 K and scales both parts alike, keeping the direction: a
    // step of 18000 K halves both.
    const double f = std::min(1.0, 9000.0 / std::abs(stepT));
    stepT *= f;
    steptint *= f;
    if (i > 20) {
      stepT *= std::abs(eT);
      steptint *= std::abs(etint);
    }
    T = std::clamp(T + stepT, 1000.0, 50000.0);
    tint += steptint;
    if (!std::isfinite(T) || !std::isfinite(tint)) return {6500.0, 0.0};
    // p dates from before this step, so the final step is already applied when the loop ends.
    if ((p - target).squaredNorm() < 1e-12) break;
  }
  return {T, std::clamp(tint, -1.0, 1.0)};
}

Eigen::Vector2d daylightCctToXy(double T) {
  // Negated so that NaN, which fails both comparisons, throws too.
  if (!(T >= 4000.0 && T <= 25000.0))
    throw std::out_of_range("Temperature T is out of valid range (4000 K to 25000 K)");
  const double a = 1000.0 / T;
  const double x = T <= 7000.0 ? -4.607 * a * a * a + 2.9678 * a * a + 0.09911 * a + 0.244063
                               : -2.0064 * a * a * a + 1.9018 * a * a + 0.24748 * a + 0.23704;
  return {x, -3.0 * x * x + 2.87 * x - 0.275};
}

}  // namespace color
