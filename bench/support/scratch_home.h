// pm_bench::ScratchHome: a benchmark's own home and working folder, with the build's resources, removed at the end.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace pm_bench {

// `name`_PID under the temporary folder: HOME is its "home" (XDG_DATA_HOME unset) and it is the
// working folder, with a link to the build's res/ as the program expects beside it. The previous
// working folder is put back and everything removed at the end. Needs PM_BINARY_DIR.
struct ScratchHome {
  std::filesystem::path root, previous;
  explicit ScratchHome(const std::string &name) {
    root = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "home");
    setenv("HOME", (root / "home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    std::filesystem::create_directory_symlink(std::filesystem::path(PM_BINARY_DIR) / "res", root / "res");
    previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
  }
  ~ScratchHome() {
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
    std::filesystem::remove_all(root, ec);
  }
  ScratchHome(const ScratchHome &) = delete;
  ScratchHome &operator=(const ScratchHome &) = delete;
};

}  // namespace pm_bench
