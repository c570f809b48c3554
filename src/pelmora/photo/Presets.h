// pelmora::photo::Presets: the store of named adjustment presets, one JSON file per preset.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "corvane/adjustments/AdjustmentsModel.h"
#include "base/result.h"

namespace corvane::jrs {
class JobSystem;
}

namespace pelmora::photo {

// A name and the groups it holds: those set in the model's modified-groups mask.
struct Preset {
  std::string name;
  corvane::AdjustmentsModel adjustments;
  std::filesystem::path file;  // where it is stored
};

// A preset file is {"adjustments": the groups it holds, "name": the full name}, written with
// an indent of 2 through a temporary file, so a crash leaves the old file or the new one. Its
// file name is the name made safe for a file system (sanitize_file_name with '_' and 250)
// followed by ".json". Errors have the category "presets"; their codes:
class Presets {
 public:
  enum Code : int32_t {
    NOT_FOUND = 1,          // "Preset not found: " + name
    NAME_TAKEN = 2,         // "Cannot rename preset to '" + name + "'", "Another preset has already this name."
    FILE_TAKEN = 3,         // "Another preset occupies the same file name: " + path
    FILE_SYSTEM = 4,        // "Cannot rename preset: " / "Cannot delete preset: " / "Cannot write preset: ", with the error
    FILE_MISSING = 5,       // "Preset file not found: " + path
    REMOVE_NOTHING = 6,     // "Unkown reason: filesystem claims file didn't exist."
    UNREADABLE = 7,         // "Failed to parse preset JSON in " + path, the parser's text as reason
  };

  std::filesystem::path folder;  // the preferences folder's "presets"
  std::vector<Preset> presets;   // in reading order: by file name

  // Empties the list and reads every "*.json" file of the folder, in file-name order.
  // Logs "No preset directory found: {}" and "Failed to parse preset JSON in {}: {}". The
  // job system is not needed; the start-up passes it.
  void load_presets(corvane::jrs::JobSystem *job_system = nullptr);
  // Reads the named preset's file again.
  corvane::Result<Preset> load_preset(const std::string &name) const;
  // Writes the groups `groups` of `adjustments` (0: its modified groups) as the preset
  // `name`, replacing a preset of that name; creates the folder when it is missing.
  corvane::Result<void> save_preset(const std::string &name, const corvane::AdjustmentsModel &adjustments,
                                    corvane::AdjustmentGroups groups);
  // On success the preset's file and name carry the new name.
  corvane::Result<void> rename_preset(const std::string &old_name, const std::string &new_name);
  corvane::Result<void> delete_preset(const std::string &name);

  // The file a preset of that name is stored in.
  std::filesystem::path file_for(const std::string &name) const;
  // The preset of that name in the list, or null.
  const Preset *find(const std::string &name) const;
};

}  // namespace pelmora::photo
