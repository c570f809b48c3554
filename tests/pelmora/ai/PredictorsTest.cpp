// The five predictors and their merge on synthetic statistics.
#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/color/Temperature.h"
#include "pelmora/ai/LearnedParameters.h"
#include "pelmora/ai/PredictionSet.h"
#include "pelmora/ai/predictors/AbsolutePredictor.h"
#include "pelmora/ai/predictors/FaceBasedPredictor.h"
#include "pelmora/ai/predictors/GrayWorldHighlightPredictor.h"
#include "pelmora/ai/predictors/GrayWorldPredictor.h"
#include "pelmora/ai/predictors/PersonBasedPredictor.h"
#include "pelmora/ai/predictors/SigmaPoints.h"

namespace pelmora::ai::predictors {
namespace {

const Eigen::Vector2d d65 = color::whitepointD65xy();

// A grey-world scene: the usable pixels' mean is `level` times the white of `xy`.
PhotoFeatures grey_scene(const Eigen::Vector2d &xy, double level, int cone_domain = 3) {
  PhotoFeatures f;
  f.cone_domain = cone_domain;
  // The second argument is the luminance, and 0.18 is the level that needs no correction. A level
  // of 0.09 therefore asks for log2(0.18 / 0.09) = 1 stop.
  f.nonclipping_mean_color = color::xyToXYZ(xy, level);
  f.nonclipping_covar_color = Eigen::Matrix3d::Identity() * 1e-6;
  // The highlights share the chromaticity and are twice as bright, so both grey-world predictors
  // point to the same white.
  f.nonclipping_highlight_mean_color = color::xyToXYZ(xy, 2 * level);
  f.nonclipping_highlight_covar_color = Eigen::Matrix3d::Identity() * 1e-6;
  f.nonclipping_fraction = 1.0;
  f.iso = 100;
  return f;
}

WeightedGaussian half(double w, Eigen::Vector3d mean, Eigen::Matrix3d cov) {
  WeightedGaussian g;
  g.weight = w;
  g.mean = mean;
  g.covariance = cov;
  return g;
}

TEST(Predictors, GrayWorldOnAGreySceneFindsItsIlluminantInEveryConeSpace) {
  const Eigen::Vector2d illuminants[] = {d65, color::cctToXy(3200), color::cctToXy(8000)};
  for (int domain = 0; domain <= 4; ++domain)
    for (const Eigen::Vector2d &xy : illuminants) {
      const PhotoFeatures f = grey_scene(xy, 0.09, domain);
      // Every cone space must lead back to the same chromaticity, as the adaptation of a perfectly
      // grey scene has no colour error to spread.
      const Prediction p = GrayWorldPredictor().predict(f, GrayWorldPredictor().default_parameters());
      SCOPED_TRACE(testing::Message() << "domain " << domain << " xy " << xy.transpose());
      EXPECT_EQ(p.m.weight, 1.0);
      EXPECT_NEAR(p.m.mean[0], xy.x(), 1e-4);
      EXPECT_NEAR(p.m.mean[1], xy.y(), 1e-4);
      EXPECT_NEAR(p.m.mean[2], 1.0, 0.01);  // log2(0.18 / 0.09)
      EXPECT_EQ(p.b.weight, 1.0);           // isotropic colours: condition 1
      // The second half of a prediction is the looser one: its chromaticity variance is twice that
      // of the first plus 0.003, and its covariance between chromaticity and exposure is cut to
      // zero.
      EXPECT_NEAR(p.b.covariance(0, 0), 2 * p.m.covariance(0, 0) + 0.003, 1e-12);
      EXPECT_EQ(p.b.covariance(0, 2), 0.0);
    }
}

TEST(Predictors, GrayWorldConditionScalesTheBWeight) {
  // The scaler is 1 up to condition 4, falls in a straight line to 0.1 at 10 and stays there. At 7
  // it is 1 - 0.9 * (7 - 4) / (10 - 4) = 0.55.
  for (auto [condition, want] : {std::pair{1.0, 1.0}, {4.0, 1.0}, {7.0, 0.55}, {10.0, 0.1}, {30.0, 0.1}})
    EXPECT_NEAR(gray_world_condition_scaler(condition), want, 1e-12) << condition;
  PhotoFeatures f = grey_scene(d65, 0.09);
  f.nonclipping_covar_color = Eigen::Vector3d(1e-8, 1e-6, 1e-4).asDiagonal();  // sqrt(100): condition 10
  EXPECT_NEAR(GrayWorldPredictor().predict(f, GrayWorldPredictor().default_parameters()).b.weight, 0.1, 1e-9);
}

TEST(Predictors, DegenerateStatisticsGiveNoOpinionInsteadOfNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  PhotoFeatures empty;  // no usable pixel: zero mean
  PhotoFeatures not_a_number = grey_scene(d65, 0.09);
  // The NaNs sit in the mean of one predictor's input and in the covariance of the other's, so
  // both paths into the merge are covered.
  not_a_number.nonclipping_mean_color.setConstant(nan);
  not_a_number.nonclipping_highlight_covar_color.setConstant(nan);
  PhotoFeatures zero_spread = grey_scene(d65, 0.09);
  // A zero covariance has no inverse, and the merge works with inverses, so this case needs
  // handling of its own to stay finite.
  zero_spread.nonclipping_covar_color.setZero();
  zero_spread.nonclipping_highlight_covar_color.setZero();
  for (const PhotoFeatures *f : {&empty, &not_a_number, &zero_spread}) {
    PredictionSet set;
    predict_default(set, *f);
    EXPECT_TRUE(set.merged_b.mean.allFinite());
    EXPECT_TRUE(set.merged_b.covariance.allFinite());
    EXPECT_TRUE(std::isfinite(set.merged_b.certainty));
    EXPECT_TRUE(std::isfinite(set.merged_b.agreeance));
    EXPECT_TRUE(std::isfinite(set.confidence()));
    // The Absolute prior always remains.
    EXPECT_GT(set.merged_b.weight, 0.0);
  }
  PredictionSet set;
  predict_default(set, empty);
  // Slot 3 is GrayWorld. With no usable pixel it gets weight 0, and the merged white is then that
  // of the prior alone.
  EXPECT_EQ(set.predictions[3].m.weight, 0.0);
  EXPECT_NEAR(set.merged_b.mean[0], d65.x(), 1e-9);
}

TEST(Predictors, AbsoluteDefaultsHaveOnlyTheFloorAsSpread) {
  const Prediction p = AbsolutePredictor().predict(PhotoFeatures{}, AbsolutePredictor().default_parameters());
  for (const WeightedGaussian *g : {&p.m, &p.b}) {
    EXPECT_EQ(g->weight, 1.0);
    EXPECT_TRUE(g->mean.isApprox(Eigen::Vector3d(0.3127266, 0.3290231, 0), 1e-6));
    // The variances are 0.0005 for x and y and 2 for exposure. As standard deviations these are
    // about 0.022 and 1.4 stops, so the prior holds the white much more tightly than the exposure.
    EXPECT_TRUE(g->covariance.isApprox(Eigen::Vector3d(0.0005, 0.0005, 2).asDiagonal().toDenseMatrix(), 1e-9))
        << g->covariance;
  }
}

TEST(Predictors, FaceWeightsOnlyConfidentFaces) {
  PhotoFeatures f;
  const FaceBasedPredictor face;
  EXPECT_EQ(face.predict(f, face.default_parameters()).m.weight, 0.0);
  Face weak;
  weak.face_rectangle.confidence = 0.5f;
  weak.face_rectangle.mean_color = color::xyToXYZ({0.335, 0.353}, 0.09);
  weak.face_rectangle.covar_color = Eigen::Matrix3d::Identity() * 1e-6;
  // Two faces at confidence 0.5 still add up to weight 0: many doubtful faces do not make a
  // certain one.
  f.faces = {weak, weak};
  EXPECT_EQ(face.predict(f, face.default_parameters()).b.weight, 0.0);
  Face strong = weak;
  strong.face_rectangle.confidence = 0.9f;
  f.faces.push_back(strong);
  const Prediction p = face.predict(f, face.default_parameters());
  // The weak faces are still in the list but do not dilute the result. The factor 0.8 equals (0.9
  // - 0.5) / 0.5, which is 0 for a face at 0.5.
  EXPECT_NEAR(p.m.weight, 0.8 * 0.8, 1e-6);
  // A face of the target colour at half its luminance: a D65 white and one stop up.
  EXPECT_NEAR(p.m.mean[0], d65.x(), 2e-4);
  EXPECT_NEAR(p.m.mean[2], 1.0, 0.01);
}

TEST(Predictors, PersonWeightFollowsConfidenceAndBoxShape) {
  PhotoFeatures f;
  f.aspect = 1.5f;
  const PersonBasedPredictor person;
  DetectedObject dog;
  dog.what = "dog";
  dog.confidence = 0.9f;
  f.objects = {dog};
  // The dog is more confident than the person used below and comes first in the list, so the
  // choice must go by name and not by position or confidence.
  EXPECT_EQ(person.predict(f, person.default_parameters()).m.weight, 0.0);

  DetectedObject p;
  p.what = "person";
  p.confidence = 0.8f;
  p.mean_color = {0.09, 0.09, 0.09};
  p.covar_color = Eigen::Matrix3d::Identity() * 1e-4;
  const struct {
    // Extents are relative to the image, so the aspect turns them into a true width to height
    // ratio: 0.1 * 1.5 / 0.15 = 1, then 0.5, then 2. The weight is that ratio or its inverse,
    // whichever is larger, so square boxes get 1 and both elongated ones 2.
    float ex, ey, h;
  } boxes[] = {{0.1f, 0.15f, 1.0f}, {0.1f, 0.3f, 2.0f}, {0.2f, 0.15f, 2.0f}};
  for (const auto &b : boxes) {
    p.extent = {b.ex, b.ey};
    EXPECT_NEAR(person_aspect_weight(p, f.aspect), b.h, 1e-6);
    f.objects = {dog, p};
    const Prediction pr = person.predict(f, person.default_parameters());
    // At confidence 0.8 the factor is 0.4 squared, 0.16, so the three boxes give 0.16, 0.32 and
    // 0.32.
    EXPECT_NEAR(pr.m.weight, b.h * std::pow(0.8 / 2, 2), 1e-6);
    EXPECT_NEAR(pr.m.mean[2], 1.0, 0.01);
    // A variance of 1000 makes the person's white count for almost nothing in the merge, while its
    // exposure still does.
    EXPECT_EQ(pr.m.covariance(0, 0), 1000.0);
    EXPECT_NEAR(pr.b.covariance(2, 2), pr.m.covariance(2, 2) + 0.5, 1e-12);
  }
  p.mean_color.setZero();  // a box without light has no exposure to tell
  f.objects = {p};
  EXPECT_EQ(person.predict(f, person.default_parameters()).m.weight, 0.0);
}

TEST(Predictors, HighlightSaysNothingAboutExposure) {
  const GrayWorldHighlightPredictor h;
  const Prediction p = h.predict(grey_scene(color::cctToXy(4000), 0.1), h.default_parameters());
  for (const WeightedGaussian *g : {&p.m, &p.b}) {
    // One weight covers white and exposure together, so silence about exposure is expressed by a
    // huge variance and not by weight 0, which would also drop the white.
    EXPECT_EQ(g->mean[2], 0.0);
    EXPECT_EQ(g->covariance(2, 2), 1000.0);
  }
  EXPECT_NEAR(p.m.mean[0], color::cctToXy(4000).x(), 1e-4);
  EXPECT_NEAR(p.b.covariance(1, 1), p.m.covariance(1, 1) + 0.001, 1e-12);
}

TEST(Merge, FusionOfHalvesAndCertainty) {
  const Eigen::Matrix3d cov = Eigen::Matrix3d::Identity() * 0.01;
  Gaussian one;
  one.add(half(2.0, {0.3, 0.3, 1.0}, cov));
  one.finalize();
  EXPECT_TRUE(one.mean.isApprox(Eigen::Vector3d(0.3, 0.3, 1.0)));
  // The weight multiplies the inverse covariance, so weight 2 acts like two equal estimates and
  // halves the covariance.
  EXPECT_TRUE(one.covariance.isApprox(cov / 2.0));
  // The likelihood is 0 at the mean, so it measures distance only and carries no normalising term.
  EXPECT_EQ(one.log_likelihood(half(2.0, {0.3, 0.3, 1.0}, cov)), 0.0);

  Gaussian two;
  two.add(half(1.0, {0.3, 0.3, 1.0}, cov));
  two.add(half(1.0, {0.4, 0.2, 2.0}, cov));
  two.add(half(0.0001, {9, 9, 9}, cov));  // at the weight cut: ignored
  two.finalize();
  // With equal covariances and weights the mean is the midpoint. Had the third estimate entered,
  // it would have moved the mean by about 0.0004 in x, far more than isApprox allows.
  EXPECT_TRUE(two.mean.isApprox(Eigen::Vector3d(0.35, 0.25, 1.5)));
  EXPECT_EQ(two.weight, 2.0);

  // The expected certainty is 0.001 / (0.001 + spread), with the spread being the root of the
  // covariance determinant: 0.001 / 0.002 = 0.5 and 0.001 / 0.010 = 0.1.
  for (auto [spread, want] : {std::pair{0.0, 1.0}, {0.001, 0.5}, {0.009, 0.1}}) {
    Gaussian g;
    const double side = std::cbrt(spread * spread);  // det = side^3 = spread^2
    // The lower bound keeps the covariance invertible when the spread is 0, and is small enough to
    // leave the certainty at 1.
    g.add(half(1.0, Eigen::Vector3d::Zero(), Eigen::Matrix3d::Identity() * std::max(side, 1e-30)));
    g.finalize();
    EXPECT_NEAR(g.certainty, want, 1e-6) << spread;
  }
}

TEST(Merge, AgreeingPredictionsRaiseCertaintyAndDisagreeingOnesLowerAgreeance) {
  const PhotoFeatures agree = grey_scene(d65, 0.18);  // GrayWorld agrees with the D65 prior at EV 0
  // The level of 0.01 lies log2(18), about 4.2 stops, from the prior's exposure, and the white is
  // far warmer.
  PhotoFeatures disagree = grey_scene(color::cctToXy(2500), 0.01);
  PredictionSet a, d;
  predict_default(a, agree);
  predict_default(d, disagree);
  EXPECT_GT(a.merged_b.certainty, 0.0);
  EXPECT_GT(a.merged_b.agreeance, d.merged_b.agreeance);
  EXPECT_LT(d.merged_b.agreeance, -0.5);
  EXPECT_NEAR(a.merged_b.agreeance, 0.0, 0.05);

  // Adding a second agreeing, tight estimate raises certainty over the prior alone.
  Gaussian prior, both;
  const Prediction abs = AbsolutePredictor().predict(agree, AbsolutePredictor().default_parameters());
  prior.add(abs.b);
  prior.finalize();
  both.add(abs.b);
  // Inverse covariances add up, so a second estimate narrows the result. Without finalize() after
  // the last add, the certainty would not cover both.
  both.add(a.predictions[3].b);
  both.finalize();
  EXPECT_GT(both.certainty, prior.certainty);
}

TEST(Merge, SlotsAreFilledInOrderAndTheLastStaysEmpty) {
  PredictionSet set;
  predict_default(set, grey_scene(d65, 0.09));
  // Other code addresses predictions by slot number, as the tests above do with slot 3, so this
  // order must not change. A predictor without input keeps its slot and gets weight 0.
  EXPECT_THAT(set.names, testing::ElementsAre("Absolute", "Face", "Person", "GrayWorld", "GrayWorldHighlight", ""));
  EXPECT_EQ(set.predictions[1].m.weight, 0.0);
  EXPECT_EQ(set.predictions[2].b.weight, 0.0);
  EXPECT_EQ(set.predictions[5].m.weight, 0.0);
  EXPECT_TRUE(set.predictions[5].b.mean.isZero());
}

}  // namespace
}  // namespace pelmora::ai::predictors
