/*
 * Treats the nine parameters as raw first and second moments of (x, y, EV): learn() emits them for
 * one edit in the order predict() unpacks, and both ignore the photo's features.
 */
#include "pelmora/ai/predictors/AbsolutePredictor.h"

#include "corvane/color/Constants.h"
#include "pelmora/ai/predictors/LearningValues.h"

namespace pelmora::ai::predictors {

Prediction AbsolutePredictor::predict(const PhotoFeatures &, const Parameters &p) const {
  const Eigen::Vector3d mu(p[0], p[1], p[2]);
  Eigen::Matrix3d s;
  // The EV cross terms sit at p6 and p7 and EV squared at p8, the order in which learn() fills
  // column 0.
  s << p[3], p[4], p[6],  //
      p[4], p[5], p[7],   //
      p[6], p[7], p[8];
  Prediction out;
  out.m.weight = 1.0;
  out.m.mean = mu;
  out.m.covariance = s - mu * mu.transpose() + Eigen::Vector3d(0.0005, 0.0005, 2.0).asDiagonal().toDenseMatrix();
  out.b = out.m;
  out.drop_if_not_finite();
  return out;
}

AbsolutePredictor::Rows AbsolutePredictor::learn(const PhotoFeatures &, const corvane::AdjustmentsModel &adj) const {
  Rows rows = Rows::Zero();
  const std::optional<LearningValues> v = learning_values(adj);
  if (!v) return rows;
  const double x = v->source_xy.x(), y = v->source_xy.y(), e = double(adj.base_exposure.value);
  rows.col(0) << x, y, e, x * x, x * y, y * y, e * x, e * y, e * e;
  rows.col(1).setOnes();
  return rows;
}

AbsolutePredictor::Parameters AbsolutePredictor::default_parameters() const {
  const Eigen::Vector2d w = color::whitepointD65xy();
  Parameters p;
  // These second moments equal the products of the mean, so they cancel in predict() and leave the
  // floor alone as covariance.
  p << w.x(), w.y(), 0.0, w.x() * w.x(), w.x() * w.y(), w.y() * w.y(), 0.0, 0.0, 0.0;
  return p;
}

}  // namespace pelmora::ai::predictors
