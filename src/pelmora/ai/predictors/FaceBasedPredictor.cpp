/*
 * Pushes each face's colour Gaussian through the shared sigma points and pools the faces into one
 * estimate of white and exposure. Learning runs the other way: it applies the user's edit to the
 * faces and sums the colours they end up with. Both weight faces by face_weight().
 */
#include "pelmora/ai/predictors/FaceBasedPredictor.h"

#include "corvane/color/Conversions.h"
#include "pelmora/ai/predictors/ColorPredictorCommon.h"
#include "pelmora/ai/predictors/LearningValues.h"
#include "pelmora/ai/predictors/SigmaPoints.h"

namespace pelmora::ai::predictors {

Prediction FaceBasedPredictor::predict(const PhotoFeatures &features, const Parameters &p) const {
  const Eigen::Vector3d t = color::xyYToXYZ(Eigen::Vector3d(p[0], p[1], p[2]));
  const Eigen::Matrix3d cone = features_cone(features);
  double s0 = 0.0, total = 0.0;
  Eigen::Vector3d s1 = Eigen::Vector3d::Zero();
  Eigen::Matrix3d s2 = Eigen::Matrix3d::Zero();
  for (const Face &face : features.faces) {
    const double w = face_weight(face.face_rectangle.confidence);
    accumulate_sigma_points(face.face_rectangle.mean_color, face.face_rectangle.covar_color, cone, t, w, s0, s1, s2);
    total += w;
  }
  Prediction out;
  if (!normalize_moments(s0, s1, s2, out.m.mean, out.m.covariance)) return {};
  // Weights add up over the faces without a cap, while the moments are divided by s0: confidences
  // 1.0 and 0.75 give 1 + 0.25 = 1.25.
  out.m.weight = total;
  out.b = out.m;
  out.drop_if_not_finite();
  return out;
}

FaceBasedPredictor::Rows FaceBasedPredictor::learn(const PhotoFeatures &features,
                                                   const corvane::AdjustmentsModel &adj) const {
  Rows rows = Rows::Zero();
  const std::optional<LearningValues> v = learning_values(adj);
  if (!v) return rows;
  for (const Face &face : features.faces) {
    const double w = face_weight(face.face_rectangle.confidence);
    if (w <= 0.0) continue;
    const Eigen::Vector3d xyy = color::XYZToXyY(v->exposure_factor * v->adaptation * face.face_rectangle.mean_color);
    // One NaN in the sums would spoil the other faces' shares, so such a face adds neither colour
    // nor weight.
    if (!xyy.allFinite()) continue;
    rows.col(0) += w * xyy;
    rows.col(1).array() += w;
  }
  return rows;
}

}  // namespace pelmora::ai::predictors
