/*
 * Checks how compute_render_parameters turns an adjustments model into the flat record used for
 * rendering. Scalars are copied over, curves are sampled into tables of 256 entries, and gradients
 * are packed into a buffer of 64 records with the linear ones in front. Several tests call it more
 * than once on the same record, so values from an earlier call must be overwritten. Degenerate
 * ellipses and too many gradients are covered as well.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/adjustments/RenderParameters.h"
#include "base/log.h"
#include "support/log_capture.h"

namespace {

using namespace corvane;

LinearGradient linear(float exposure) {
  LinearGradient g;
  g.p0 = {0.1f, 0.2f};
  g.p1 = {0.3f, 0.4f};
  g.delta.exposure = exposure;
  return g;
}

EllipticalGradient ellipse(Eigen::Vector2f u, Eigen::Vector2f v, bool outside = false) {
  EllipticalGradient g;
  g.center = {0.5f, 0.5f};
  g.control_vec_0 = u;
  g.control_vec_1 = v;
  g.feather = 0.3f;
  g.outside = outside;
  // Two deltas that lie far apart in the packed record, at indices 9 and 18, so a shift in the
  // packing order is noticed.
  g.delta.saturation = 0.7f;
  g.delta.sharpening = 0.4f;
  return g;
}

TEST(RenderParametersTest, FreshRecordHoldsTheInitialValues) {
  RenderParameters p;
  EXPECT_EQ(p.gpu_memory_format, gpu::GPUPhotoMemoryFormat::Y16CoCg8);
  EXPECT_EQ(p.cone_domain, 3);
  EXPECT_DOUBLE_EQ(p.source_white.x(), 0.3127266146810121);
  EXPECT_DOUBLE_EQ(p.destination_white.y(), 0.32902313032606195);
  EXPECT_EQ(p.orientation, 1);
  EXPECT_EQ(p.gradient_count, 0);
  EXPECT_EQ(p.smart_curve_table.count, 256u);
  // Tables start at zero, which is not neutral for this one: a fresh model fills it with 1. A
  // record therefore has to go through compute_render_parameters before its tables mean no change.
  EXPECT_EQ(p.hue_lum_table.data[255], 0.0f);
  for (const auto &s : p.strengths) {
    EXPECT_EQ(s.value, 1.0f);
  }
  // The render block clamps what the engine frame holds.
  p.strengths[STRENGTH_DETAIL] = AdjustmentParameter<float>{1.5f, 1.5f, 1.5f};
  p.strengths[STRENGTH_EXPOSURE] = AdjustmentParameter<float>{-0.2f, -0.2f, -0.2f};
  // strength() limits what it returns to 0..1, so 1.5 reads as 1 and -0.2 reads as 0.
  EXPECT_EQ(p.strength(STRENGTH_DETAIL), 1.0f);
  EXPECT_EQ(p.strength(STRENGTH_EXPOSURE), 0.0f);
}

TEST(RenderParametersTest, CopiesTheModelAndSamplesItsCurves) {
  AdjustmentsModel m;
  m.base_exposure.value = 1.25f;
  m.contrast.value = 0.5f;
  m.sharpening_radius.value = 1.5f;
  // A new record starts with cone_domain 3, so 0 can only have come from the model.
  m.cone_domain = color::ResponseDomain(0);
  m.destination_illuminant = {0.33, 0.34};
  m.hlrec_color = {0.1f, -0.2f};
  m.color_balance_shadows = {1.0f, 0.1f, -0.1f};
  m.distortion.terms[1] = 0.01f;
  m.max_valid_r = 1.5f;
  m.vignetting.terms[0] = -0.2f;
  RenderParameters p;
  m.compute_render_parameters(p);
  EXPECT_EQ(p.base_exposure, 1.25f);
  EXPECT_EQ(p.contrast, 0.5f);
  // This field and color_denoise_radius were not set above; they show that the model's defaults
  // are carried over too.
  EXPECT_EQ(p.contrast_locality, 0.25f);
  EXPECT_EQ(p.sharpening_radius, 1.5f);
  EXPECT_EQ(p.color_denoise_radius, 4.0f);
  EXPECT_EQ(p.cone_domain, 0);
  EXPECT_EQ(p.destination_white, Eigen::Vector2d(0.33, 0.34));
  EXPECT_EQ(p.hlrec_color, Eigen::Vector2f(0.1f, -0.2f));
  EXPECT_EQ(p.color_balance_shadows, Eigen::Vector3f(1.0f, 0.1f, -0.1f));
  EXPECT_EQ(p.distortion.terms[1], 0.01f);
  EXPECT_EQ(p.vignetting.terms[0], -0.2f);
  EXPECT_EQ(p.max_valid_r, 1.5f);
  // No source xy in the model: D65 stays.
  EXPECT_DOUBLE_EQ(p.source_white.x(), 0.3127266146810121);
  // Neutral smart curve is the identity on [0, 1]; the contrast curve rises end to end.
  EXPECT_NEAR(p.smart_curve_table.data[0], 0.0f, 1e-5);
  EXPECT_NEAR(p.smart_curve_table.data[255], 1.0f, 1e-5);
  // Entry i is the curve at i / 255, so both ends of the range are sampled exactly and entry 128
  // sits at about 0.502 rather than 0.5.
  EXPECT_NEAR(p.smart_curve_table.data[128], 128.0f / 255.0f, 1e-3);
  EXPECT_NEAR(p.contrast_table.data[0], 0.0f, 1e-4);
  EXPECT_NEAR(p.contrast_table.data[255], 1.0f, 1e-4);
  for (int i = 1; i < 256; ++i) {
    EXPECT_GE(p.contrast_table.data[i], p.contrast_table.data[i - 1]) << i;
  }

  // Fresh curves are neutral: what the shaders treat as no change.
  {
    AdjustmentsModel fresh;
    RenderParameters q;
    fresh.compute_render_parameters(q);
    for (int i = 0; i < 256; ++i) {
      EXPECT_NEAR(q.contrast_table.data[i], i / 255.0f, 1e-6) << i;
      EXPECT_NEAR(q.smart_curve_table.data[i], i / 255.0f, 1e-6) << i;
      // The flat curves must match exactly, while the two rising ones above are allowed a small
      // rounding error.
      EXPECT_EQ(q.homomorphic_table.data[i], 0.0f) << i;
      EXPECT_EQ(q.hue_hue_table.data[i], 0.0f) << i;
      EXPECT_EQ(q.hue_sat_table.data[i], 1.0f) << i;
      EXPECT_EQ(q.hue_lum_table.data[i], 1.0f) << i;
    }
  }

  m.source_illuminant.xy = Eigen::Vector2d(0.4, 0.38);
  // The same record is filled a second time, and the white point kept by the first call has to
  // give way to the model's own.
  m.compute_render_parameters(p);
  EXPECT_EQ(p.source_white, Eigen::Vector2d(0.4, 0.38));
}

TEST(RenderParametersTest, GradientRecordsLinearFirstThenElliptical) {
  AdjustmentsModel m;
  RenderParameters p;
  m.compute_render_parameters(p);
  EXPECT_EQ(p.gradient_count, 0);

  // The ellipse is set first, yet it must come out last: the order in the record depends on the
  // kind of gradient.
  m.elliptical_gradients = {ellipse({2, 0}, {0, 1}, true)};
  m.linear_gradients = {linear(0.5f), linear(-0.5f)};
  m.compute_render_parameters(p);
  ASSERT_EQ(p.gradient_count, 3);
  // A linear record holds its two points in values 0 to 3. Value 7 tells the kinds apart: 0 for
  // linear, 1 for an ellipse and -1 for an ellipse with outside set. The deltas start at value 8
  // with exposure.
  const auto &l0 = p.gradients[0].values;
  EXPECT_EQ(l0[0], 0.1f);
  EXPECT_EQ(l0[3], 0.4f);
  EXPECT_EQ(l0[4], 0.0f);
  EXPECT_EQ(l0[7], 0.0f);
  EXPECT_EQ(l0[8], 0.5f);
  EXPECT_EQ(p.gradients[1].values[8], -0.5f);
  EXPECT_EQ(p.gradients[1].values[7], 0.0f);
  const auto &e = p.gradients[2].values;
  EXPECT_EQ(e[0], 0.5f);
  // Values 2 to 5 are the inverse shape matrix. Axes of length 2 and 1 give 1 / 4 = 0.25 and 1 / 1
  // = 1 on the diagonal, with zeros between.
  EXPECT_NEAR(e[2], 0.25f, 1e-6);
  EXPECT_NEAR(e[3], 0.0f, 1e-6);
  EXPECT_NEAR(e[4], 0.0f, 1e-6);
  EXPECT_NEAR(e[5], 1.0f, 1e-6);
  EXPECT_EQ(e[6], 0.3f);
  EXPECT_EQ(e[7], -1.0f);
  EXPECT_EQ(e[9], 0.7f);
  EXPECT_EQ(e[18], 0.4f);
  EXPECT_EQ(e[19], 0.0f);

  m.elliptical_gradients[0].outside = false;
  m.compute_render_parameters(p);
  EXPECT_EQ(p.gradients[2].values[7], 1.0f);
}

TEST(RenderParametersTest, DegenerateEllipsesGiveFiniteRecords) {
  AdjustmentsModel m;
  // Zero axes and parallel axes have no inverse. Axes of 1e-20 fail differently: their squares,
  // 1e-40, fall below the normal float range, and the inverse 1e40 would exceed its maximum.
  m.elliptical_gradients = {ellipse({0, 0}, {0, 0}), ellipse({1, 1}, {2, 2}),
                            ellipse({1e-20f, 0}, {0, 1e-20f})};
  m.elliptical_gradients[0].delta.exposure = NAN;
  m.elliptical_gradients[1].feather = INFINITY;
  RenderParameters p;
  m.compute_render_parameters(p);
  // Degenerate ellipses still take up their slots; they are made finite, not dropped.
  ASSERT_EQ(p.gradient_count, 3);
  for (int i = 0; i < 3; ++i) {
    for (float v : p.gradients[i].values) {
      EXPECT_TRUE(std::isfinite(v)) << "record " << i;
    }
  }
}

TEST(RenderParametersTest, GradientsBeyondTheBufferAreDroppedWithAWarning) {
  // The capture has to exist before the call that is expected to warn.
  pm_test::LogCapture capture(log::pipeline());
  AdjustmentsModel m;
  m.linear_gradients.assign(200, linear(0.1f));
  m.elliptical_gradients.assign(100, ellipse({1, 0}, {0, 1}));
  RenderParameters p;
  m.compute_render_parameters(p);
  EXPECT_EQ(p.gradient_count, 64);  // 300 would wrap an 8-bit count to 44
  EXPECT_EQ(p.gradients[63].values[7], 0.0f);  // linear ones come first
  const auto warnings = capture.texts(spdlog::level::warn);
  // There is one warning per call, not one for each dropped gradient. The assertion also protects
  // the index below.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "300 gradients, only the first 64 are rendered.");

  // Now 60 linear gradients leave four slots, so the change of kind falls inside the buffer: slot
  // 59 is the last linear one, and 60 to 63 hold the first four of the 100 ellipses.
  m.linear_gradients.resize(60);
  m.compute_render_parameters(p);
  EXPECT_EQ(p.gradient_count, 64);
  EXPECT_EQ(p.gradients[59].values[7], 0.0f);
  EXPECT_EQ(p.gradients[60].values[7], 1.0f);
  EXPECT_EQ(p.gradients[63].values[7], 1.0f);
}

}  // namespace
