// pelmora::ui::workspaces::FileBrowserState: the file browser's focussed path and expanded folders, kept in "fb.json".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pelmora::ui::workspaces {

struct FileBrowserState {
  std::filesystem::path focussed;
  std::vector<std::filesystem::path> expanded;  // in the order they were expanded

  // True when the path was added (it was not listed).
  bool expand(const std::filesystem::path &path);
  // True when the first equal path was removed.
  bool collapse(const std::filesystem::path &path);
};

// Lives as long as the program.
FileBrowserState &file_browser_state();

// One line: {"expanded":[...] or null,"focussed":"..."}, paths with '/' separators.
std::string file_browser_state_text(const FileBrowserState &state);
// Writes the text; a file that cannot be opened is skipped silently (the next change tries again).
void save_file_browser_state(const FileBrowserState &state, const std::filesystem::path &file);
// False, when the file is missing or malformed; fields read before the fault stay assigned.
bool load_file_browser_state(FileBrowserState &state, const std::filesystem::path &file);

}  // namespace pelmora::ui::workspaces
