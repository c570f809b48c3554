// Writes the preset fuzz target's seeds through the program's own save: one group, several,
// every group with edited values, and names that are no safe file names.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "pelmora/photo/Presets.h"

namespace {

namespace groups = corvane::adjustment_groups;

void scatter(nlohmann::json &value, std::mt19937 &rng) {
  std::uniform_real_distribution<double> step(-0.5, 0.5);
  if (value.is_number_float()) value = value.get<double>() + step(rng);
  // A number iterates as itself: only lists and objects have members.
  if (value.is_structured())
    for (nlohmann::json &member : value) scatter(member, rng);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  pelmora::photo::Presets presets;
  presets.folder = argv[1];
  std::mt19937 rng(1);
  int failures = 0;
  const auto save = [&](const std::string &name, corvane::AdjustmentGroups stored, bool edited) {
    corvane::AdjustmentsModel adjustments;
    nlohmann::json object = nlohmann::json::object();
    adjustments.to_json(object, stored);
    if (edited) scatter(object, rng);
    adjustments.from_json(object);
    if (!presets.save_preset(name, adjustments, stored)) ++failures;
  };
  save("Warm", groups::WHITE_BALANCE, true);
  save("Punchy contrast", groups::CONTRAST | groups::SATURATION | groups::CURVE, true);
  save("Everything", groups::ALL_GROUPS, false);
  save("Everything edited", groups::ALL_GROUPS, true);
  save("Lens / vignette: \"strong\" \xc3\xa9t\xc3\xa9", groups::LENS_CORRECTIONS | groups::GRADIENTS, true);
  if (failures) std::fprintf(stderr, "%d seeds could not be written\n", failures);
  return failures ? 1 : 0;
}
