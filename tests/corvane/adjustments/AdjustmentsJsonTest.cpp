/*
 * Pins down the JSON form of the adjustments model: the exact text of a fresh model, what reading
 * accepts, clamps or rejects, and which group bits a read sets. Most tests parse or build an
 * object, read it into a new model, then compare the returned mask, the members and the captured
 * log lines. A key that is absent gives a debug line, a bad value an error line, and neither sets
 * a bit. The last two tests cover the vector and base64 converters on their own.
 */
#include <cmath>
#include <string>
#include <vector>
#include <utility>

#include <gtest/gtest.h>

#include "corvane/adjustments/AdjustmentsJson.h"
#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/adjustments/Base64Json.h"
#include "corvane/adjustments/VectorJson.h"
#include "support/log_capture.h"

namespace {

using namespace corvane;
using nlohmann::json;
namespace g = adjustment_groups;
using Level = spdlog::level::level_enum;

// Writes the chosen groups into a new object. Comparing two of these compares every key at once,
// which is how the tests below show that a model did not change.
json written(const AdjustmentsModel &m, AdjustmentGroups groups = g::ALL_GROUPS) {
  json j;
  m.to_json(j, groups);
  return j;
}

// `dump()` without an indent puts no whitespace between tokens, so the expected text can be laid
// out over several lines and stripped. This works as long as no string in it holds a space of its
// own.
std::string strip(std::string s) {
  std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
  return s;
}

// The text is compared as a whole, so it fixes key order and number format too. nlohmann sorts
// object keys by name. Float members are widened to double on writing, which is why 0.8 appears as
// 0.800000011920929.
TEST(AdjustmentsJson, FreshModelText) {
  const std::string expected = strip(R"({
    "base_exposure":0.0,"bezier":[1.0,0.25,1.0,0.25],
    "color_balance_highlights":[1.0,0.0,0.0],"color_balance_midtones":[1.0,0.0,0.0],
    "color_balance_shadows":[1.0,0.0,0.0],
    "color_denoise_radius":4.0,"color_denoise_strength":0.800000011920929,
    "cone_domain":"CIECAM02",
    "contrast":0.0,"contrast_locality":0.25,"contrast_turning_point":0.5,
    "crop_aspect_ratio":-1.0,"crop_perspective_correction":[0.0,0.0],"crop_rotation":0.0,
    "crop_scale":1.0,"crop_skew":[0.0,0.0],"crop_translate":[0.0,0.0],
    "destination_illuminant":[0.3127266146810121,0.32902313032606195],
    "distortion":[1.0,0.0,0.0,0.0,0.0],"elliptical_gradients":null,
    "hf_denoise":0.0,"hf_hist_eq":0.0,"hf_texture_boost":0.0,
    "hlrec_clip_threshold":0.9950000047683716,"hlrec_color":[0.0,0.0],
    "hlrec_segment_based":0.5,"hlrec_smoothness":0.75,
    "homomorphic_curve":[[-2.0,0.0],[2.0,0.0]],
    "hsl_hh_curve":[[0.0625,0.0],[0.1875,0.0],[0.3125,0.0],[0.4375,0.0],[0.5625,0.0],[0.6875,0.0],[0.8125,0.0],[0.9375,0.0]],
    "hsl_hl_curve":[[0.0625,1.0],[0.1875,1.0],[0.3125,1.0],[0.4375,1.0],[0.5625,1.0],[0.6875,1.0],[0.8125,1.0],[0.9375,1.0]],
    "hsl_hs_curve":[[0.0625,1.0],[0.1875,1.0],[0.3125,1.0],[0.4375,1.0],[0.5625,1.0],[0.6875,1.0],[0.8125,1.0],[0.9375,1.0]],
    "linear_gradients":null,"max_valid_r":16.0,"orientation":0,
    "primary_blue_hue":0.0,"primary_blue_sat":0.0,"primary_green_hue":0.0,"primary_green_sat":0.0,
    "primary_red_hue":0.0,"primary_red_sat":0.0,
    "raw_denoise_quality":0,"raw_noise_amplitude":0.0,"saturation":0.0,
    "sharpening_radius":1.0,"sharpening_strength":0.20000000298023224,
    "smart_curve":[[0.0,0.0],[1.0,1.0]],"source_illuminant":{"mode":"camera_guess"},
    "spot_healing":null,"tca":[1.0,0.0,0.0,1.0,0.0,0.0],"vibrance":0.0,
    "vignetting":[0.0,0.0,0.0],"white_level":1.0})");
  const json j = written(AdjustmentsModel());
  // Checked before the text, since a wrong count is easier to read than two long strings. The
  // tests on absent keys below rely on the same 52.
  EXPECT_EQ(j.size(), 52u);
  EXPECT_EQ(j.dump(), expected);

  // Bits without keys write nothing; other members of the object stay.
  json none;
  AdjustmentsModel().to_json(none, g::STYLE_EXPOSURE | 0x1000000);
  EXPECT_TRUE(none.is_null() || none.empty());
  json kept = {{"other", 1}};
  AdjustmentsModel().to_json(kept, g::EXPOSURE);
  EXPECT_EQ(kept.dump(), R"({"base_exposure":0.0,"other":1})");
}

TEST(AdjustmentsJson, EmptyObjectChangesNothing) {
  // A null, an array and a number are treated like an object without any of the keys: no
  // exception, no error line and no change.
  for (const json &j : {json::object(), json(), json::array(), json(3)}) {
    pm_test::LogCapture log;
    AdjustmentsModel m;
    EXPECT_EQ(m.from_json(j), 0u);
    EXPECT_EQ(m.m_modified_groups, 0u);
    EXPECT_EQ(written(m), written(AdjustmentsModel()));
    const auto debug = log.texts(Level::debug);
    // One line for each of the 52 keys. The first and last name show the order of reading, which
    // is not the alphabetical order of the written text.
    ASSERT_EQ(debug.size(), 52u);
    EXPECT_EQ(debug.front(), "Failed to load raw_denoise_quality: key not found");
    EXPECT_EQ(debug.back(), "Failed to load tca: key not found");
    EXPECT_TRUE(log.texts(Level::err).empty());
  }
}

TEST(AdjustmentsJson, FullRoundTripIsExact) {
  AdjustmentsModel source;
  // Starts from the full set of written keys, so a key that is not overwritten below keeps its
  // default and is caught by the loop after the read.
  json changed = written(source);
  // Every key away from its default, inside its range and box.
  changed["raw_denoise_quality"] = 1;
  changed["raw_noise_amplitude"] = 0.3;
  changed["sharpening_radius"] = 1.7;
  changed["sharpening_strength"] = 0.2;
  changed["color_denoise_radius"] = 2.5;
  changed["color_denoise_strength"] = 0.1;
  changed["orientation"] = 5;
  changed["crop_translate"] = {0.1, -0.2};
  changed["crop_rotation"] = 0.05;
  changed["crop_skew"] = {0.01, 0.02};
  changed["crop_perspective_correction"] = {-0.1, 0.3};
  changed["crop_scale"] = 1.3;
  changed["crop_aspect_ratio"] = 1.5;
  changed["cone_domain"] = "CIECAM16";
  // In nlohmann's brace lists, a list whose items are all pairs starting with a string becomes an
  // object, as here. The curve points below start with a number and so stay arrays.
  changed["source_illuminant"] = {{"mode", "auto_edit"}, {"xy", {0.34, 0.35}}};
  changed["base_exposure"] = -1.1;
  changed["white_level"] = 1.2;
  changed["destination_illuminant"] = {0.32, 0.33};
  changed["hlrec_color"] = {0.1, 0.2};
  changed["hlrec_clip_threshold"] = 1.05;
  changed["hlrec_smoothness"] = 0.3;
  changed["hlrec_segment_based"] = 0.9;
  changed["contrast"] = 0.7;
  changed["contrast_locality"] = 0.6;
  changed["contrast_turning_point"] = 0.4;
  changed["saturation"] = -0.2;
  changed["vibrance"] = 0.3;
  changed["color_balance_shadows"] = {0.9, 0.1, -0.1};
  changed["color_balance_midtones"] = {1.1, -0.05, 0.05};
  changed["color_balance_highlights"] = {1.0, 0.2, 0.3};
  changed["hf_texture_boost"] = 0.4;
  changed["hf_denoise"] = 0.5;
  changed["hf_hist_eq"] = 0.6;
  changed["bezier"] = {0.9, 0.3, 0.8, 0.2};
  changed["primary_red_hue"] = 0.1;
  // Integers are accepted for float members: -1 is read as -1.0 and written back in that form.
  changed["primary_red_sat"] = -1;
  changed["primary_green_hue"] = -0.1;
  changed["primary_green_sat"] = 2;
  changed["primary_blue_hue"] = 0.3;
  changed["primary_blue_sat"] = -2.5;
  changed["smart_curve"] = {{0, 0.1}, {0.4, 0.5}, {1, 0.9}};
  changed["homomorphic_curve"] = {{-4, 1}, {4, -1}};
  changed["hsl_hh_curve"] = {{0.1, 0.2}, {0.6, -0.3}};
  changed["hsl_hs_curve"] = {{0.5, 3}};
  changed["hsl_hl_curve"] = {{0.2, 0.7}, {0.9, 1.4}};
  // The outer brace level makes a list of one record.
  changed["spot_healing"] = {{{"pos", {0.1, 0.2}}, {"size", {0.05, 0.05}}, {"src", {0.3, 0.4}},
                              {"strength", 0.7}, {"seed", 12}}};
  json delta;
  // The eleven values are given by position, all different from 0; the last one, 1.0, is checked
  // below as `chroma_denoising`.
  to_json(delta, GradientDelta{0.5f, 0.1f, 0.2f, 0.3f, 0.4f, -0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f});
  changed["linear_gradients"] = {{{"p0", {0, 0}}, {"p1", {1, 0.5}}, {"delta", delta}}};
  changed["elliptical_gradients"] = {{{"center", {0.5, 0.5}}, {"control_vec_0", {0.2, 0}},
                                      {"control_vec_1", {0, 0.1}}, {"feather", 0.3},
                                      {"outside", true}, {"delta", delta}}};
  changed["max_valid_r"] = 1.25;
  changed["distortion"] = {1.01, 0.02, -0.03, 0.04, 0.0};
  changed["vignetting"] = {-0.3, 0.1, 0.05};
  changed["tca"] = {1.001, 0, 0, 0.999, 0, 0};

  AdjustmentsModel a;
  pm_test::LogCapture log;
  // `STYLE_EXPOSURE` has no key of its own, so reading every key still leaves its bit out.
  EXPECT_EQ(a.from_json(changed), g::ALL_GROUPS & ~g::STYLE_EXPOSURE);
  EXPECT_TRUE(log.lines().empty());
  // The input cannot serve as the reference: 0.2 becomes a float in the model and is written as
  // 0.20000000298023224. From this first writing on, the values are exact floats, and a second
  // read and write must give the same text.
  const json first = written(a);
  // Fails for a key of the model that was not given a new value above, which keeps the list
  // complete when a key is added.
  for (auto &[k, v] : changed.items()) EXPECT_NE(v, written(source)[k]) << k;

  AdjustmentsModel b;
  b.from_json(first);
  EXPECT_EQ(written(b).dump(), first.dump());
  EXPECT_EQ(b.sharpening_strength.value, 0.2f);
  EXPECT_EQ(first["sharpening_strength"].get<double>(), 0.20000000298023224);
  EXPECT_EQ(b.source_illuminant.mode, SourceIlluminant::Mode::AUTO_EDIT);
  EXPECT_EQ(b.elliptical_gradients.at(0).delta.chroma_denoising, 1.0f);
  EXPECT_EQ(b.spot_healing.at(0).seed, 12);
}

// One key at a time: what the model holds after reading it, and the mask.
TEST(AdjustmentsJson, SingleKeys) {
  // The check is a callable so that each row can look at a different member; it sees the model
  // after the one key was read.
  struct Case {
    const char *text;
    AdjustmentGroups mask;
    std::function<bool(const AdjustmentsModel &)> check;
  };
  // Numbers outside a range are clamped and still count as read. Orientation drops the fraction,
  // so 3.9 gives 3 and -0.9 gives 0. The value 4294967297 is 2^32 + 1: cut to 32 bits first it
  // would wrap to 1, so the result 8 shows that the clamp comes before the conversion. In a tone
  // curve, a point whose x does not exceed that of the last kept point is dropped, and with fewer
  // than two points left the straight line from (0, 0) to (1, 1) takes its place.
  const std::vector<Case> cases = {
      {R"({"base_exposure": 12})", g::EXPOSURE, [](auto &m) { return m.base_exposure.value == 8.0f; }},
      {R"({"base_exposure": -12.5})", g::EXPOSURE, [](auto &m) { return m.base_exposure.value == -5.0f; }},
      {R"({"orientation": 3.9})", g::ORIENTATION, [](auto &m) { return m.orientation.value == 3; }},
      {R"({"orientation": -0.9})", g::ORIENTATION, [](auto &m) { return m.orientation.value == 0; }},
      {R"({"orientation": 1e300})", g::ORIENTATION, [](auto &m) { return m.orientation.value == 8; }},
      {R"({"orientation": 4294967297})", g::ORIENTATION, [](auto &m) { return m.orientation.value == 8; }},
      {R"({"raw_denoise_quality": true})", g::DENOISE, [](auto &m) { return m.raw_denoise_quality.value == 1; }},
      {R"({"crop_aspect_ratio": -7})", g::ORIENTATION, [](auto &m) { return m.crop_aspect_ratio == -7.0; }},
      {R"({"cone_domain": "bradford"})", g::WHITE_BALANCE, [](auto &m) { return m.cone_domain == color::CIECAM02; }},
      {R"({"cone_domain": "VonKries"})", g::WHITE_BALANCE, [](auto &m) { return m.cone_domain == color::VON_KRIES; }},
      {R"({"smart_curve": [[0.5, 0.5]]})", g::CURVE,
       [](auto &m) { return m.smart_curve == CurvePoints{{0, 0}, {1, 1}}; }},
      {R"({"smart_curve": [[0.5, 0.5], [0.5, 0.7]]})", g::CURVE,
       [](auto &m) { return m.smart_curve == CurvePoints{{0, 0}, {1, 1}}; }},
      {R"({"smart_curve": [[-1, 2], [2, -1]]})", g::CURVE,
       [](auto &m) { return m.smart_curve == CurvePoints{{0, 1}, {1, 0}}; }},
      {R"({"smart_curve": [[0,0],[0.5,0.2],[0.5,0.3],[0.4,0.6],[1,1]]})", g::CURVE,
       [](auto &m) { return m.smart_curve == CurvePoints{{0, 0}, {0.5f, 0.2f}, {1, 1}}; }},
      {R"({"homomorphic_curve": null})", g::HOMOMORPHIC_CURVE,
       [](auto &m) { return m.homomorphic_curve == CurvePoints{{-2, 0}, {2, 0}}; }},
      {R"({"homomorphic_curve": [[-9, 3], [9, -3]]})", g::HOMOMORPHIC_CURVE,
       [](auto &m) { return m.homomorphic_curve == CurvePoints{{-5, 2}, {5, -2}}; }},
      {R"({"hsl_hl_curve": [[0.5, 0]]})", g::HUE_LUM_CURVE,
       [](auto &m) { return m.hsl_hl_curve == CurvePoints{{0.5f, 0.5f}}; }},
      {R"({"hsl_hh_curve": []})", g::HUE_HUE_CURVE, [](auto &m) { return m.hsl_hh_curve.empty(); }},
      {R"({"source_illuminant": [0.31, 0.33]})", g::WHITE_BALANCE,
       [](auto &m) {
         // A bare pair has no mode, and is read as a manual white point.
         return m.source_illuminant.mode == SourceIlluminant::Mode::MANUAL &&
                m.source_illuminant.xy == Eigen::Vector2d(0.31, 0.33);
       }},
      {R"({"source_illuminant": {"mode": "auto_edit"}})", g::WHITE_BALANCE,
       [](auto &m) {
         // `xy` is optional: a mode alone leaves it unset, not zero.
         return m.source_illuminant.mode == SourceIlluminant::Mode::AUTO_EDIT && !m.source_illuminant.xy;
       }},
      {R"({"source_illuminant": {"xy": [0.3, 0.3]}})", g::WHITE_BALANCE,
       [](auto &m) {
         // Without a mode the fresh model's `CAMERA_GUESS` stays, while the coordinates are still
         // stored.
         return m.source_illuminant.mode == SourceIlluminant::Mode::CAMERA_GUESS &&
                m.source_illuminant.xy == Eigen::Vector2d(0.3, 0.3);
       }},
      {R"({"spot_healing": [{}]})", g::SPOT_HEALING,
       [](auto &m) {
         // An empty record is a valid spot with default fields, so the list grows by one.
         return m.spot_healing.size() == 1 && m.spot_healing[0].strength.value == 1.0f &&
                m.spot_healing[0].seed == 0 && m.spot_healing[0].pos.isZero();
       }},
      {R"({"spot_healing": [{"strength": 4, "seed": 2.7}]})", g::SPOT_HEALING,
       [](auto &m) { return m.spot_healing[0].strength.value == 1.0f && m.spot_healing[0].seed == 2; }},
      {R"({"elliptical_gradients": [{"delta": 5}, {"outside": true}]})", g::GRADIENTS,
       [](auto &m) { return m.elliptical_gradients.size() == 2 && m.elliptical_gradients[1].outside; }},
      {R"({"distortion": [1, 0, 0, 0, 0.5, 7]})", g::LENS_CORRECTIONS,
       [](auto &m) { return m.distortion.terms[4] == 0.5f; }},
  };
  for (const Case &c : cases) {
    AdjustmentsModel m;
    // The mask is checked twice, as the return value and in the model. On a new model they must
    // agree, because no earlier read has left bits behind.
    EXPECT_EQ(m.from_json(json::parse(c.text)), c.mask) << c.text;
    EXPECT_EQ(m.m_modified_groups, c.mask) << c.text;
    EXPECT_TRUE(c.check(m)) << c.text;
  }
}

// A bad value: one error line naming the key, the member unchanged, no mask bit.
TEST(AdjustmentsJson, BadValuesKeepTheMember) {
  struct Case {
    // Holds a built object and not text, because JSON text cannot express NaN or infinity.
    json object;
    std::string message;  // start of the error line
  };
  // 1e300 is finite as a double but overflows a float, so the float members reject it, whereas
  // orientation clamps it to 8 in the test above. The lengths in the messages follow nlohmann's
  // `size()`: 0 for null and 1 for a string or number. An object with two members therefore passes
  // the length check of `crop_skew` and fails only when it is indexed by number, which is type
  // error 305.
  const std::vector<Case> cases = {
      {{{"base_exposure", "bright"}}, "Failed to load base_exposure: [json.exception.type_error.302]"},
      {{{"base_exposure", NAN}}, "Failed to load base_exposure: not a finite number"},
      {{{"base_exposure", INFINITY}}, "Failed to load base_exposure: not a finite number"},
      {{{"base_exposure", 1e300}}, "Failed to load base_exposure: not a finite number"},
      {{{"orientation", NAN}}, "Failed to load orientation: not a finite number"},
      {{{"crop_rotation", -INFINITY}}, "Failed to load crop_rotation: not a finite number"},
      {{{"crop_aspect_ratio", NAN}}, "Failed to load crop_aspect_ratio: not a finite number"},
      {{{"max_valid_r", INFINITY}}, "Failed to load max_valid_r: not a finite number"},
      {{{"crop_translate", {0.1, NAN}}}, "Failed to load crop_translate: not a finite number"},
      {{{"hlrec_color", {1e300, 0}}}, "Failed to load hlrec_color: not a finite number"},
      {{{"destination_illuminant", {0.1, 0.2, 0.3}}},
       "Failed to load destination_illuminant: Expected array of length 2, instead got 3"},
      {{{"crop_skew", nullptr}}, "Failed to load crop_skew: Expected array of length 2, instead got 0"},
      {{{"crop_skew", "ab"}}, "Failed to load crop_skew: Expected array of length 2, instead got 1"},
      {{{"crop_skew", {{"a", 1}, {"b", 2}}}}, "Failed to load crop_skew: [json.exception.type_error.305]"},
      {{{"bezier", {1, 2, 3}}}, "Failed to load bezier: Expected array of length 4, instead got 3"},
      {{{"color_balance_shadows", {1, NAN, 0}}}, "Failed to load color_balance_shadows: not a finite number"},
      {{{"cone_domain", 2}}, "Failed to load cone_domain: [json.exception.type_error.302]"},
      {{{"source_illuminant", {{"mode", "sunny"}, {"xy", {1, 2, 3}}}}},
       "Failed to load source_illuminant: Not a xy coordinate"},
      {{{"source_illuminant", {{"mode", "manual"}, {"xy", {NAN, 0.3}}}}},
       "Failed to load source_illuminant: not a finite number"},
      {{{"source_illuminant", 0.3}}, "Failed to load source_illuminant: [json.exception.type_error.302]"},
      {{{"distortion", {1, 0}}}, "Failed to load distortion: Expected array of at least length 5, instead got 2"},
      {{{"vignetting", {0, INFINITY, 0}}}, "Failed to load vignetting: not a finite number"},
      {{{"tca", 1}}, "Failed to load tca: [json.exception.type_error.302]"},
  };
  const AdjustmentsModel fresh;
  for (const Case &c : cases) {
    pm_test::LogCapture log;
    AdjustmentsModel m;
    EXPECT_EQ(m.from_json(c.object), 0u) << c.object;
    const auto errors = log.texts(Level::err);
    ASSERT_EQ(errors.size(), 1u) << c.object;
    // `rfind` with position 0 can match only at the start, so this is a prefix test. The rest of a
    // library message is left open.
    EXPECT_EQ(errors[0].rfind(c.message, 0), 0u) << errors[0];
    // Nothing changes, the mode of a source object whose xy fails included:
    // a change without its group bit would never be saved.
    EXPECT_EQ(written(m), written(fresh)) << c.object;
  }

  // A bad element inside a list or record fails only that field.
  pm_test::LogCapture log;
  AdjustmentsModel m;
  // The bits are set although fields fail, because the lists themselves were read: each record is
  // kept, with its good fields stored and its bad ones at their defaults.
  EXPECT_EQ(m.from_json(json{{"spot_healing", {{{"pos", {NAN, 1}}, {"seed", 3}}}},
                             {"linear_gradients", {{{"delta", {{"exposure", INFINITY}, {"tint", 0.5}}}}}},
                             {"elliptical_gradients", {{{"outside", 1}, {"feather", 1e300}}}}}),
            g::SPOT_HEALING | g::GRADIENTS);
  EXPECT_TRUE(m.spot_healing.at(0).pos.isZero());
  EXPECT_EQ(m.spot_healing[0].seed, 3);
  EXPECT_EQ(m.linear_gradients.at(0).delta.exposure, 0.0f);
  EXPECT_EQ(m.linear_gradients[0].delta.tint, 0.5f);
  EXPECT_FALSE(m.elliptical_gradients.at(0).outside);
  EXPECT_EQ(m.elliptical_gradients[0].feather, 0.0f);
  const auto errors = log.texts(Level::err);
  // The whole list is compared, so order and count matter. The errors follow the order of reading,
  // and fields that are merely absent do not appear at this level.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "Failed to load pos: not a finite number",
                        "Failed to load exposure: not a finite number",
                        "Failed to load feather: not a finite number",
                        "Failed to load outside: [json.exception.type_error.302] type must be "
                        "boolean, but is number",
                    }));
}

TEST(AdjustmentsJson, PointListsAfterAFailedElement) {
  AdjustmentsModel m;
  pm_test::LogCapture log;
  // The points before the bad one stay (unclamped); a tone curve keeps a segment.
  EXPECT_EQ(m.from_json(json::parse(R"({"homomorphic_curve": [[-9, 1], "x", [1, 1]],
                                        "smart_curve": [[0.2, 0.2], [0.4]]})")),
            0u);
  // A complete read would clamp -9 to -5, as the single-key test shows. Here the read stops at
  // "x", before that step, and the valid point after it is not taken either.
  EXPECT_EQ(m.homomorphic_curve, (CurvePoints{{-9, 1}}));
  // Only one point came before the bad element, too few for a segment, so the straight line
  // replaces it.
  EXPECT_EQ(m.smart_curve, (CurvePoints{{0, 0}, {1, 1}}));
  EXPECT_EQ(log.texts(Level::err).size(), 2u);

  // A list read as null keeps its points; an empty array removes them.
  AdjustmentsModel s;
  s.spot_healing.resize(2);
  s.from_json(json::parse(R"({"spot_healing": null})"));
  EXPECT_EQ(s.spot_healing.size(), 2u);
  s.from_json(json::parse(R"({"spot_healing": []})"));
  EXPECT_TRUE(s.spot_healing.empty());
}

// A curve whose points were all removed is written as an empty list and reads back
// empty, not as the fresh model's flat curve (a preset once came back so).
TEST(AdjustmentsJson, EmptiedCurvesStayEmpty) {
  // Pointers to members let one loop test all four curves. `smart_curve` is not among them,
  // because it falls back to a straight line when it has fewer than two points.
  const std::vector<std::pair<const char *, CurvePoints AdjustmentsModel::*>> curves = {
      {"homomorphic_curve", &AdjustmentsModel::homomorphic_curve},
      {"hsl_hh_curve", &AdjustmentsModel::hsl_hh_curve},
      {"hsl_hs_curve", &AdjustmentsModel::hsl_hs_curve},
      {"hsl_hl_curve", &AdjustmentsModel::hsl_hl_curve},
  };
  for (const auto &[key, member] : curves) {
    AdjustmentsModel emptied;
    // Without points to begin with, clearing would prove nothing.
    ASSERT_FALSE((emptied.*member).empty()) << key;
    (emptied.*member).clear();
    const json first = written(emptied);
    // The value has to be an empty array and not null: a null leaves the fresh model's points in
    // place, as the `homomorphic_curve` case above shows.
    EXPECT_EQ(first[key], json::array()) << key;
    AdjustmentsModel again;
    again.from_json(first);
    EXPECT_TRUE((again.*member).empty()) << key;
    EXPECT_EQ(written(again).dump(), first.dump()) << key;
  }
}

TEST(AdjustmentsJson, RecordDebugLinesForAbsentFields) {
  pm_test::LogCapture log;
  AdjustmentsModel m;
  m.from_json(json::parse(R"({"spot_healing": [{}]})"));
  std::vector<std::string> fields;
  // Keeps only the lines of the five record fields, since the absent keys of the model log lines
  // of the same form. The order of the result is the order in which a record is read.
  for (const std::string &line : log.texts(Level::debug))
    for (const char *key : {"pos", "size", "src", "strength", "seed"})
      if (line == fmt::format("Failed to load {}: key not found", key)) fields.push_back(line);
  EXPECT_EQ(fields, (std::vector<std::string>{"Failed to load pos: key not found",
                                              "Failed to load size: key not found",
                                              "Failed to load src: key not found",
                                              "Failed to load strength: key not found",
                                              "Failed to load seed: key not found"}));
  // 51 is the 52 keys of the model less `spot_healing`, which is present; the record adds its five
  // fields.
  EXPECT_EQ(log.texts(Level::debug).size(), 51u + 5u);
}

TEST(AdjustmentsJson, ModifiedMaskFollowsReadsAndChanges) {
  AdjustmentsModel m;
  m.from_json(json::parse(R"({"contrast": 0.5})"));
  m.from_json(json::parse(R"({"vibrance": 0.5, "base_exposure": "x"})"));
  // Bits add up over several reads: the second call keeps the contrast bit of the first. The
  // failed `base_exposure` adds none, though it shares an object with a key that succeeds.
  EXPECT_EQ(m.m_modified_groups, g::CONTRAST | g::SATURATION);

  // Sidecar form: only modified groups are written, and they read back.
  json sidecar;
  m.to_json(sidecar, m.m_modified_groups);
  // A modified group is written with all its keys, including those that still hold their defaults,
  // so two changed values give six keys.
  EXPECT_EQ(sidecar.size(), 6u);  // 4 contrast keys + 2 saturation keys
  AdjustmentsModel back;
  EXPECT_EQ(back.from_json(sidecar), g::CONTRAST | g::SATURATION);
  EXPECT_EQ(back.contrast.value, 0.5f);
  EXPECT_EQ(back.vibrance.value, 0.5f);
}

TEST(VectorJson, PairsAndLengths) {
  Eigen::Vector2f f(9, 9);
  // Called with its namespace because neither argument type belongs to it, so argument-dependent
  // lookup would not find it.
  pelmora::from_json(json::parse("[1.5, 2]"), f);
  EXPECT_EQ(f, Eigen::Vector2f(1.5f, 2));
  // Booleans convert to numbers here, as they do for `raw_denoise_quality` above.
  pelmora::from_json(json::parse("[true, false]"), f);
  EXPECT_EQ(f, Eigen::Vector2f(1, 0));
  struct Case {
    const char *text;
    const char *message;
  };
  for (const Case &c : {Case{"[1, 2, 3]", "Expected array of length 2, instead got 3"},
                        Case{"null", "Expected array of length 2, instead got 0"},
                        Case{"5", "Expected array of length 2, instead got 1"},
                        Case{"\"ab\"", "Expected array of length 2, instead got 1"}}) {
    Eigen::Vector2d d(7, 7);
    try {
      pelmora::from_json(json::parse(c.text), d);
      // Reached only if the read did not throw.
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error &e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The length is checked before anything is stored, so a failed read leaves both components as
    // they were.
    EXPECT_EQ(d, Eigen::Vector2d(7, 7));
  }
  json j;
  pelmora::to_json(j, Eigen::Vector2f(0.2f, 1));
  EXPECT_EQ(j.dump(), "[0.20000000298023224,1.0]");
}

TEST(Base64Json, EncodeDecode) {
  json j;
  to_json(j, std::vector<uint16_t>{1, 2});
  // Each value is stored low byte first: 1 and 2 become the bytes 01 00 02 00, and four bytes need
  // two padding signs.
  EXPECT_EQ(j, "AQACAA==");
  std::vector<uint16_t> v;
  from_json(j, v);
  EXPECT_EQ(v, (std::vector<uint16_t>{1, 2}));
  // Four characters hold three bytes, 01 00 02. The last one is half a value and is dropped
  // without an error.
  from_json(json("AQAC"), v);
  EXPECT_EQ(v, (std::vector<uint16_t>{1}));
  from_json(json("AQACAA"), v);  // without padding
  EXPECT_EQ(v, (std::vector<uint16_t>{1, 2}));

  json kept = "previous";
  // An empty vector writes nothing at all, so the value already there stays.
  to_json(kept, std::vector<uint16_t>{});
  EXPECT_EQ(kept, "previous");

  std::vector<uint16_t> all(1000);
  // Spreads the values over nearly the whole 16-bit range; the last is 999 x 65.537, cut to 65471,
  // which still fits.
  for (size_t i = 0; i < all.size(); ++i) all[i] = uint16_t(i * 65.537);
  json big;
  to_json(big, all);
  // Base64 turns each started group of three bytes into four characters: 2000 bytes make 667
  // groups, so 2668 characters.
  EXPECT_EQ(big.get<std::string>().size(), 4 * ((2000 + 2) / 3));
  from_json(big, v);
  EXPECT_EQ(v, all);

  EXPECT_THROW(from_json(json(3), v), json::type_error);
  // The type is right this time, but `*` is outside the base64 alphabet, which raises a different
  // exception from the wrong type above.
  EXPECT_THROW(from_json(json("AQ*C"), v), std::runtime_error);
}

}  // namespace
