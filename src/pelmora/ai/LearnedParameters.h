// pelmora::ai::LearnedParameters: per-parameter sums and weights learned from the user's edits.
#pragma once

#include <Eigen/Core>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "pelmora/ai/PhotoFeatures.h"
#include "pelmora/ai/PredictionSet.h"

namespace pelmora::ai {

// 18 rows, one per parameter; column 0 the sums, column 1 the weights.
using LearnedParameters = Eigen::Matrix<double, 18, 2>;

// The predictors' defaults, in slot order.
ParameterVector default_parameters();
// (defaults, 1): the table a fresh run starts from.
LearnedParameters fresh_learned_parameters();
void predict_default(PredictionSet &out, const PhotoFeatures &features);
// Parameter i is sum / weight, or its default where the weight is 0 or less.
ParameterVector parameters_from_table(const LearnedParameters &table);
void predict_learned(PredictionSet &out, const PhotoFeatures &features, const LearnedParameters &table);
// One edited photo's contribution. An edit without an explicit source white contributes
// nothing but the Person rows, which do not need it.
LearnedParameters learn_parameters(const PhotoFeatures &features, const corvane::AdjustmentsModel &adjustments);
void print_learned_parameters(const LearnedParameters &table);

}  // namespace pelmora::ai
