// The per-kind change of modal editing on a fresh model (rates, clamping, the unclamped
// parameters, raw-denoise steps, the white balance and its as-shot start), the gradient-mask
// changes, and the deltas each element gets from an event.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/color/Temperature.h"
#include "pelmora/plugins/bindings/ModalAdjustment.h"

namespace pelmora::plugins::bindings::blender {
namespace {

namespace groups = corvane::adjustment_groups;
using Model = corvane::AdjustmentsModel;

// Fills the slots from 0 in the order of the list and leaves the rest at their defaults. The list
// must not be longer than the array behind `in.deltas`. The default variant, 24, keeps the wheel
// off the crop scale, so cases about that scale pass another one.
ChangeInput input(std::initializer_list<Delta> deltas, float wheel = 0, int32_t variant = 24) {
  ChangeInput in;
  size_t i = 0;
  for (const Delta &d : deltas) in.deltas[i++] = d;
  in.wheel_y = wheel;
  in.variant = variant;
  return in;
}

TEST(ModalAdjustment, EachKindChangesItsParametersAtItsRateAndKeepsThemInRange) {
  struct Case {
    const char *name;
    AdjustmentKind kind;
    ChangeInput in;
    // The exact mask apply_change must return. It depends on the kind and not on whether a value
    // moved: the crop case that leaves the scale at 1.0 still expects both STRAIGHTEN and
    // COMPOSITION.
    uint64_t groups;
    // Runs on a model that was fresh before its one change, so each expected number is the default
    // plus delta times rate, or a limit. Exposure: 20 at 0.005 gives 0.1, while 1e6 stops at 8.
    std::function<void(const Model &)> check;
  } cases[] = {
      {"exposure", AdjustmentKind::EXPOSURE, input({{20, 0}}), groups::EXPOSURE,
       [](const Model &m) { EXPECT_NEAR(m.base_exposure.value, 0.1f, 1e-6f); }},
      {"exposure at its maximum", AdjustmentKind::EXPOSURE, input({{1e6f, 0}}), groups::EXPOSURE,
       [](const Model &m) { EXPECT_EQ(m.base_exposure.value, 8.0f); }},
      {"white level", AdjustmentKind::WHITE_LEVEL, input({{100, 0}}), groups::WHITE_LEVEL,
       [](const Model &m) { EXPECT_NEAR(m.white_level.value, 1.2f, 1e-6f); }},
      {"contrast, locality, turning point", AdjustmentKind::CONTRAST, input({{40, 40}, {100, 0}}), groups::CONTRAST,
       [](const Model &m) {
         // One element can drive two parameters: dx of slot 0 moves the contrast and its dy the
         // locality, while dx of slot 1 moves the turning point. At the rates the gradient test
         // also shows, 40 * 0.0025 = 0.1 is added to both of the first two and 100 * 0.0015 = 0.15
         // to the third, from defaults of 0, 0.25 and 0.5.
         EXPECT_NEAR(m.contrast.value, 0.1f, 1e-6f);
         EXPECT_NEAR(m.contrast_locality.value, 0.35f, 1e-6f);
         EXPECT_NEAR(m.contrast_turning_point.value, 0.65f, 1e-6f);
       }},
      {"saturation at its minimum", AdjustmentKind::SATURATION, input({{-5000, 0}}), groups::SATURATION,
       [](const Model &m) { EXPECT_EQ(m.saturation.value, -1.0f); }},
      {"sharpening", AdjustmentKind::SHARPENING, input({{20, 10}}), groups::SHARPENING,
       [](const Model &m) {
         EXPECT_NEAR(m.sharpening_strength.value, 0.3f, 1e-6f);
         EXPECT_NEAR(m.sharpening_radius.value, 1.0f + 10 * 0.009f, 1e-6f);
       }},
      {"colour denoising", AdjustmentKind::COLOR_DENOISING, input({{-20, 10}}), groups::COLOR_DENOISE,
       [](const Model &m) {
         EXPECT_NEAR(m.color_denoise_strength.value, 0.7f, 1e-6f);
         EXPECT_NEAR(m.color_denoise_radius.value, 4.0f + 10 * 0.09f, 1e-5f);
       }},
      {"split toning, unclamped", AdjustmentKind::SPLIT_TONING, input({{10, 20}, {0, 0}, {-10000, 0}}),
       groups::COLOR_WHEELS,
       [](const Model &m) {
         // Slots 0, 1 and 2 go to shadows, midtones and highlights. At 0.001 a count, dx 10 adds
         // 0.01 to the second component and dy 20 takes 0.02 from the third, as dy is negated
         // here. The first component stays 1.
         EXPECT_TRUE(m.color_balance_shadows.isApprox(Eigen::Vector3f(1.0f, 0.01f, -0.02f), 1e-6f));
         EXPECT_EQ(m.color_balance_midtones, Eigen::Vector3f(1.0f, 0.0f, 0.0f));
         // -10000 * 0.001 reaches the model whole, which a clamp to a slider's range would not
         // allow.
         EXPECT_NEAR(m.color_balance_highlights[1], -10.0f, 1e-5f);
       }},
      {"primary calibration", AdjustmentKind::PRIMARY_CALIBRATION, input({{100, 100}, {0, -100}, {1000, 0}}),
       groups::PRIMARY_CALIBRATION,
       [](const Model &m) {
         // Hue moves by 0.001 a count and saturation by 0.002, so equal deltas of 100 give 0.1 and
         // 0.2.
         EXPECT_NEAR(m.primary_red_hue.value, 0.1f, 1e-6f);
         EXPECT_NEAR(m.primary_red_sat.value, 0.2f, 1e-6f);
         EXPECT_NEAR(m.primary_green_sat.value, -0.2f, 1e-6f);
         // 1000 counts would make 1.0; the hue stops at its limit of 0.4, and a clamped value
         // equals the limit exactly.
         EXPECT_EQ(m.primary_blue_hue.value, 0.4f);
       }},
      {"crop, with the wheel on the scale", AdjustmentKind::CROP,
       input({{100, 0}, {2000, -100}, {100, 100}, {500, 500}}, 10, 4), groups::STRAIGHTEN | groups::COMPOSITION,
       [](const Model &m) {
         // Rotation and perspective take 0.0005 a count: 100 gives 0.05, and 2000 gives 1.0.
         EXPECT_NEAR(m.crop_rotation.value, 0.05, 1e-9);
         EXPECT_NEAR(m.crop_perspective_correction[0], 1.0, 1e-9) << "beyond the slider: unclamped";
         EXPECT_NEAR(m.crop_perspective_correction[1], -0.05, 1e-9);
         // The shift takes 0.0001 a count with dy negated, so {100, 100} becomes 0.01 and -0.01.
         EXPECT_NEAR(m.crop_translate[0], 0.01, 1e-9);
         EXPECT_NEAR(m.crop_translate[1], -0.01, 1e-9);
         EXPECT_NEAR(m.crop_scale.value, 1.36, 1e-9);
       }},
      {"crop, the wheel kept for secondaries", AdjustmentKind::CROP, input({{}, {}, {}, {0, 0}}, 10, 24),
       groups::STRAIGHTEN | groups::COMPOSITION, [](const Model &m) { EXPECT_EQ(m.crop_scale.value, 1.0); }},
      {"crop scale at its maximum", AdjustmentKind::CROP, input({{}, {}, {}, {0, 0}}, 1000, 40),
       groups::STRAIGHTEN | groups::COMPOSITION, [](const Model &m) { EXPECT_EQ(m.crop_scale.value, 4.0); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new model and state for each case, as changes add to what is already there.
    Model m;
    ChangeState state;
    EXPECT_EQ(apply_change(c.kind, m, c.in, state), c.groups);
    c.check(m);
  }
}

TEST(ModalAdjustment, RawDenoisingMovesInSteps) {
  Model m;
  ChangeState state;
  std::vector<float> amplitudes;
  // The same state has to go through all the calls, since it carries what has not yet made a whole
  // step of 0.0001. The sums are 0.00004, 0.00008 and 0.00012: the second is not rounded up, and
  // the third gives one step and leaves 0.00002.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(apply_change(AdjustmentKind::RAW_DENOISING, m, input({{2, 0}}), state), groups::DENOISE);
    amplitudes.push_back(m.raw_noise_amplitude.value);
  }
  // 0.00004 per event: nothing twice, then one step with the rest decayed to a fifth.
  EXPECT_EQ(amplitudes[0], 0.0f);
  EXPECT_EQ(amplitudes[1], 0.0f);
  EXPECT_NEAR(amplitudes[2], 0.0001f, 1e-9f);
  EXPECT_NEAR(state.raw_denoise_residual, 0.2f * 0.00002f, 1e-9f);
  // Far more downward travel than the one step there is to undo, so the amplitude must stop at 0
  // and not go negative.
  for (int i = 0; i < 50; ++i) apply_change(AdjustmentKind::RAW_DENOISING, m, input({{-300, 0}}), state);
  EXPECT_EQ(m.raw_noise_amplitude.value, 0.0f);
  apply_change(AdjustmentKind::RAW_DENOISING, m, input({{4000, 0}}), state);
  const float steps = m.raw_noise_amplitude.value / 0.0001f;
  EXPECT_GT(steps, 1);
  // The number of steps depends on the residual left by the downward run, so the test asks only
  // for a whole number of them.
  EXPECT_NEAR(steps, std::round(steps), 1e-2f);
}

TEST(ModalAdjustment, WhiteBalanceStartsFromTheModelsWhiteOrTheAsShotOne) {
  // Differs from the model's white in both temperature and tint, so a start from the wrong one
  // shows in either result.
  const Eigen::Vector2d as_shot = color::cctTintToXy(4000, 0.1);
  struct Case {
    const char *name;
    // Where both are present the model's own white wins; the as-shot one is used only when the
    // model has none.
    std::optional<Eigen::Vector2d> model_white, shot;
    uint64_t groups;
    // Temperature scales and tint adds: 100 counts multiply by 1.1, so 6000 becomes 6600 and 4000
    // becomes 4400, while 50 counts add 0.0125 to the tint.
    double temperature, tint;  // afterwards; 0: no white at all
  } cases[] = {
      {"the model's", color::cctTintToXy(6000, 0), as_shot, groups::WHITE_BALANCE, 6600, 0.0125},
      {"the camera's", std::nullopt, as_shot, groups::WHITE_BALANCE, 4400, 0.1125},
      {"none: nothing changes", std::nullopt, std::nullopt, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.source_illuminant.xy = c.model_white;
    ChangeState state;
    state.as_shot_white = c.shot;
    EXPECT_EQ(apply_change(AdjustmentKind::TEMPERATURE_TINT, m, input({{100, 50}}), state), c.groups);
    // With no white to start from, the change must return 0, invent no white and leave the mode
    // alone. The case ends here because the checks below read the white.
    if (c.temperature == 0) {
      EXPECT_FALSE(m.source_illuminant.xy);
      EXPECT_EQ(m.source_illuminant.mode, corvane::SourceIlluminant::Mode::CAMERA_GUESS);
      continue;
    }
    ASSERT_TRUE(m.source_illuminant.xy);
    const Eigen::Vector2d ct = color::xyToCctTint(*m.source_illuminant.xy);
    // The white is stored as xy, so the comparison goes through a conversion and back and needs a
    // tolerance.
    EXPECT_NEAR(ct[0], c.temperature, 1.0);
    EXPECT_NEAR(ct[1], c.tint, 1e-4);
    EXPECT_EQ(m.source_illuminant.mode, corvane::SourceIlluminant::Mode::MANUAL);
  }
}

TEST(ModalAdjustment, AGradientMaskTakesTheLocalChangesUnclamped) {
  corvane::GradientDelta g;
  Deltas d{};
  // One set of deltas serves every kind below. Each accepted kind writes fields of its own, so the
  // results do not mix.
  d[0] = {4000, 30};
  d[1] = {100, 0};
  EXPECT_TRUE(apply_gradient_change(AdjustmentKind::EXPOSURE, g, d));
  // 4000 * 0.005 = 20, well beyond the 8 at which the model's exposure stops.
  EXPECT_NEAR(g.exposure, 20.0f, 1e-4f);
  EXPECT_TRUE(apply_gradient_change(AdjustmentKind::TEMPERATURE_TINT, g, d));
  // Temperature and tint take the counts as they are, a rate of 1, and not the model's
  // proportional change.
  EXPECT_EQ(g.temperature, 4000.0f);
  EXPECT_EQ(g.tint, 30.0f);
  EXPECT_TRUE(apply_gradient_change(AdjustmentKind::CONTRAST, g, d));
  EXPECT_NEAR(g.contrast, 10.0f, 1e-4f);
  EXPECT_NEAR(g.contrast_locality, 0.075f, 1e-6f);
  EXPECT_NEAR(g.contrast_turning_point, 0.15f, 1e-6f);
  for (AdjustmentKind k : {AdjustmentKind::WHITE_LEVEL, AdjustmentKind::RAW_DENOISING, AdjustmentKind::CROP,
                           AdjustmentKind::SPLIT_TONING, AdjustmentKind::PRIMARY_CALIBRATION}) {
    // The earlier calls have already moved this mask, so a refused kind is compared with a copy
    // and not with zeros.
    const corvane::GradientDelta before = g;
    EXPECT_FALSE(apply_gradient_change(k, g, d));
    EXPECT_EQ(g.exposure, before.exposure);
    EXPECT_EQ(g.saturation, before.saturation);
  }
}

TEST(ModalAdjustment, EachElementGetsItsShareOfTheEvent) {
  // A pair, a single and a two-dimensional element in one row, so that slot numbers and element
  // numbers come apart in variant 1.
  SimpleKeyMapping row;
  row.count = 3;
  row.items[0].kind = ElementKind::PAIR;
  row.items[1].kind = ElementKind::SINGLE;
  row.items[2].kind = ElementKind::XY;
  SDL_Event move{};
  move.type = SDL_EVENT_MOUSE_MOTION;
  move.motion.xrel = 3;
  move.motion.yrel = 4;
  SDL_Event wheel{};
  wheel.type = SDL_EVENT_MOUSE_WHEEL;
  wheel.wheel.y = 2;
  SDL_Event key{};
  key.type = SDL_EVENT_KEY_DOWN;
  struct Case {
    const char *name;
    const SDL_Event *event;
    int32_t variant;
    // A bit mask of active slots. In variant 24 bit i is element i; in variant 1 the pair takes
    // bits 0 and 1, so the single element moves on to bit 2.
    uint8_t slots;
    // Motion is {3, 4} with y downwards. A one-dimensional drag adds right and up, 3 - 4 = -1,
    // while the two-dimensional element keeps both axes as {3, -4}. A wheel of 2 gives 20, ten a
    // notch, on the pair's dy.
    Delta pair, single, xy;
  } cases[] = {
      {"24, the pair", &move, 24, 0x1, {-1, 0}, {}, {}},
      {"24, the wheel on the secondary", &wheel, 24, 0x1, {0, 20}, {}, {}},
      {"4, no wheel", &wheel, 4, 0x1, {}, {}, {}},
      {"24, the single element", &move, 24, 0x2, {}, {-1, 0}, {}},
      {"24, the two-dimensional element", &move, 24, 0x4, {}, {}, {3, -4}},
      {"1, the pair's secondary", &move, 1, 0x2, {0, -1}, {}, {}},
      {"1, the single element after the pair's two slots", &move, 1, 0x4, {}, {-1, 0}, {}},
      {"1, no wheel", &wheel, 1, 0x1, {}, {}, {}},
      {"a key", &key, 24, 0x1, {}, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Deltas d = element_deltas(row, c.slots, c.variant, *c.event, false);
    // The result is indexed by element and not by slot, and all three are compared, so a delta
    // that lands on an inactive element fails too.
    for (auto [got, want] : {std::pair{d[0], c.pair}, std::pair{d[1], c.single}, std::pair{d[2], c.xy}}) {
      EXPECT_FLOAT_EQ(got.dx, want.dx);
      EXPECT_FLOAT_EQ(got.dy, want.dy);
    }
  }
}

}  // namespace
}  // namespace pelmora::plugins::bindings::blender
