/*
 * Maps between the predictors' own parameters and one shared table of 18 rows, and predicts from
 * either the defaults or the learned values. A single walk over the predictors fixes which rows
 * belong to whom, so defaults, learning and printing agree on the layout. Both prediction paths
 * end in the same merge and differ only in the parameter vector.
 */
#include "pelmora/ai/LearnedParameters.h"

#include <sstream>

#include "pelmora/ai/AiLog.h"
#include "pelmora/ai/predictors/AbsolutePredictor.h"
#include "pelmora/ai/predictors/FaceBasedPredictor.h"
#include "pelmora/ai/predictors/GrayWorldHighlightPredictor.h"
#include "pelmora/ai/predictors/GrayWorldPredictor.h"
#include "pelmora/ai/predictors/PersonBasedPredictor.h"

namespace pelmora::ai {
namespace {

// Calls fn(predictor, offset) for the five predictors in slot order.
template <typename Fn>
void for_each_predictor(Fn &&fn) {
  // The offsets are first rows, leaving 9, 3, 1, 3 and 2 rows. The blocks must cover all 18
  // without gaps, because default_parameters() fills a vector that starts uninitialised.
  fn(predictors::AbsolutePredictor(), 0);
  fn(predictors::FaceBasedPredictor(), 9);
  fn(predictors::PersonBasedPredictor(), 12);
  fn(predictors::GrayWorldPredictor(), 13);
  fn(predictors::GrayWorldHighlightPredictor(), 16);
}

template <typename M>
std::string matrix_text(const M &m) {
  std::ostringstream out;
  out << m;
  return out.str();
}

}  // namespace

ParameterVector default_parameters() {
  ParameterVector p;
  for_each_predictor([&](const auto &predictor, int offset) {
    const auto d = predictor.default_parameters();
    p.segment(offset, d.size()) = d;
  });
  return p;
}

LearnedParameters fresh_learned_parameters() {
  LearnedParameters table;
  table.col(0) = default_parameters();
  // With weight 1 a default counts like one observation: a default of 2 joined by a sum of 6 and a
  // weight of 4 gives 8 / 5 = 1.6.
  table.col(1).setOnes();
  return table;
}

void predict_default(PredictionSet &out, const PhotoFeatures &features) {
  predict_and_merge(out, features, default_parameters());
}

ParameterVector parameters_from_table(const LearnedParameters &table) {
  const ParameterVector defaults = default_parameters();
  ParameterVector p;
  // A sum of 6 with a weight of 4 gives 1.5. The test also keeps a zero weight from being divided
  // by.
  for (int i = 0; i < 18; ++i) p[i] = table(i, 1) > 0.0 ? table(i, 0) / table(i, 1) : defaults[i];
  return p;
}

void predict_learned(PredictionSet &out, const PhotoFeatures &features, const LearnedParameters &table) {
  predict_and_merge(out, features, parameters_from_table(table));
}

LearnedParameters learn_parameters(const PhotoFeatures &features, const corvane::AdjustmentsModel &adjustments) {
  LearnedParameters out = LearnedParameters::Zero();
  // This only logs; each predictor still runs and decides itself what it can learn.
  if (!adjustments.source_illuminant.xy)
    ai_log().debug("Learning without a source white: only the persons' brightness is learned.");
  for_each_predictor([&](const auto &predictor, int offset) {
    const auto rows = predictor.learn(features, adjustments);
    ai_log().debug("Learned params for '{}':\n{}", predictor.name, matrix_text(rows));
    out.block(offset, 0, rows.rows(), 2) = rows;
  });
  // A value that is not finite would poison every later prediction from the table.
  if (!out.allFinite()) {
    ai_log().warn("Learned parameters are not finite; the photo is skipped.");
    // The whole contribution is dropped, not just the bad row; all-zero sums and weights change
    // nothing when added to a table.
    return LearnedParameters::Zero();
  }
  print_learned_parameters(out);
  return out;
}

void print_learned_parameters(const LearnedParameters &table) {
  for_each_predictor([&](const auto &predictor, int offset) {
    ai_log().debug("Predictor '{}'", predictor.name);
    const int n = int(predictor.default_parameters().size());
    for (int i = 0; i < n; ++i) {
      // A row with no weight prints as nan or inf, which affects the log alone.
      const double sum = table(offset + i, 0), weight = table(offset + i, 1);
      ai_log().debug(" {:2d}   {:9.4f}  /  {:9.4f}  =  {:9.4f}", i, sum, weight, sum / weight);
    }
  });
}

}  // namespace pelmora::ai
