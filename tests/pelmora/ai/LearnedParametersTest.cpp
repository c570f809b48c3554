// Learned parameters: the defaults, the table's fall-backs, one photo's rows, and a photographer's habit learned.
#include "pelmora/ai/LearnedParameters.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/color/Temperature.h"

namespace pelmora::ai {
namespace {

const Eigen::Vector2d d65 = color::whitepointD65xy();

PhotoFeatures grey_scene(const Eigen::Vector2d &xy, double level) {
  PhotoFeatures f;
  f.nonclipping_mean_color = color::xyToXYZ(xy, level);
  f.nonclipping_covar_color = Eigen::Vector3d(1.0e-6, 1.2e-6, 0.8e-6).asDiagonal();
  f.nonclipping_highlight_mean_color = color::xyToXYZ(xy, 1.5 * level);
  f.nonclipping_highlight_covar_color = Eigen::Vector3d(1.0e-6, 1.2e-6, 0.8e-6).asDiagonal();
  f.nonclipping_fraction = 1.0;
  return f;
}

corvane::AdjustmentsModel edit_with(const Eigen::Vector2d &xy, float exposure) {
  corvane::AdjustmentsModel adj;
  adj.source_illuminant.xy = xy;
  adj.destination_illuminant = d65;
  adj.base_exposure.value = exposure;
  return adj;
}

bool same_prediction(const PredictionSet &a, const PredictionSet &b) {
  for (size_t i = 0; i < 6; ++i)
    if (a.predictions[i].b.mean != b.predictions[i].b.mean || a.predictions[i].m.weight != b.predictions[i].m.weight)
      return false;
  return a.merged_b.mean == b.merged_b.mean && a.merged_b.covariance == b.merged_b.covariance &&
         a.merged_b.agreeance == b.merged_b.agreeance && a.names == b.names;
}

TEST(LearnedParameters, DefaultsAreThePredictorsOwn) {
  const ParameterVector p = default_parameters();
  const double want[18] = {0.3127266, 0.3290231, 0, 0.0977979, 0.1028943, 0.1082562, 0, 0, 0,
                           0.335,     0.353,     0.18, 0.18,  0.3127266, 0.3290231, 0.18, 0.3127266, 0.3290231};
  for (int i = 0; i < 18; ++i) EXPECT_NEAR(p[i], want[i], 5e-8) << i;
  EXPECT_EQ(p[3], d65.x() * d65.x());
}

TEST(LearnedParameters, FreshTableAndZeroWeightsPredictTheDefault) {
  const PhotoFeatures f = grey_scene(color::cctToXy(4500), 0.05);
  PredictionSet by_default, learned, zero;
  predict_default(by_default, f);
  predict_learned(learned, f, fresh_learned_parameters());
  EXPECT_TRUE(same_prediction(by_default, learned));
  // A table cleared for a learning request and never filled falls back to the defaults too.
  predict_learned(zero, f, LearnedParameters::Zero());
  EXPECT_TRUE(same_prediction(by_default, zero));
  LearnedParameters negative = fresh_learned_parameters();
  negative(12, 0) = 5.0;
  negative(12, 1) = -1.0;
  EXPECT_EQ(parameters_from_table(negative)[12], 0.18);
}

TEST(LearnedParameters, OnePhotoAddsItsChoicesToTheAbsoluteRows) {
  const PhotoFeatures f = grey_scene(d65, 0.09);
  const LearnedParameters rows = learn_parameters(f, edit_with({0.35, 0.36}, 0.5f));
  const double want[9] = {0.35, 0.36, 0.5, 0.1225, 0.126, 0.1296, 0.175, 0.18, 0.25};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(rows(i, 0), want[i], 1e-12) << i;
    EXPECT_EQ(rows(i, 1), 1.0) << i;
  }
  const LearnedParameters table = fresh_learned_parameters() + rows;
  EXPECT_NEAR(parameters_from_table(table)[0], (0.3127266 + 0.35) / 2, 1e-7);
  // No face and no person: their rows add nothing.
  EXPECT_TRUE(rows.block(9, 0, 4, 2).isZero());
}

TEST(LearnedParameters, UnconfidentFacesAndAMissingSourceWhiteAddNothing) {
  PhotoFeatures f = grey_scene(d65, 0.09);
  Face face;
  face.face_rectangle.confidence = 0.5f;
  face.face_rectangle.mean_color = {0.1, 0.1, 0.1};
  f.faces = {face};
  EXPECT_TRUE(learn_parameters(f, edit_with(d65, 0)).block(9, 0, 3, 2).isZero());
  corvane::AdjustmentsModel no_white;
  no_white.source_illuminant.xy.reset();
  LearnedParameters rows;
  EXPECT_NO_THROW(rows = learn_parameters(f, no_white));
  EXPECT_TRUE(rows.isZero());
}

// A photographer who always sets the exposure 0.5 EV above what the program proposes and a
// source white 300 K above its proposal (a warmer picture), shooting in daylight. After learning from 20 of their photos, the program proposes
// what they would choose on a photo it has not seen.
TEST(LearnedParameters, LearnsAPhotographersHabitFromTwentyPhotos) {
  std::mt19937 random(38);
  std::uniform_real_distribution<double> cct(5000, 6500), level(0.02, 0.3);
  auto photographer = [](const PredictionSet &proposal, Eigen::Vector2d &xy, float &ev) {
    const Eigen::Vector2d proposed = proposal.merged_b.mean.head<2>();
    const Eigen::Vector2d cct_tint = color::xyToCctTint(proposed);
    xy = color::cctTintToXy(cct_tint[0] + 300, cct_tint[1]);
    ev = float(proposal.merged_b.mean[2] + 0.5);
  };

  LearnedParameters table = LearnedParameters::Zero();  // a learning request clears the table
  for (int i = 0; i < 20; ++i) {
    const PhotoFeatures f = grey_scene(color::cctToXy(cct(random)), level(random));
    PredictionSet proposal;
    predict_default(proposal, f);
    Eigen::Vector2d xy;
    float ev = 0;
    photographer(proposal, xy, ev);
    table += learn_parameters(f, edit_with(xy, ev));
  }

  // Unseen photos under the same daylight, inside the range learned from.
  for (double unseen_cct : {5200.0, 5500.0, 5800.0, 6100.0, 6300.0}) {
    const PhotoFeatures unseen = grey_scene(color::cctToXy(unseen_cct), level(random));
    PredictionSet by_default, learned;
    predict_default(by_default, unseen);
    predict_learned(learned, unseen, table);
    Eigen::Vector2d choice_xy;
    float choice_ev = 0;
    photographer(by_default, choice_xy, choice_ev);
    EXPECT_NEAR(learned.merged_b.mean[2], choice_ev, 0.1);
    const double learned_cct = color::xyToCctTint(learned.merged_b.mean.head<2>())[0];
    EXPECT_NEAR(learned_cct, color::xyToCctTint(choice_xy)[0], 50.0);
  }

  // A fresh table still predicts the default.
  const PhotoFeatures unseen = grey_scene(color::cctToXy(5000), 0.1);
  PredictionSet by_default, fresh;
  predict_default(by_default, unseen);
  predict_learned(fresh, unseen, fresh_learned_parameters());
  EXPECT_TRUE(same_prediction(by_default, fresh));
}

}  // namespace
}  // namespace pelmora::ai
