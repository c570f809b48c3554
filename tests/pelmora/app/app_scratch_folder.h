// pelmora::AppScratchFolder: a home and working folder of one test's own for a real Application.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace pelmora {

// A folder of the test's own under the scratch folder: the home (so the preferences folder
// is new) and the working folder, where the Application writes as in its own (the settings
// help file), with the build's resources beside it. Left and removed on destruction.
class AppScratchFolder {
 public:
  explicit AppScratchFolder(const std::string &name)
      : root(std::filesystem::temp_directory_path() / ("pelmora-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "home");
    setenv("HOME", (root / "home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    std::filesystem::create_directory_symlink(std::filesystem::path(PM_BINARY_DIR) / "res", root / "res");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root);
  }
  ~AppScratchFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(root, ignored);
  }
  AppScratchFolder(const AppScratchFolder &) = delete;
  AppScratchFolder &operator=(const AppScratchFolder &) = delete;

  const std::filesystem::path root;

 private:
  std::filesystem::path previous_;
};

}  // namespace pelmora
