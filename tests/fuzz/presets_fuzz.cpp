// libFuzzer target: arbitrary bytes as a preset file, read as the start-up reads the presets
// folder. A preset that was read is saved under its name and must read back the same; then
// it is renamed and deleted. Any crash, hang, leak or sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "pelmora/photo/Presets.h"

namespace {

nlohmann::json stored(const pelmora::photo::Preset &preset) {
  nlohmann::json object = nlohmann::json::object();
  preset.adjustments.to_json(object, preset.adjustments.m_modified_groups);
  return object;
}

[[noreturn]] void finding(const std::string &what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  pm_fuzz::log_to_nowhere();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const pm_fuzz::ScratchFolder folder("presets");
  folder.clear();
  pelmora::photo::Presets presets;
  presets.folder = folder.path() / "presets";
  folder.write("presets/input.json", data, size);
  presets.load_presets();
  if (presets.presets.empty()) return 0;

  const pelmora::photo::Preset read = presets.presets.front();
  const nlohmann::json read_groups = stored(read);
  if (const corvane::Result<void> saved = presets.save_preset(read.name, read.adjustments, read.adjustments.m_modified_groups);
      !saved) {
    // Names the file system cannot hold fail with an error; nothing else may.
    if (saved.error().code == pelmora::photo::Presets::FILE_SYSTEM) return 0;
    finding("save failed: " + saved.error().to_string());
  }
  const corvane::Result<pelmora::photo::Preset> again = presets.load_preset(read.name);
  if (!again) finding("the saved preset cannot be read: " + again.error().to_string());
  if (again.value().name != read.name) finding("the saved preset reads back as " + again.value().name);
  if (stored(again.value()) != read_groups)
    finding("the saved preset reads back otherwise:\n" + read_groups.dump() + "\n" + stored(again.value()).dump());

  const std::string new_name = read.name + " (renamed)";
  if (presets.rename_preset(read.name, new_name)) {
    if (!presets.find(new_name)) finding("a renamed preset is not listed under its new name");
    if (const corvane::Result<void> deleted = presets.delete_preset(new_name); !deleted)
      finding("a renamed preset cannot be deleted: " + deleted.error().to_string());
  }
  return 0;
}
