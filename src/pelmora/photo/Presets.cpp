/*
 * Keeps an in-memory list of presets in step with a folder of JSON files. Loading fills the list
 * from the folder, while saving, renaming and deleting change the file first and the list only
 * once that has worked, so a failed call leaves the list as it was. The list stays sorted by file
 * name, and lookups by name scan it from the front, so the first of two equal names wins. No lock
 * is taken, so callers must keep a change from overlapping with other uses.
 */
#include "pelmora/photo/Presets.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/outside_text.h"
#include "pelmora/atomic_file.h"
#include "pelmora/command_text.h"
#include "pelmora/logging.h"

namespace pelmora::photo {
namespace {

constexpr const char *k_category = "presets";

// The default argument is evaluated where the function is called, so the error records the
// caller's line and not this one.
corvane::Error error(Presets::Code code, std::string message, std::string reason = {},
                     std::source_location loc = std::source_location::current()) {
  return corvane::Error(k_category, std::move(message), int32_t(code), std::move(reason), loc);
}

// The code is set after construction, so callers can compare it with the Presets codes whatever
// value `ec` carried.
corvane::Error file_system_error(std::string message, const std::error_code &ec,
                                 std::source_location loc = std::source_location::current()) {
  corvane::Error e(k_category, std::move(message), ec, loc);
  e.code = Presets::FILE_SYSTEM;
  return e;
}

// With the replace handler, bytes that are not valid UTF-8, as a name may hold, become U+FFFD; the
// default handler would throw.
std::string preset_text(const nlohmann::json &object) {
  return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Parser exceptions end here and come back as UNREADABLE. Valid JSON that is not an object is
// refused too, so callers can look up members directly.
corvane::Result<nlohmann::json> read_json(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return error(Presets::UNREADABLE, "Failed to parse preset JSON in " + file.string(), "cannot open the file");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    nlohmann::json j = nlohmann::json::parse(text);
    if (!j.is_object()) return error(Presets::UNREADABLE, "Failed to parse preset JSON in " + file.string(), "not a JSON object");
    return j;
  } catch (const nlohmann::json::exception &e) {
    return error(Presets::UNREADABLE, "Failed to parse preset JSON in " + file.string(), e.what());
  }
}

// The preset a file holds; a file without a usable name is named after itself.
corvane::Result<Preset> read_preset(const std::filesystem::path &file) {
  corvane::Result<nlohmann::json> read = read_json(file);
  if (!read) return std::move(read).error();
  const nlohmann::json &j = read.value();
  Preset preset;
  preset.file = file;
  const auto name = j.find("name");
  preset.name = name != j.end() && name->is_string() ? name->get<std::string>() : file.stem().string();
  // The mask is what was read: exactly the groups stored.
  preset.adjustments.m_modified_groups = 0;
  // A file without an "adjustments" object still gives a preset, one that holds no groups.
  if (const auto it = j.find("adjustments"); it != j.end() && it->is_object()) preset.adjustments.from_json(*it);
  return preset;
}

bool file_name_less(const Preset &a, const Preset &b) { return a.file.filename() < b.file.filename(); }

// Looks at the entry itself without following links, so a dangling symbolic link still occupies
// its name. A failed query counts as absent.
bool entry_exists(const std::filesystem::path &file) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

}  // namespace

// Different names can give the same path, which is why saving and renaming compare files as well
// as names.
std::filesystem::path Presets::file_for(const std::string &name) const {
  return folder / (sanitize_file_name(name, '_', 250) + ".json");
}

// The pointer goes into `presets`, so it must not be kept across a load, save, rename or delete.
const Preset *Presets::find(const std::string &name) const {
  const auto it = std::find_if(presets.begin(), presets.end(), [&](const Preset &p) { return p.name == name; });
  return it == presets.end() ? nullptr : &*it;
}

void Presets::load_presets(corvane::jrs::JobSystem *) {
  presets.clear();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    log::pm().info("No preset directory found: {}", corvane::outside_text(folder.string()));
    return;
  }
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
  // A listing that breaks off is only logged; the files gathered until then are still read.
  if (ec) log::pm().error("Cannot list the preset directory {}: {}", corvane::outside_text(folder.string()), ec.message());
  // Directory order differs between file systems and runs; the list must not.
  std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.filename() < b.filename(); });
  for (const std::filesystem::path &file : files) {
    // A file that cannot be read costs only its own entry, and the loop goes on.
    corvane::Result<Preset> preset = read_preset(file);
    if (preset)
      presets.push_back(std::move(preset).value());
    else
      log::pm().error("Failed to parse preset JSON in {}: {}", corvane::outside_text(file.string()),
                      corvane::outside_text(preset.error().reason));
  }
}

// A name missing from the list is tried at its derived path, so a file added since the last load
// can be read. The list itself is not updated.
corvane::Result<Preset> Presets::load_preset(const std::string &name) const {
  const Preset *known = find(name);
  const std::filesystem::path file = known ? known->file : file_for(name);
  if (!entry_exists(file)) return error(NOT_FOUND, "Preset not found: " + name);
  return read_preset(file);
}

corvane::Result<void> Presets::save_preset(const std::string &name, const corvane::AdjustmentsModel &adjustments,
                                           corvane::AdjustmentGroups groups) {
  if (groups == 0) groups = adjustments.m_modified_groups;
  const std::filesystem::path file = file_for(name);
  // A preset may overwrite its own file, but a different name that leads to the same file is
  // refused before anything is written.
  for (const Preset &p : presets)
    if (p.name != name && p.file == file) return error(FILE_TAKEN, "Another preset occupies the same file name: " + file.string());

  nlohmann::json stored = nlohmann::json::object();
  adjustments.to_json(stored, groups);
  const nlohmann::json object = {{"adjustments", stored}, {"name", name}};
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The error is tested and not the return value, which is also false when the folder already
  // exists.
  if (ec) return file_system_error("Cannot write preset: " + name, ec);
  if (corvane::Result<corvane::Empty> written = write_file_atomically(file, preset_text(object)); !written)
    return file_system_error("Cannot write preset: " + name, written.error().system_error);

  // The entry holds what a new reading of the file gives.
  Preset preset;
  preset.name = name;
  preset.file = file;
  preset.adjustments.m_modified_groups = 0;
  preset.adjustments.from_json(stored);
  const auto same = std::find_if(presets.begin(), presets.end(), [&](const Preset &p) { return p.name == name; });
  if (same != presets.end()) presets.erase(same);
  // std::move is only a cast here, so upper_bound still compares an intact `preset` before insert
  // moves from it.
  presets.insert(std::upper_bound(presets.begin(), presets.end(), preset, file_name_less), std::move(preset));
  return {};
}

corvane::Result<void> Presets::rename_preset(const std::string &old_name, const std::string &new_name) {
  const auto it = std::find_if(presets.begin(), presets.end(), [&](const Preset &p) { return p.name == old_name; });
  if (it == presets.end()) return error(NOT_FOUND, "Preset not found: " + old_name);
  // Comes after the lookup, so an unknown name fails even when both names are equal.
  if (new_name == old_name) return {};
  if (find(new_name))
    return error(NAME_TAKEN, "Cannot rename preset to '" + new_name + "'", "Another preset has already this name.");

  const std::filesystem::path old_file = it->file;
  const std::filesystem::path new_file = file_for(new_name);
  std::error_code ec;
  // Names that differ only where the file system does not (invalid characters, or letter
  // case where it ignores case) keep their one file.
  const bool same_file = new_file == old_file || (entry_exists(new_file) && std::filesystem::equivalent(new_file, old_file, ec));
  if (!same_file) {
    // The disk alone is not enough: a listed preset whose file has vanished still owns that path.
    const bool other_preset = std::any_of(presets.begin(), presets.end(), [&](const Preset &p) { return p.file == new_file; });
    if (other_preset || entry_exists(new_file))
      return error(FILE_TAKEN, "Another preset occupies the same file name: " + new_file.string());
  }

  // The stored object with the new name; everything else stays as the file has it.
  nlohmann::json object;
  if (corvane::Result<nlohmann::json> read = read_json(old_file)) {
    object = std::move(read).value();
  } else {
    // The old file could not be read, so the object is rebuilt from the groups held in the list.
    nlohmann::json stored = nlohmann::json::object();
    it->adjustments.to_json(stored, it->adjustments.m_modified_groups);
    object = {{"adjustments", stored}};
  }
  object["name"] = new_name;
  const std::string failed = "Cannot rename preset: " + old_name + " to " + new_name;
  if (corvane::Result<corvane::Empty> written = write_file_atomically(new_file, preset_text(object)); !written)
    return file_system_error(failed, written.error().system_error);
  // A shared file must stay, since it was just written. If remove finds nothing and reports no
  // error, the old file was already gone and the rename counts as done.
  if (!same_file && !std::filesystem::remove(old_file, ec) && ec) {
    // Two files would hold the preset: take the new one back.
    std::error_code ignored;
    // Uses its own error code so that `ec` still tells why the old file could not be removed.
    std::filesystem::remove(new_file, ignored);
    return file_system_error(failed, ec);
  }

  it->name = new_name;
  it->file = new_file;
  // The file name is the sort key and has changed; after sorting, `it` may point at another
  // preset.
  std::sort(presets.begin(), presets.end(), file_name_less);
  return {};
}

corvane::Result<void> Presets::delete_preset(const std::string &name) {
  const auto it = std::find_if(presets.begin(), presets.end(), [&](const Preset &p) { return p.name == name; });
  if (it == presets.end()) return error(NOT_FOUND, "Preset not found: " + name);
  // The entry stays in the list in this case.
  if (!entry_exists(it->file)) return error(FILE_MISSING, "Preset file not found: " + it->file.string());
  std::error_code ec;
  const bool removed = std::filesystem::remove(it->file, ec);
  if (ec) return file_system_error("Cannot delete preset: " + name, ec);
  // Reached when the file disappears between the check above and the removal.
  if (!removed) return error(REMOVE_NOTHING, "Unkown reason: filesystem claims file didn't exist.");
  presets.erase(it);
  return {};
}

}  // namespace pelmora::photo
