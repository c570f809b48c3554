/*
 * Estimates exposure alone, by comparing the luminance of detected persons with a target
 * luminance. predict() spreads five luminances per box and pools their EVs, while learn() sums the
 * luminances the persons have after the edit's exposure. Both use person_weight(), so they agree
 * on which boxes count.
 */
#include "pelmora/ai/predictors/PersonBasedPredictor.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "pelmora/ai/predictors/LearningValues.h"

namespace pelmora::ai::predictors {
namespace {

bool is_person(const DetectedObject &o) { return o.what == "person"; }

float largest_person_confidence(const PhotoFeatures &features) {
  float c_max = 0.0f;
  for (const DetectedObject &o : features.objects)
    if (is_person(o)) c_max = std::max(c_max, o.confidence);
  return c_max;
}

double person_weight(const DetectedObject &o, float aspect, float c_max) {
  const float h = person_aspect_weight(o, aspect);
  spdlog::info("[Person] aspect weight: {}", h);
  const double c = std::max(double(o.confidence) - 0.5 * double(c_max), 0.0);
  const double b = double(h) * c * c;
  return std::isfinite(b) ? b : 0.0;
}

}  // namespace

// Extents 0.2 by 0.6 at aspect 1.5 give r = 0.6 / 0.3 = 2; a box twice as wide as tall gives 2 as
// well.
float person_aspect_weight(const DetectedObject &person, float aspect) {
  const float r = person.extent.y() / (aspect * person.extent.x());
  return std::max(r, 1.0f / r);
}

Prediction PersonBasedPredictor::predict(const PhotoFeatures &features, const Parameters &p) const {
  if (features.objects.empty()) return {};
  const float c_max = largest_person_confidence(features);
  double sum_b = 0.0, sum_bl = 0.0, sum_bl2 = 0.0;
  for (const DetectedObject &o : features.objects) {
    if (!is_person(o)) continue;
    const double b = person_weight(o, features.aspect, c_max);
    if (b <= 0.0) continue;
    const double g = o.mean_color[1], var = o.covar_color(1, 1);
    double l[5];
    bool finite = true;
    for (int i = 0; i < 5; ++i) {
      const double k = -1.0 + 0.5 * i;
      // The bound keeps the luminance at 0.3 g or more, so the logarithm stays defined for g > 0:
      // p0 = 0.18, g = 0.2 and var = 0.4 give 0.06 at k = -1, hence log2(3).
      l[i] = std::log2(p[0] / (g + std::max(k * var, -0.7 * g)));
      finite = finite && std::isfinite(l[i]);
    }
    // A box without light (zero luminance) has no exposure to tell.
    if (!finite) continue;
    // Added only after all five samples proved finite, so 5 sum_b is exactly the weight behind the
    // two sums.
    sum_b += b;
    for (double li : l) {
      sum_bl += b * li;
      sum_bl2 += b * li * li;
    }
  }
  Prediction out;
  if (!(sum_b > 0.0)) return out;
  const double ev = sum_bl / (5.0 * sum_b);
  const double var = sum_bl2 / (5.0 * sum_b) - ev * ev;
  out.m.weight = sum_b;
  out.m.mean = Eigen::Vector3d(0.333, 0.333, ev);
  out.m.covariance = Eigen::Vector3d(1000.0, 1000.0, var).asDiagonal();
  out.b = out.m;
  out.b.covariance(2, 2) += 0.5;
  out.drop_if_not_finite();
  return out;
}

PersonBasedPredictor::Rows PersonBasedPredictor::learn(const PhotoFeatures &features,
                                                       const corvane::AdjustmentsModel &adj) const {
  Rows rows = Rows::Zero();
  // Read straight from the edit and not through learning_values(), so an edit without a source
  // white still counts here.
  const double k = double(std::exp2(adj.base_exposure.value));
  const float c_max = largest_person_confidence(features);
  for (const DetectedObject &o : features.objects) {
    if (!is_person(o)) continue;
    const double b = person_weight(o, features.aspect, c_max);
    const double g = o.mean_color[1];
    if (b <= 0.0 || !std::isfinite(g)) continue;
    rows(0, 0) += b * k * g;
    rows(0, 1) += b;
  }
  return rows;
}

}  // namespace pelmora::ai::predictors
