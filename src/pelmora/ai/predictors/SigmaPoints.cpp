/*
 * Converts a Gaussian of XYZ colours into weighted moments of (x, y, EV) by carrying sample points
 * through the nonlinear mapping. accumulate_sigma_points() adds to sums that the caller has
 * zeroed, so several colours can share them. normalize_moments() then makes one mean and
 * covariance of the sums.
 */
#include "pelmora/ai/predictors/SigmaPoints.h"

#include <cmath>

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "spdlog/spdlog.h"

namespace pelmora::ai::predictors {

Eigen::Vector2d source_white_from_gains(const Eigen::Matrix3d &cone, const Eigen::Vector3d &r) {
  // `a` is the gain step expressed in XYZ; its inverse carries D65 back to the white that the
  // gains turn into D65.
  const Eigen::Matrix3d a = cone.inverse() * r.asDiagonal() * cone;
  const Eigen::Vector3d white = a.inverse() * color::whitepointD65XYZ();
  return color::XYZToXy(white);
}

void accumulate_sigma_points(const Eigen::Vector3d &mean, const Eigen::Matrix3d &covariance,
                             const Eigen::Matrix3d &cone, const Eigen::Vector3d &target, double w, double &s0,
                             Eigen::Vector3d &s1, Eigen::Matrix3d &s2) {
  if (!(w > 0.0)) return;
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance);
  // A covariance that is not positive semi-definite spreads nowhere along its negative axes.
  const Eigen::Vector3d s = solver.eigenvalues().cwiseMax(0.0).cwiseSqrt();
  const Eigen::Matrix3d &v = solver.eigenvectors();
  const Eigen::Vector3d ct = cone * target;
  static const Eigen::Vector3d offsets[7] = {{0, 0, 0},  {-1, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                             {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
  for (const Eigen::Vector3d &p : offsets) {
    double h = 1.0;
    Eigen::Vector3d c;
    // A point too close to zero or below is drawn towards the mean by halving its step, with at
    // most 17 tries. The centre does not move, so a mean below the limit is skipped.
    for (;;) {
      c = mean + h * (v * s.cwiseProduct(p));
      h *= 0.5;
      if (c.minCoeff() >= 1e-7 || !(h > 1e-5)) break;
    }
    if (!(c.minCoeff() >= 1e-7)) {
      spdlog::warn("Sampling goes into negative range.");
      continue;
    }
    const Eigen::Vector3d r = ct.cwiseQuotient(cone * c);
    const Eigen::Vector2d xy = source_white_from_gains(cone, r);
    // A target of 0.18 and a sample of 0.09 give +1 EV.
    const double ev = std::log2(target[1] / c[1]);
    const Eigen::Vector3d sample(xy.x(), xy.y(), ev);
    if (!sample.allFinite()) continue;
    // By now h is half of the step used: an outer point that needed no shrinking gets w
    // exp(-0.125), about 0.88 w, and the centre gets w.
    const double g = w * std::exp(-0.5 * h * h * p.squaredNorm());
    s0 += g;
    s1 += g * sample;
    s2 += g * sample * sample.transpose();
  }
}

bool normalize_moments(double s0, const Eigen::Vector3d &s1, const Eigen::Matrix3d &s2, Eigen::Vector3d &mean,
                       Eigen::Matrix3d &covariance) {
  if (!(s0 > 0.0)) return false;
  mean = s1 / s0;
  covariance = s2 / s0 - mean * mean.transpose();
  // On false the outputs may already hold non-finite values, so callers must discard them.
  return mean.allFinite() && covariance.allFinite();
}

}  // namespace pelmora::ai::predictors
