// Sidecars: the round trip, the text form, stored features, members of newer versions, numbers
// beyond their types, damaged files kept aside, and writes that fail.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include "PhotoFixture.h"
#include "corvane/adjustments/AdjustmentGroups.h"
#include "corvane/adjustments/Base64Json.h"
#include "pelmora/ai/PhotoFeaturesJson.h"
#include "pelmora/atomic_file.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/photo/Sidecar.h"
#include "support/log_capture.h"

namespace pelmora::photo {
namespace {

namespace groups = corvane::adjustment_groups;
using corvane::jrs::ResourceState;

// The photo a scan would make of `path`: its sidecar read, at least one edit.
std::shared_ptr<Photo> opened(const std::filesystem::path &path, SidecarState *state = nullptr) {
  // Each call makes a new Photo from the path, so opening the same path twice compares what is on
  // disk and not what another object remembers.
  auto photo = std::make_shared<Photo>(path);
  const SidecarState s = Photo::load_sidecar(photo, nullptr);
  if (state) *state = s;
  return photo;
}

// Breaks the Photo-Edit cycle, as the sequence does.
struct Released {
  // Collects the photos a test opens and clears their edits at the end, also when an ASSERT leaves
  // the test early. Without that, each photo and its edits would keep each other alive.
  std::vector<std::shared_ptr<Photo>> photos;
  ~Released() {
    for (auto &p : photos) p->edits.clear();
  }
  // Returns the photo it was given, so that a call can be wrapped around opened() in one
  // expression.
  std::shared_ptr<Photo> operator()(std::shared_ptr<Photo> p) {
    photos.push_back(p);
    return p;
  }
};

// Features of the version that is kept: 0.21 with a histogram of 4096 entries.
nlohmann::json stored_features(int minor = 21, size_t histogram_bytes = 8192) {
  // An entry takes two bytes, so 4096 entries make 8192 bytes. Both parameters exist to build
  // records that must be refused: another minor version, or a histogram that is cut short.
  const std::vector<uint8_t> histogram(histogram_bytes, 7);
  return {{"version_major", 0},
          {"version_minor", minor},
          {"aspect", 1.5},
          {"objects", nullptr},
          {"iso", 200.0},
          {"raw_histogram", corvane::base64_encode(histogram.data(), histogram.size())}};
}

// The order of the members matters: the photo's path is made inside the scratch folder and the
// sidecar's path is derived from the photo's. The photo file exists before each test, but no
// sidecar does. At the end, the kept photos are released before the folder is removed.
class SidecarTest : public testing::Test {
 protected:
  pm_test::ScratchFolder dir{"sidecar"};
  Released keep;
  std::filesystem::path photo_path = dir.file("shot.nef");
  std::filesystem::path sidecar = sidecar_path_of(photo_path);
};

TEST_F(SidecarTest, RoundTripOfEditsOrientationAndLensChoice) {
  auto photo = keep(opened(photo_path));
  ASSERT_EQ(photo->edits.size(), 1u);
  photo->edits.push_back(std::make_shared<Edit>(photo));
  photo->edits[0]->adjustments->base_exposure.value = 1.25f;
  // Assigning a value does not mark its group, so the mark is set by hand beside each one. Reading
  // back must restore exactly these marks, one group for each edit.
  photo->edits[0]->adjustments->m_modified_groups |= groups::EXPOSURE;
  photo->edits[0]->rating = 4;
  photo->edits[1]->adjustments->saturation.value = -0.5f;
  photo->edits[1]->adjustments->m_modified_groups |= groups::SATURATION;
  photo->edits[1]->rejected = true;
  photo->user_specified_orientation = 8;
  photo->lens_choice.lens_maker = "Samyang";
  photo->lens_choice.lens_model = "12mm f/2.0 \xc3\xbc";
  photo->lens_choice.vignetting = true;
  photo->lens_choice.focal = 12;
  ASSERT_TRUE(save_sidecar(*photo).has_value());

  SidecarState state;
  auto back = keep(opened(photo_path, &state));
  EXPECT_EQ(state, SidecarState::LOADED);
  ASSERT_EQ(back->edits.size(), 2u);
  // Comparing the whole JSON catches what reading loses, but not a member that writing leaves out,
  // since it would be missing on both sides. The single values are therefore checked as well.
  EXPECT_EQ(back->to_json(), photo->to_json());
  EXPECT_FLOAT_EQ(back->edits[0]->adjustments->base_exposure.value, 1.25f);
  EXPECT_EQ(back->edits[0]->adjustments->m_modified_groups, groups::EXPOSURE);
  EXPECT_EQ(back->edits[0]->rating, 4);
  EXPECT_EQ(back->edits[1]->adjustments->m_modified_groups, groups::SATURATION);
  EXPECT_TRUE(back->edits[1]->rejected);
  EXPECT_EQ(back->get_orientation(), 8);
  EXPECT_EQ(back->lens_choice.lens_model, "12mm f/2.0 \xc3\xbc");
  EXPECT_TRUE(back->lens_choice.vignetting);
  EXPECT_FALSE(back->lens_choice.distortion);
  // The edits read from the file must point to the new photo, not merely be listed by it.
  for (const auto &e : back->edits) EXPECT_EQ(e->photo, back);
}

TEST_F(SidecarTest, TextHasSortedKeysIndentTwoUnescapedUtf8AndNoFinalNewline) {
  auto photo = keep(opened(photo_path));
  // The literal is split because b and e are hexadecimal digits and would otherwise be read as
  // part of the \x9c escape.
  photo->lens_choice.lens_maker = "\xc3\x9c" "ber";
  ASSERT_TRUE(save_sidecar(*photo).has_value());
  const std::string text = pm_test::read_file(sidecar);
  // The JSON library keeps object keys sorted, so parsing and writing the text again with an
  // indent of two gives the same bytes only if the sidecar already had that form. The last
  // argument leaves UTF-8 unescaped.
  EXPECT_EQ(text, nlohmann::json::parse(text).dump(2, ' ', false));
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(text.rfind("{\n  \"edits\": [", 0), 0u) << text;
  EXPECT_NE(text.find("\"lens_maker\": \"\xc3\x9c" "ber\""), std::string::npos);
  EXPECT_LT(text.find("\"edits\""), text.find("\"lens_correction\""));
  // An orientation the user never chose is written as -1, not left out.
  EXPECT_LT(text.find("\"lens_correction\""), text.find("\"user_specified_orientation\": -1"));
  // A fresh edit writes no group.
  EXPECT_NE(text.find("\"adjustments\": {}"), std::string::npos);
}

TEST_F(SidecarTest, BytesThatAreNotUtf8DoNotStopTheWrite) {
  auto photo = keep(opened(photo_path));
  // Neither byte can occur in UTF-8, and by default the JSON library throws when it has to write
  // such a string. A lens name from a camera must not cost the user the edits.
  photo->lens_choice.lens_model = "lens \xff\xfe";
  photo->edits[0]->path_utf8 = "\xff";
  ASSERT_TRUE(save_sidecar(*photo).has_value());
  auto back = keep(opened(photo_path));
  // Each of the two bad bytes has become one replacement character, U+FFFD, which is three bytes
  // in UTF-8.
  EXPECT_EQ(back->lens_choice.lens_model, "lens \xef\xbf\xbd\xef\xbf\xbd");
}

// Takes the features through their states, none, pending, failed and ready, and looks at the JSON
// after each. Only the last may write them.
TEST_F(SidecarTest, FeaturesAreWrittenOnlyWhenReadyWithoutError) {
  auto photo = keep(opened(photo_path));
  EXPECT_FALSE(photo->to_json().contains("features"));  // none

  auto [pending, op] = photo->features_slot.acquire(nullptr, true);
  ASSERT_EQ(op, corvane::jrs::AcquireOp::CREATED);
  photo->features = pending;
  EXPECT_FALSE(photo->to_json().contains("features"));  // not ready yet
  pending.set_failed(corvane::Error("ai", "no detector"));
  EXPECT_FALSE(photo->to_json().contains("features"));  // failed
  // Both references to the failed resource are dropped, the photo's and the test's, so that the
  // slot can start afresh for the acquire below.
  photo->features.reset();
  pending.reset();

  auto [ready, op2] = photo->features_slot.acquire(nullptr, true);
  ai::PhotoFeatures features;
  ASSERT_TRUE(features.load_checked(stored_features()));
  // The value is moved into the resource before the photo gets it, so the photo sees features that
  // are ready from the start.
  ready.set_value(std::move(features));
  photo->features = ready;
  const nlohmann::json written = photo->to_json()["features"];
  EXPECT_EQ(written["version_minor"], 21);
  EXPECT_EQ(written["iso"], 200.0);
  EXPECT_EQ(written["raw_histogram"], stored_features()["raw_histogram"]);
}

// Each case is written into a sidecar by hand and then opened. Features that are accepted must be
// ready without any job, since opened() passes no job system.
TEST_F(SidecarTest, StoredFeaturesOfTheCurrentVersionBecomeTheReadyResourceAndSurviveSaves) {
  const struct {
    nlohmann::json features;
    bool taken;
  } cases[] = {
      {stored_features(), true},
      {[] {
         nlohmann::json f = stored_features();
         // 21.7 becomes 21, so the version matches. The checks below expect a plain 21 to be
         // written back.
         f["version_minor"] = 21.7;  // an integer field truncates
         return f;
       }(),
       true},
      {stored_features(20), false},        // an older analysis: made again
      {stored_features(21, 8190), false},  // a cut histogram
      {nlohmann::json::array(), false},
  };
  for (const auto &c : cases) {
    pm_test::write_file_text(sidecar, nlohmann::json{{"edits", nlohmann::json::array()}, {"features", c.features}}.dump());
    auto photo = keep(opened(photo_path));
    // Features of an older version, with a cut histogram or of the wrong type are dropped without
    // making the sidecar itself damaged: the photo simply has none, and none are written.
    ASSERT_EQ(bool(photo->features), c.taken) << c.features.dump().substr(0, 60);
    if (!c.taken) {
      EXPECT_FALSE(photo->to_json().contains("features"));
      continue;
    }
    EXPECT_EQ(photo->features.state(), ResourceState::READY);
    const nlohmann::json first = photo->to_json()["features"];
    EXPECT_EQ(first["version_minor"], 21);
    EXPECT_EQ(first["raw_histogram"], c.features["raw_histogram"]);
    ASSERT_TRUE(save_sidecar(*photo).has_value());
    auto again = keep(opened(photo_path));
    ASSERT_TRUE(again->features);
    // Compared as text after a second save and reading, so that not even the form of a number may
    // drift from one save to the next.
    EXPECT_EQ(again->to_json()["features"].dump(), first.dump());
  }
}

// What a newer version might write: members of every kind where this one knows none.
nlohmann::json future_value() {
  // The values are picked to show any detour through a narrower type: 1e300 does not fit a float,
  // 18446744073709551615 is the largest unsigned 64-bit integer and does not fit a signed one, and
  // 2.5e-310 is below the normal range of a double. The text has a line break and a control
  // character that need escaping.
  return {{"format", "v9"},
          {"numbers", {0.1, 1e300, 18446744073709551615u, -7, 2.5e-310}},
          {"nested", {{"deep", {{"text", "\xc3\xa9\n\x1b"}}}}},
          {"none", nullptr}};
}

// A sidecar with one member unknown here in every object the format has, and the places of those.
struct FutureSidecar {
  nlohmann::json object;
  // JSON pointers to the members that must survive, each valid both in the object above and in the
  // saved file.
  std::vector<nlohmann::json::json_pointer> unknown;
};

FutureSidecar future_sidecar() {
  const nlohmann::json v = future_value();
  // Both kinds of gradient use this same delta, so an unknown member is also tested inside an
  // object nested within a list entry.
  const nlohmann::json delta = {{"exposure", 0.5}, {"future_delta", v}};
  const nlohmann::json adjustments = {
      {"base_exposure", 1.0},
      {"future_adjustment", v},
      {"source_illuminant", {{"mode", "manual"}, {"xy", {0.3, 0.31}}, {"future_illuminant", v}}},
      {"spot_healing",
       {{{"pos", {0.1, 0.2}}, {"size", {0.1, 0.1}}, {"src", {0.3, 0.3}}, {"strength", 1.0}, {"seed", 3}, {"future_spot", v}}}},
      {"linear_gradients", {{{"p0", {0.0, 0.0}}, {"p1", {1.0, 1.0}}, {"delta", delta}, {"future_linear", v}}}},
      {"elliptical_gradients",
       {{{"center", {0.5, 0.5}},
         {"control_vec_0", {0.1, 0.0}},
         {"control_vec_1", {0.0, 0.1}},
         {"feather", 0.2},
         {"outside", false},
         {"delta", delta},
         {"future_ellipse", v}}}}};
  // Minor version 22 is newer than the one kept here, so the entire record counts as unknown. That
  // is why the list of places has "/features" itself and not only the new member in it.
  nlohmann::json newer_features = stored_features(22);
  newer_features["future_feature"] = v;
  FutureSidecar f;
  f.object = {{"edits",
               {{{"adjustments", adjustments}, {"rating", 2}, {"rejected", false}, {"future_edit", v}},
                {{"adjustments", {{"future_adjustment", "second"}}}, {"future_edit", "second"}}}},
              {"lens_correction", {{"lens_model", "x"}, {"focal", 35.0}, {"future_lens", v}}},
              {"user_specified_orientation", 6},
              {"features", newer_features},
              {"future_top", v}};
  // The second edit has a different text under the same keys, so members mixed up between edits
  // would be noticed.
  for (const char *place :
       {"/future_top", "/features", "/lens_correction/future_lens", "/edits/0/future_edit", "/edits/1/future_edit",
        "/edits/0/adjustments/future_adjustment", "/edits/1/adjustments/future_adjustment",
        "/edits/0/adjustments/source_illuminant/future_illuminant", "/edits/0/adjustments/spot_healing/0/future_spot",
        "/edits/0/adjustments/linear_gradients/0/future_linear",
        "/edits/0/adjustments/linear_gradients/0/delta/future_delta",
        "/edits/0/adjustments/elliptical_gradients/0/future_ellipse",
        "/edits/0/adjustments/elliptical_gradients/0/delta/future_delta"})
    f.unknown.emplace_back(place);
  return f;
}

// Opens the newer sidecar, changes known values right beside the unknown ones and saves. A user
// who goes back to this version for a while must not lose what the newer one stored.
TEST_F(SidecarTest, MembersOfANewerVersionSurviveASaveAtEveryDepth) {
  const FutureSidecar future = future_sidecar();
  pm_test::write_file_text(sidecar, sidecar_text(future.object));
  SidecarState state;
  auto photo = keep(opened(photo_path, &state));
  ASSERT_EQ(state, SidecarState::LOADED);
  ASSERT_EQ(photo->edits.size(), 2u);
  EXPECT_FALSE(photo->features) << "features of a newer analysis are not this version's";
  // Edited here, and saved.
  photo->edits[0]->rating = 4;
  // The adjustments, the edit and the lens choice are each changed once, so all three are written
  // with new values around members that are only passed through.
  photo->edits[0]->adjustments->base_exposure.value = 2.0f;
  photo->lens_choice.focal = 50.0f;
  ASSERT_TRUE(save_sidecar(*photo).has_value());

  const std::string text = pm_test::read_file(sidecar);
  const nlohmann::json saved = nlohmann::json::parse(text);
  for (const auto &place : future.unknown) {
    ASSERT_TRUE(saved.contains(place)) << place << " was dropped";
    // Compared as text because the JSON library treats 1 and 1.0 as equal. As text, a changed
    // number form would show.
    EXPECT_EQ(sidecar_text(saved.at(place)), sidecar_text(future.object.at(place))) << place;
  }
  EXPECT_EQ(saved["edits"][0]["rating"], 4);
  EXPECT_EQ(saved["edits"][0]["adjustments"]["base_exposure"], 2.0);
  EXPECT_EQ(saved["lens_correction"]["focal"], 50.0);

  // Read and saved again, nothing changes.
  auto again = keep(opened(photo_path));
  // A second pass must give the same bytes, which rules out members that are doubled, reordered or
  // slowly changed with each save.
  ASSERT_TRUE(save_sidecar(*again).has_value());
  EXPECT_EQ(pm_test::read_file(sidecar), text);
}

// The other side of keeping unknown members: they belong to the object they were read with and
// must not turn up on one that took its place.
TEST_F(SidecarTest, MembersOfANewerVersionGoWithWhatThisVersionReplaces) {
  pm_test::write_file_text(sidecar, sidecar_text(future_sidecar().object));
  auto photo = keep(opened(photo_path));
  corvane::AdjustmentsModel &first = *photo->edits[0]->adjustments;
  // The new gradient takes the same place in the list, index 0, but was not read from the file.
  // Matching by position alone would wrongly give it the old one's unknown members.
  first.linear_gradients = {corvane::LinearGradient{}};  // a gradient of this version instead
  first.reset_groups(groups::WHITE_BALANCE);
  // With the mark cleared as well, the group is not written at all, and the illuminant's unknown
  // member goes with it.
  first.m_modified_groups &= ~groups::WHITE_BALANCE;
  auto [ready, op] = photo->features_slot.acquire(nullptr, true);
  ai::PhotoFeatures features;
  ASSERT_TRUE(features.load_checked(stored_features()));
  nlohmann::json ours;
  // The expected JSON is made before the features are moved into the resource on the next line;
  // afterwards the local object could no longer be relied on.
  ai::to_json(ours, features);
  ready.set_value(std::move(features));
  photo->features = ready;
  ASSERT_TRUE(save_sidecar(*photo).has_value());

  const nlohmann::json saved = nlohmann::json::parse(pm_test::read_file(sidecar));
  const nlohmann::json &adjustments = saved["edits"][0]["adjustments"];
  EXPECT_FALSE(adjustments["linear_gradients"][0].contains("future_linear"));
  EXPECT_FALSE(adjustments["linear_gradients"][0]["delta"].contains("future_delta"));
  EXPECT_FALSE(adjustments.contains("source_illuminant"));
  EXPECT_EQ(saved["features"], ours) << "this version's analysis replaces the newer one's";
  // The rest stays.
  EXPECT_TRUE(adjustments["elliptical_gradients"][0].contains("future_ellipse"));
  EXPECT_TRUE(adjustments["spot_healing"][0].contains("future_spot"));
  EXPECT_TRUE(adjustments.contains("future_adjustment"));
  EXPECT_TRUE(saved.contains("future_top"));
}

// Numbers no field can hold are clamped into the field's range or refused (the field keeps
// its value), never converted with undefined behaviour.
TEST_F(SidecarTest, NumbersBeyondTheirFieldsAreClampedOrRefused) {
  // One number is tried in four kinds of field at once, and each row lists what every field should
  // make of it. The numbers lie beyond 32 bits, beyond a float, or at the ends of the 64-bit
  // integers.
  const struct {
    const char *number;
    int rating;            // clamped to 0..5
    int orientation;       // 1..8, else none (-1)
    float focal;           // refused: the default 0 stays
    bool features_taken;   // as version_minor: only 21 is taken
  } cases[] = {
      {"1e300", 5, -1, 0.0f, false},
      {"-1e300", 0, -1, 0.0f, false},
      {"null", 0, -1, 0.0f, false},
      {"18446744073709551615", 5, -1, 1.8446744e19f, false},
      {"-9223372036854775808", 0, -1, -9.223372e18f, false},
      {"4294967302", 5, -1, 4294967302.0f, false},  // 2^32 + 6: no wrapping to 6
      {"21.9", 5, -1, 21.9f, true},
      {"3", 3, 3, 3.0f, false},
  };
  for (const auto &c : cases) {
    nlohmann::json features = stored_features();
    features["version_minor"] = nlohmann::json::parse(c.number);
    features["aspect"] = nlohmann::json::parse(c.number);
    // The text is put together by hand so that the number reaches the parser exactly as listed,
    // without first passing through a C++ type.
    const std::string text = "{\"edits\": [{\"rating\": " + std::string(c.number) +
                             "}], \"user_specified_orientation\": " + c.number + ", \"lens_correction\": {\"focal\": " +
                             c.number + "}, \"features\": " + features.dump() + "}";
    pm_test::write_file_text(sidecar, text);
    SidecarState state;
    auto photo = keep(opened(photo_path, &state));
    ASSERT_EQ(state, SidecarState::LOADED) << c.number;
    EXPECT_EQ(photo->edits[0]->rating, c.rating) << c.number;
    // For 4294967302 this is the telling check. Cut to 32 bits it would be 6, a valid orientation,
    // whereas a rating wrapped to 6 would be clamped to 5 and look right.
    EXPECT_EQ(photo->user_specified_orientation.load(), c.orientation) << c.number;
    // Large integers are accepted because a float can hold them roughly. 1e300 would become
    // infinite as a float, so it is refused and 0 stays.
    EXPECT_FLOAT_EQ(photo->lens_choice.focal, c.focal) << c.number;
    EXPECT_EQ(bool(photo->features), c.features_taken) << c.number;
    // Whatever was taken from the odd numbers must also be writable again.
    ASSERT_TRUE(save_sidecar(*photo).has_value());
  }
}

TEST_F(SidecarTest, PhotosOfTheLongestNamesSaveTheirEditsAndKeepTheirDamagedSidecars) {
  // The sidecar's name is the photo's and ".pma": 255 bytes, the most a file system allows.
  for (const size_t length : {244u, 248u, 251u}) {
    // The extension is 4 bytes of the length. With ".pma" the longest name comes to 251 + 4 = 255,
    // so a temporary file named by adding to the sidecar's name would no longer fit.
    const std::filesystem::path photo = dir.file(std::string(length - 4, 'p') + ".nef");
    auto opened_photo = keep(opened(photo));
    opened_photo->edits[0]->rating = 3;
    ASSERT_TRUE(save_sidecar(*opened_photo).has_value()) << length << " bytes";
    EXPECT_EQ(keep(opened(photo))->edits[0]->rating, 3) << length << " bytes";
  }
  // None of the saves may leave its temporary file behind, whatever name it had to use.
  for (const auto &e : std::filesystem::directory_iterator(dir.path))
    EXPECT_FALSE(is_atomic_temporary_name(e.path().filename().string())) << e.path();

  // A damaged sidecar of such a photo is kept under a shorter name, and the edits save after it.
  const std::vector<std::string> names = {std::string(246, 'd') + "a.nef", std::string(246, 'd') + "b.nef",
                                          std::string(237, 'd') + "\xc3\xa9" + std::string(8, 'd') + ".nef"};
  for (const std::string &name : names) {
    const std::filesystem::path photo = dir.file(name);
    pm_test::write_file_text(sidecar_path_of(photo), "{broken");
    SidecarState state;
    auto damaged = keep(opened(photo, &state));
    ASSERT_EQ(state, SidecarState::DAMAGED) << name;
    // False means the copy was made, so the save below is free to replace the broken text.
    EXPECT_FALSE(damaged->damaged_sidecar_unkept()) << name;
    const std::filesystem::path kept = damaged_sidecar_path_of(photo);
    EXPECT_LE(kept.filename().string().size(), 255u);
    EXPECT_EQ(pm_test::read_file(kept), "{broken");
    ASSERT_TRUE(save_sidecar(*damaged).has_value()) << name;
  }
  // The two photos must not share one kept file, or the second damaged sidecar would overwrite the
  // first.
  EXPECT_NE(damaged_sidecar_path_of(dir.path / names[0]), damaged_sidecar_path_of(dir.path / names[1]));
  EXPECT_EQ(damaged_sidecar_path_of(dir.path / names[2]).filename().string().substr(237, 1), "~")
      << "cut before the character, not within it";
}

TEST_F(SidecarTest, ADamagedSidecarIsKeptBeforeAnythingIsWrittenOverIt) {
  // Some of these are valid JSON and still count as damaged, because their shape is not that of a
  // sidecar. Others contain a readable rating, which must not be used.
  const std::string cases[] = {
      "{\"edits\": [{\"rating\": 3}",          // cut short
      "[1, 2]",                                  // not an object
      "{\"edits\": 3}",                          // no list of edits
      "{\"edits\": [{\"rating\": 2}, 7]}",       // an entry that is not an edit
      "{\"edits\": [{\"name\": \"\xff\"}]}",     // not UTF-8
      "",                                        // empty
  };
  for (const std::string &text : cases) {
    // Removes the copy from the case before, so that the one found below must come from this case.
    std::filesystem::remove(damaged_sidecar_path_of(photo_path));
    pm_test::write_file_text(sidecar, text);
    pm_test::LogCapture log(log::pm());
    SidecarState state;
    auto photo = keep(opened(photo_path, &state));
    EXPECT_EQ(state, SidecarState::DAMAGED) << text;
    ASSERT_EQ(photo->edits.size(), 1u);
    // One bad entry spoils the whole file: the photo starts with a single default edit of rating
    // 0, even where a rating of 2 or 3 could have been read.
    EXPECT_EQ(photo->edits[0]->rating, 0);
    EXPECT_EQ(pm_test::read_file(damaged_sidecar_path_of(photo_path)), text);
    // The user gets one warning for each damaged file, and it says where the copy is.
    EXPECT_EQ(log.texts(spdlog::level::warn).size(), 1u);
    EXPECT_TRUE(log.contains("kept it as")) << log.text();
    ASSERT_TRUE(save_sidecar(*photo).has_value());
    // Saving replaces the sidecar but must leave the copy alone, since from now on it is the only
    // place with the old text.
    EXPECT_EQ(pm_test::read_file(damaged_sidecar_path_of(photo_path)), text);
    EXPECT_TRUE(nlohmann::json::accept(pm_test::read_file(sidecar)));
  }
  // Sidecars without edits are not damaged: the photo gets its one default edit.
  for (const std::string text : {"{}", "{\"edits\": []}", "{\"edits\": [], \"future_key\": 1}"}) {
    // A copy left over from the loop above would make the check at the end of this one fail.
    std::filesystem::remove(damaged_sidecar_path_of(photo_path));
    pm_test::write_file_text(sidecar, text);
    SidecarState state;
    auto photo = keep(opened(photo_path, &state));
    EXPECT_EQ(state, SidecarState::LOADED) << text;
    EXPECT_EQ(photo->edits.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(damaged_sidecar_path_of(photo_path)));
  }
}

TEST_F(SidecarTest, ADamagedSidecarThatCannotBeKeptIsNeverReplaced) {
  pm_test::write_file_text(sidecar, "{broken");
  // A folder in the way of the copy.
  std::filesystem::create_directories(damaged_sidecar_path_of(photo_path) / "in-the-way");
  pm_test::LogCapture log(log::pm());
  auto photo = keep(opened(photo_path));
  // The photo remembers that no copy exists. Opening it still works, and only saving is held back.
  EXPECT_TRUE(photo->damaged_sidecar_unkept());
  EXPECT_TRUE(log.contains("it is not written over")) << log.text();
  // The save tries the copy again, meets the same folder and gives up before it touches the
  // sidecar. Losing this one save is the lesser harm, as the broken text may hold the only record
  // of the edits.
  corvane::Result<void> saved = save_sidecar(*photo);
  ASSERT_TRUE(saved.is_error());
  EXPECT_STREQ(saved.error().category, "photo");
  EXPECT_EQ(saved.error().message, "Cannot write " + sidecar.string());
  EXPECT_EQ(pm_test::read_file(sidecar), "{broken");

  // Once the copy can be made, the next save makes it first.
  std::filesystem::remove_all(damaged_sidecar_path_of(photo_path));
  ASSERT_TRUE(save_sidecar(*photo).has_value());
  // The copy has the broken text and not the new one, so it was made before the sidecar was
  // replaced.
  EXPECT_EQ(pm_test::read_file(damaged_sidecar_path_of(photo_path)), "{broken");
  EXPECT_FALSE(photo->damaged_sidecar_unkept());
}

TEST_F(SidecarTest, AFailedWriteLeavesTheOldSidecarWhole) {
  auto photo = keep(opened(photo_path));
  ASSERT_TRUE(save_sidecar(*photo).has_value());
  const std::string before = pm_test::read_file(sidecar);

  // A disk that fills up: writes past 64 bytes fail.
  for (int i = 0; i < 8; ++i) photo->edits.push_back(std::make_shared<Edit>(photo));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with EFBIG instead, so this has to come before the limit is lowered.
  auto *previous_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered. The hard one stays, so the old value can be restored without
  // special rights.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  corvane::Result<void> saved = save_sidecar(*photo);
  // The limit and the signal handler are restored before any check. An ASSERT that returned
  // earlier would leave the tests after this one with 64-byte files.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous_handler);

  ASSERT_TRUE(saved.is_error());
  EXPECT_EQ(saved.error().message, "Cannot write " + sidecar.string());
  EXPECT_EQ(saved.error().code, EFBIG);
  EXPECT_FALSE(saved.error().reason.empty());
  // The old text is untouched because the new one goes to a temporary file first, and that file
  // never took the sidecar's place.
  EXPECT_EQ(pm_test::read_file(sidecar), before);
  size_t files = 0;
  for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir.path)) ++files;
  // The two files are the photo and its old sidecar.
  EXPECT_EQ(files, 2u) << "no temporary file is left";
}

TEST_F(SidecarTest, NoFolderAndReleasedPhotosAreErrors) {
  // The folder does not exist, and opening still gives a photo with its default edit. Only the
  // save reports the problem, with the system's own code and wording.
  auto lost = keep(opened(dir.path / "gone" / "x.nef"));
  corvane::Result<void> saved = save_sidecar(*lost);
  ASSERT_TRUE(saved.is_error());
  EXPECT_EQ(saved.error().message, "Cannot write " + (dir.path / "gone" / "x.nef.pma").string());
  EXPECT_EQ(saved.error().code, ENOENT);
  EXPECT_EQ(saved.error().reason, std::strerror(ENOENT));

  // A photo its sequence let go of has no edits: writing it would lose them all.
  auto photo = opened(photo_path);
  // This photo is not handed to the keeper, since the test clears its edits itself two lines
  // further down.
  ASSERT_TRUE(save_sidecar(*photo).has_value());
  const std::string before = pm_test::read_file(sidecar);
  photo->edits.clear();
  // An empty list of edits is refused as an error and not written as an empty sidecar, so a late
  // save of a released photo cannot wipe the file.
  EXPECT_TRUE(save_sidecar(*photo).is_error());
  EXPECT_EQ(pm_test::read_file(sidecar), before);
}

}  // namespace
}  // namespace pelmora::photo
