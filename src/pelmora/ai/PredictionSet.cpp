/*
 * Runs five predictors on a photo's features and fuses their Gaussian estimates, separately for
 * the m and b halves. Each half is added in information form (inverse covariance), finalize()
 * turns the sums back into mean and covariance, and the fused mean is then compared with every
 * predictor to obtain the agreeance. That order is required, since Gaussian uses the same fields
 * for the sums and for the result.
 */
#include "pelmora/ai/PredictionSet.h"

#include <cmath>
#include <sstream>

#include <Eigen/Cholesky>
#include <Eigen/LU>

#include "pelmora/ai/AiLog.h"
#include "pelmora/ai/predictors/AbsolutePredictor.h"
#include "pelmora/ai/predictors/FaceBasedPredictor.h"
#include "pelmora/ai/predictors/GrayWorldHighlightPredictor.h"
#include "pelmora/ai/predictors/GrayWorldPredictor.h"
#include "pelmora/ai/predictors/PersonBasedPredictor.h"

namespace pelmora::ai {
namespace {

// Used both when adding a half and when averaging the agreeance, so the two steps must keep the
// same threshold.
constexpr double k_min_weight = 0.0001;

std::string matrix_text(const Eigen::Matrix3d &m) {
  std::ostringstream out;
  out << m;
  return out.str();
}

template <typename P>
void run_predictor(PredictionSet &out, size_t slot, const PhotoFeatures &features, const ParameterVector &all,
                   int offset) {
  const P predictor;
  // The parameter count is a compile-time constant of the predictor, so the slice has a fixed size
  // and must lie within the 18 entries from the given offset.
  constexpr int n = P::Parameters::RowsAtCompileTime;
  const typename P::Parameters params = all.segment<n>(offset);
  const predictors::Prediction p = predictor.predict(features, params);
  const predictors::WeightedGaussian &b = p.b;
  ai_log().debug("[{:20}] w={:4f}  EV={:.4f} (std={:.4f}) ; srcillum=({:.4f} {:.4f}) (std=({:.4f} {:.4f}))",
                 predictor.name, b.weight, b.mean[2], std::sqrt(b.covariance(2, 2)), b.mean[0], b.mean[1],
                 std::sqrt(b.covariance(0, 0)), std::sqrt(b.covariance(1, 1)));
  out.merged_m.add(p.m);
  out.merged_b.add(p.b);
  out.predictions[slot] = p;
  out.names[slot] = predictor.name;
}

}  // namespace

void Gaussian::add(const predictors::WeightedGaussian &half) {
  // Written as a negated comparison so that a NaN weight is rejected too.
  if (!(half.weight > k_min_weight) || !half.is_finite()) return;
  // The factorisation serves as a test for positive definiteness. A finiteness check alone is not
  // enough, since an indefinite matrix can have a finite inverse.
  const Eigen::LLT<Eigen::Matrix3d> llt(half.covariance);
  if (llt.info() != Eigen::Success) {
    ai_log().debug("Ignoring a prediction whose covariance is not positive definite:\n{}",
                   matrix_text(half.covariance));
    return;
  }
  const Eigen::Matrix3d information = half.covariance.inverse();
  if (!information.allFinite()) return;
  // In one dimension, means 1 and 3 with variance 1 and weights 1 and 3 sum to information 4 and
  // vector 10; finalize() makes that mean 2.5 and variance 0.25.
  covariance += half.weight * information;
  mean += half.weight * (information * half.mean);
  weight += half.weight;
}

void Gaussian::finalize() {
  // With nothing added the information matrix is zero and has no inverse.
  if (!(weight > 0.0)) {
    *this = Gaussian{};
    return;
  }
  // Copied because the next line overwrites the field. Calling finalize() twice would invert the
  // result again.
  const Eigen::Matrix3d information = covariance;
  covariance = information.inverse();
  // Needs the inverted covariance from the line above; until here the field holds the information
  // vector.
  mean = covariance * mean;
  spread = std::sqrt(covariance.determinant());
  // A spread of 0.001 gives 0.5, and a spread of 0 gives 1. An infinite spread yields NaN, which
  // the check below drops.
  certainty = 1.0 - 1000.0 * spread / (1000.0 * spread + 1.0);
  if (!mean.allFinite() || !covariance.allFinite() || !std::isfinite(certainty)) {
    ai_log().warn("Merged prediction is not finite; it is dropped.");
    *this = Gaussian{};
  }
}

double Gaussian::log_likelihood(const predictors::WeightedGaussian &h) const {
  const Eigen::Vector3d delta = mean - h.mean;
  // Squared distance in units of the covariance: 2 apart with variance 4 gives 1, hence a result
  // of -0.5.
  const double q = delta.dot(h.covariance.inverse() * delta);
  if (q < 0.0) {
    ai_log().critical("non spd: {}", q);
    ai_log().critical("covariance: {}", matrix_text(h.covariance));
  }
  return -q / 2.0;
}

double PredictionSet::confidence() const {
  // Agreeance 0 leaves the certainty as it is; -0.693 roughly halves it.
  const double c = merged_b.certainty * std::exp(merged_b.agreeance);
  return std::isfinite(c) ? c : 0.0;
}

void predict_and_merge(PredictionSet &out, const PhotoFeatures &features, const ParameterVector &parameters) {
  // Resets the sums, since add() accumulates into whatever is there.
  out = PredictionSet{};
  // The last argument is the start of the predictor's slice. If a predictor's parameter count
  // changes, the offsets after it must move as well.
  run_predictor<predictors::AbsolutePredictor>(out, 0, features, parameters, 0);
  run_predictor<predictors::FaceBasedPredictor>(out, 1, features, parameters, 9);
  run_predictor<predictors::PersonBasedPredictor>(out, 2, features, parameters, 12);
  run_predictor<predictors::GrayWorldPredictor>(out, 3, features, parameters, 13);
  run_predictor<predictors::GrayWorldHighlightPredictor>(out, 4, features, parameters, 16);
  // Must precede the likelihoods, which need real means instead of information vectors.
  out.merged_m.finalize();
  out.merged_b.finalize();

  Eigen::Matrix<double, 2, 1> agreeance = Eigen::Matrix<double, 2, 1>::Zero();
  for (size_t i = 0; i < 5; ++i) {
    const predictors::Prediction &p = out.predictions[i];
    const double ll_m = out.merged_m.log_likelihood(p.m);
    const double ll_b = out.merged_b.log_likelihood(p.b);
    ai_log().debug("LL(M): {:6.3f} | LL(B): {:6.3f}", ll_m, ll_b);
    // Only contributing halves count; a half that was left out of the fusion does not here either.
    if (p.m.weight > k_min_weight && std::isfinite(ll_m)) agreeance[0] += p.m.weight * ll_m;
    if (p.b.weight > k_min_weight && std::isfinite(ll_b)) agreeance[1] += p.b.weight * ll_b;
  }
  // A weighted mean: weights 1 and 3 with likelihoods -1 and -0.2 give -0.4. The guard avoids
  // dividing by zero when nothing was fused.
  out.merged_m.agreeance = out.merged_m.weight > 0.0 ? agreeance[0] / out.merged_m.weight : 0.0;
  out.merged_b.agreeance = out.merged_b.weight > 0.0 ? agreeance[1] / out.merged_b.weight : 0.0;
  ai_log().debug("Merged [certainty={:3f}, agreeance={:.3f}]: EV={:+.4f}, srcillum=({:.4f} {:.4f})",
                 out.merged_b.certainty, out.merged_b.agreeance, out.merged_b.mean[2], out.merged_b.mean[0],
                 out.merged_b.mean[1]);
}

}  // namespace pelmora::ai
