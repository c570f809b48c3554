// The sidecar form of the analysis records: keys, numbers, lengths, lists and the version check.
#include "pelmora/ai/PhotoFeaturesJson.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pelmora/ai/AiLog.h"
#include "support/log_capture.h"

namespace pelmora::ai {
namespace {

using testing::HasSubstr;

std::vector<std::string> keys_of(const nlohmann::json &j) {
  std::vector<std::string> keys;
  // The default json object type stores its keys in a sorted map, so iteration gives them in
  // alphabetical order whatever order they were written in.
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

// This record passes load_checked: it has minor version 21 and 4096 histogram bins. The highlight
// colours and the aspect stay at their defaults, and f_stop is NaN to exercise the null form.
PhotoFeatures complete_features() {
  PhotoFeatures f;
  f.version_minor = 21;
  f.src_illum_camera_guess = {0.34, 0.35};
  f.raw_histogram.resize(4096);
  // The cast wraps modulo 65536, first at i = 1772, where 65564 becomes 28. The bins therefore use
  // both bytes, and a swapped or lost byte would show in the round trip.
  for (size_t i = 0; i < f.raw_histogram.size(); ++i) f.raw_histogram[i] = uint16_t(i * 37);
  f.nonclipping_fraction = 0.75;
  f.nonclipping_mean_color = {0.1, 0.2, 0.3};
  // The stream fills the matrix row by row. Nine different values make it unsymmetric, so a
  // transposed write could not pass the comparison with 1 to 9 below.
  f.nonclipping_covar_color << 1, 2, 3, 4, 5, 6, 7, 8, 9;
  f.iso = 400;
  f.f_stop = std::numeric_limits<float>::quiet_NaN();
  f.focal_length = 35;
  f.exposure_time = 0.008f;
  DetectedObject person;
  person.center = {0.5f, 0.4f};
  person.extent = {0.1f, 0.3f};
  person.what = "person";
  person.confidence = 0.8f;
  f.objects.push_back(person);
  Face face;
  face.face_rectangle.what = "face";
  face.face_rectangle.confidence = 0.9f;
  for (int i = 0; i < 5; ++i) face.landmarks.push_back({0.1f * float(i), 0.2f});
  f.faces.push_back(face);
  return f;
}

TEST(PhotoFeaturesJson, KeysComeSortedAndEmptyListsAndNaNAreNull) {
  nlohmann::json j;
  to_json(j, complete_features());
  EXPECT_THAT(keys_of(j),
              testing::ElementsAre("aspect", "exposure_time", "f_stop", "faces", "focal_length", "iso",
                                   "nonclipping_covar_color", "nonclipping_fraction",
                                   "nonclipping_highlight_covar_color", "nonclipping_highlight_mean_color",
                                   "nonclipping_mean_color", "objects", "raw_histogram", "src_illum_camera_guess",
                                   "version_major", "version_minor"));
  EXPECT_THAT(keys_of(j["objects"][0]),
              testing::ElementsAre("center", "confidence", "covar_color", "extent", "mean_color", "what"));
  EXPECT_THAT(keys_of(j["faces"][0]),
              testing::ElementsAre("face_rectangle", "landmarks", "left_eye_open", "right_eye_open"));
  EXPECT_TRUE(j["f_stop"].is_null());
  EXPECT_EQ(j["nonclipping_covar_color"], nlohmann::json::parse("[1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0]"));
  EXPECT_EQ(j["aspect"].dump(), "1.5");
  const std::string histogram = j["raw_histogram"].get<std::string>();
  // 4096 bins of two bytes are 8192 bytes, which is 2730 groups of three and two bytes over.
  // Base64 needs 2731 * 4 = 10924 characters for that, and the two leftover bytes call for exactly
  // one padding sign.
  EXPECT_EQ(histogram.size(), 10924u);
  EXPECT_EQ(histogram.back(), '=');
  EXPECT_NE(histogram[histogram.size() - 2], '=');

  PhotoFeatures empty;
  nlohmann::json e;
  to_json(e, empty);
  // An empty list is written as null and not as [], and the same goes for an empty histogram and
  // for a face without landmarks.
  EXPECT_TRUE(e["objects"].is_null());
  EXPECT_TRUE(e["faces"].is_null());
  EXPECT_TRUE(e["raw_histogram"].is_null());
  Face no_landmarks;
  nlohmann::json fj;
  to_json(fj, no_landmarks);
  EXPECT_TRUE(fj["landmarks"].is_null());
}

TEST(PhotoFeaturesJson, RoundTripKeepsEveryFieldAndNaNExposureQuietly) {
  const PhotoFeatures f = complete_features();
  nlohmann::json j;
  to_json(j, f);
  // The capture starts after writing, so what it holds comes from reading. The null f_stop must
  // turn back into NaN without an error.
  pm_test::LogCapture log({&pm_log(), &ai_log()});
  PhotoFeatures back;
  ASSERT_TRUE(back.load_checked(j));
  EXPECT_TRUE(log.texts(spdlog::level::err).empty()) << log.text();
  // NaN is unequal to itself, so this field needs its own check. The text comparison at the end
  // still works because NaN is written as null both times.
  EXPECT_TRUE(std::isnan(back.f_stop));
  EXPECT_EQ(back.focal_length, 35.0f);
  EXPECT_EQ(back.raw_histogram, f.raw_histogram);
  EXPECT_EQ(back.nonclipping_covar_color, f.nonclipping_covar_color);
  ASSERT_EQ(back.objects.size(), 1u);
  EXPECT_EQ(back.objects[0].what, "person");
  EXPECT_EQ(back.objects[0].extent, f.objects[0].extent);
  ASSERT_EQ(back.faces.size(), 1u);
  EXPECT_EQ(back.faces[0].landmarks.count, 5);
  EXPECT_EQ(back.faces[0].landmarks[4], f.faces[0].landmarks[4]);
  // Read back from a sidecar, the record predicts in the cone space of a fresh one.
  EXPECT_EQ(back.cone_domain, PhotoFeatures().cone_domain);
  nlohmann::json again;
  to_json(again, back);
  EXPECT_EQ(again.dump(), j.dump());
}

TEST(PhotoFeaturesJson, BadValuesAreLoggedPerKeyAndLeaveTheirFields) {
  // The length check uses the json size, which is 0 for null and 1 for a plain number. An object
  // with two entries passes that check and fails only when it is indexed by number.
  const struct {
    const char *json;
    const char *message;  // empty: nothing at error level
  } cases[] = {
      {R"({"center": [1, 2, 3]})", "Failed to load center: Expected array of length 2, instead got 3"},
      {R"({"center": null})", "Failed to load center: Expected array of length 2, instead got 0"},
      {R"({"center": 4})", "Failed to load center: Expected array of length 2, instead got 1"},
      {R"({"center": {"a": 1, "b": 2}})", "cannot use operator[] with a numeric argument with object"},
      {R"({"confidence": true})", ""},
      {R"({"what": 3})", "Failed to load what: [json.exception.type_error.302] type must be string, but is number"},
      {R"({"mean_color": [1, true, 3]})", "Failed to load mean_color: [json.exception.type_error.302] type must be number, but is boolean"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.json);
    // A new capture for each row keeps the error counts apart. The keys absent from the row are
    // logged at debug level, so they do not add to the single expected error.
    pm_test::LogCapture log(pm_log());
    DetectedObject o;
    o.center = {0.25f, 0.75f};
    from_json(nlohmann::json::parse(c.json), o);
    const std::vector<std::string> errors = log.texts(spdlog::level::err);
    if (*c.message == 0) {
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_THAT(errors[0], HasSubstr(c.message));
    }
    // The centre is set before loading and must survive each row, whether the bad value was its
    // own or belonged to another key.
    EXPECT_EQ(o.center, Eigen::Vector2f(0.25f, 0.75f));
  }
  DetectedObject o;
  // The json library converts a boolean to float, so true becomes 1.0. Its native double accepts
  // numbers only, which is why the true inside mean_color is refused above.
  from_json(nlohmann::json::parse(R"({"confidence": true})"), o);
  EXPECT_EQ(o.confidence, 1.0f);

  pm_test::LogCapture log(pm_log());
  Face face;
  // The reverse conversion is refused: a bool field takes no number, not even 1, and keeps the
  // value it had.
  from_json(nlohmann::json::parse(R"({"left_eye_open": 1})"), face);
  EXPECT_TRUE(face.left_eye_open);
  EXPECT_THAT(log.text(), HasSubstr("Failed to load left_eye_open: [json.exception.type_error.302] type must be boolean"));
}

TEST(PhotoFeaturesJson, MatrixKeepsTheEntriesBeforeABadOne) {
  pm_test::LogCapture log(pm_log());
  DetectedObject o;
  // The value -1 occurs nowhere in the input, so it marks the entries that loading did not touch.
  o.covar_color.setConstant(-1.0);
  from_json(nlohmann::json::parse(R"({"covar_color": [1, 2, 3, 4, "x", 6, 7, 8, 9]})"), o);
  Eigen::Matrix3d want;
  // Entries are stored one at a time in row order. The fifth is a string, so four are new, the
  // rest keep -1, and loading stops there with one error.
  want << 1, 2, 3, 4, -1, -1, -1, -1, -1;
  EXPECT_EQ(o.covar_color, want);
  EXPECT_EQ(log.texts(spdlog::level::err).size(), 1u);
}

TEST(PhotoFeaturesJson, ListsTakeArraysOnlyAndNeverOverflowTheLandmarks) {
  pm_test::LogCapture log(pm_log());
  PhotoFeatures f;
  from_json(nlohmann::json::parse(R"({"objects": [7, {"what": "dog", "confidence": 0.5}]})"), f);
  ASSERT_EQ(f.objects.size(), 2u);
  // An element that is no object still takes its place in the list as a default record, so the
  // positions of the later elements do not shift.
  EXPECT_EQ(f.objects[0].confidence, 0.0f);
  EXPECT_EQ(f.objects[1].what, "dog");
  int object_key_misses = 0;
  for (const std::string &t : log.texts(spdlog::level::debug))
    for (const char *key : {"center", "extent", "what", "confidence", "mean_color", "covar_color"})
      if (t == std::string("Failed to load ") + key + ": key not found") ++object_key_misses;
  // The element 7 misses all six; the dog misses four.
  EXPECT_EQ(object_key_misses, 10);

  // All three values are loaded into the same record, which already holds two objects. Anything
  // but an array leaves the list alone, so the null written for an empty list does not clear a
  // filled record; only [] does.
  for (const char *not_a_list : {"null", "3", R"({"a": 1})"}) {
    from_json(nlohmann::json{{"objects", nlohmann::json::parse(not_a_list)}}, f);
    EXPECT_EQ(f.objects.size(), 2u) << not_a_list;
  }
  from_json(nlohmann::json::parse(R"({"objects": []})"), f);
  EXPECT_TRUE(f.objects.empty());

  Face face;
  // Seven points are offered but a face holds five. The first five are kept and the others
  // dropped.
  from_json(nlohmann::json::parse(R"({"landmarks": [[0,1],[1,1],[2,1],[3,1],[4,1],[5,1],[6,1]]})"), face);
  EXPECT_EQ(face.landmarks.count, 5);
  EXPECT_EQ(face.landmarks[4], Eigen::Vector2f(4, 1));
  pm_test::LogCapture bad(pm_log());
  from_json(nlohmann::json::parse(R"({"landmarks": [[0,1],[1,1],"x",[3,1]]})"), face);
  // The count falls from five to two, so reading starts the list afresh and ends at the bad entry.
  // The valid point behind it is not taken.
  EXPECT_EQ(face.landmarks.count, 2);
  EXPECT_THAT(bad.text(), HasSubstr("Failed to load landmarks"));
}

TEST(PhotoFeaturesJson, LoadCheckedTakesVersion021WithAFullHistogramOnly) {
  nlohmann::json good;
  to_json(good, complete_features());
  // The version minor is cut to an integer, so 21.7 counts as 21. The string of 10920 characters
  // decodes to 10920 / 4 * 3 = 8190 bytes, one bin short of the 8192 needed.
  const struct {
    const char *name;
    nlohmann::json change;
    bool taken;
  } cases[] = {
      {"as written", {}, true},
      {"minor 21.7 truncates", {{"version_minor", 21.7}}, true},
      {"minor 20", {{"version_minor", 20}}, false},
      {"major 1", {{"version_major", 1}}, false},
      {"8190 bytes", {{"raw_histogram", std::string(10920, 'A')}}, false},
      {"no histogram", {{"raw_histogram", nullptr}}, false},
  };
  for (const auto &c : cases) {
    nlohmann::json j = good;
    // The first row has a null change and so tests the record as written. For the others, update()
    // replaces whole top-level keys in a fresh copy, so no row affects the next.
    if (c.change.is_object()) j.update(c.change);
    PhotoFeatures f;
    EXPECT_EQ(f.load_checked(j), c.taken) << c.name;
  }
  PhotoFeatures f;
  // A document that is no object, or one without version keys, is refused with false and not with
  // an exception.
  EXPECT_FALSE(f.load_checked(nlohmann::json::array()));
  EXPECT_FALSE(f.load_checked(nlohmann::json::parse(R"({"f_stop": null})")));
}

TEST(PhotoFeaturesJson, NullForAFieldThatIsNoExposureValueIsAnError) {
  pm_test::LogCapture log(pm_log());
  PhotoFeatures f;
  f.iso = 50;
  // Null stands for NaN in f_stop, but iso does not accept it and keeps its 50. The number 1e300
  // is valid as a double yet beyond the float range of about 3.4e38.
  from_json(nlohmann::json::parse(R"({"iso": null, "aspect": 1e300})"), f);
  EXPECT_EQ(f.iso, 50.0f);
  EXPECT_EQ(f.aspect, 1.5f);  // too large for a float: refused, not turned into infinity
  EXPECT_THAT(log.text(), HasSubstr("Failed to load iso: [json.exception.type_error.302] type must be number, but is null"));
}

}  // namespace
}  // namespace pelmora::ai
