// Showing a photo file in the system's file manager: its folder opened by "xdg-open", through a seam tests record.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pelmora::ui::workspaces {

// Starts a program from an argument vector, never through a shell. True when it started.
using ProgramLauncher = std::function<bool(const std::vector<std::string> &argv)>;
// posix_spawnp by default; tests put a recorder here.
ProgramLauncher &program_launcher();

// Opens the folder of an existing file. A missing file prints `Path does not exist: "<path>"`
// to standard output and starts nothing; false then, and when the launch failed.
bool reveal_in_file_manager(const std::filesystem::path &file);

}  // namespace pelmora::ui::workspaces
