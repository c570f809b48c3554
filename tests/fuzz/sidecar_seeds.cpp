// Writes the sidecar fuzz target's seeds through the program's own save: a fresh photo, every
// adjustment group stored, edited values, several edits, a turned photo, a lens choice and
// stored features.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "corvane/adjustments/Base64Json.h"
#include "pelmora/ai/PhotoFeatures.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/photo/Sidecar.h"

namespace {

namespace groups = corvane::adjustment_groups;
using pelmora::photo::Edit;
using pelmora::photo::Photo;

// Every number of the stored groups moved a little, so that no seed holds only defaults.
void scatter(nlohmann::json &value, std::mt19937 &rng) {
  // Only values held as floating point move, each by at most 0.5: 1.5 ends between 1.0 and 2.0,
  // while an integer 2, a boolean or a string stays as it is.
  std::uniform_real_distribution<double> step(-0.5, 0.5);
  if (value.is_number_float()) value = value.get<double>() + step(rng);
  // A number iterates as itself: only lists and objects have members.
  if (value.is_structured())
    for (nlohmann::json &member : value) scatter(member, rng);
}

// Builds an edit by a round trip: the requested groups go out as JSON, are scattered there if rng
// is given, and are read back in. A null rng keeps the default values; a stored mask of 0 returns
// the edit untouched.
std::shared_ptr<Edit> edit_of(const std::shared_ptr<Photo> &photo, corvane::AdjustmentGroups stored, std::mt19937 *rng) {
  auto edit = std::make_shared<Edit>(photo);
  if (stored == 0) return edit;
  nlohmann::json object = nlohmann::json::object();
  edit->adjustments->to_json(object, stored);
  if (rng) scatter(object, *rng);
  edit->adjustments->from_json(object);
  // Set after from_json, so that the mask is exactly the requested groups whatever the reading did
  // to it.
  edit->adjustments->m_modified_groups = stored;
  return edit;
}

nlohmann::json current_features() {
  // The 8192 equal bytes become 10924 characters of base64, since every started group of 3 bytes
  // takes 4 characters.
  const std::vector<uint8_t> histogram(8192, 7);
  return {{"version_major", 0},
          {"version_minor", 21},
          {"aspect", 1.5},
          {"objects", nullptr},
          {"iso", 200.0},
          {"raw_histogram", corvane::base64_encode(histogram.data(), histogram.size())}};
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // One generator with a fixed start serves all edited seeds in turn, so a new edited seed placed
  // between the others changes the values of those after it.
  std::mt19937 rng(1);
  int failures = 0;
  // The photo's path only names the seed: no image is written here. The fill callback changes the
  // photo before it is saved.
  const auto save = [&](const std::string &name, auto &&fill) {
    auto photo = std::make_shared<Photo>(folder / (name + ".nef"));
    fill(photo);
    // Covers callbacks that add no edit, as for "fresh" and "with_features": the photo is saved
    // with one default edit.
    if (photo->edits.empty()) photo->edits.push_back(std::make_shared<Edit>(photo));
    if (!pelmora::photo::save_sidecar(*photo)) ++failures;
    // The photo and its edits hold each other, so without this the photo would outlive the call.
    photo->edits.clear();
  };

  save("fresh", [](const std::shared_ptr<Photo> &) {});
  save("every_group", [&](const std::shared_ptr<Photo> &p) { p->edits.push_back(edit_of(p, groups::ALL_GROUPS, nullptr)); });
  save("edited", [&](const std::shared_ptr<Photo> &p) {
    p->edits.push_back(edit_of(p, groups::ALL_GROUPS, &rng));
    p->edits[0]->rating = 4;
  });
  // The indexes below follow the order of the push_back calls: the second edit is rejected, the
  // third is rated 5.
  save("three_edits", [&](const std::shared_ptr<Photo> &p) {
    p->edits.push_back(edit_of(p, groups::EXPOSURE | groups::CURVE, &rng));
    p->edits.push_back(edit_of(p, groups::WHITE_BALANCE | groups::GRADIENTS | groups::SPOT_HEALING, &rng));
    p->edits.push_back(edit_of(p, groups::COMPOSITION | groups::STRAIGHTEN, &rng));
    p->edits[1]->rejected = true;
    p->edits[2]->rating = 5;
  });
  save("turned_and_corrected", [&](const std::shared_ptr<Photo> &p) {
    p->edits.push_back(edit_of(p, groups::LENS_CORRECTIONS, &rng));
    p->user_specified_orientation = 6;
    p->lens_choice.lens_maker = "Nikon";
    // The last two bytes are the UTF-8 form of a u with two dots, which puts text beyond ASCII in
    // this seed.
    p->lens_choice.lens_model = "Nikkor 18-55mm f/3.5-5.6G DX VR \xc3\xbc";
    p->lens_choice.distortion = p->lens_choice.vignetting = p->lens_choice.tca = true;
    p->lens_choice.focal = 35;
    p->lens_choice.f_number = 5.6f;
    p->lens_choice.distance = 3;
    p->lens_choice.crop_factor = 1.5f;
    p->lens_choice.max_valid_r = 1.25f;
  });
  save("with_features", [&](const std::shared_ptr<Photo> &p) {
    pelmora::ai::PhotoFeatures features;
    // Features that do not pass the check count as a failure and turn the exit code to 1, though
    // the seed is still saved.
    if (!features.load_checked(current_features())) ++failures;
    auto [ref, op] = p->features_slot.acquire(nullptr, true);
    // The value has to go in before the next line moves the reference into the photo.
    ref.set_value(std::move(features));
    p->features = std::move(ref);
  });
  if (failures) std::fprintf(stderr, "%d seeds could not be written\n", failures);
  return failures ? 1 : 0;
}
