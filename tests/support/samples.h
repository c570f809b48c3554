// Where the tests find the real sample files: $PM_SAMPLES_DIR, else the folder the build was configured with.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace pm_test {

inline std::filesystem::path samples_dir() {
  const char *dir = std::getenv("PM_SAMPLES_DIR");
  return std::filesystem::path(dir != nullptr && *dir != '\0' ? dir : PM_DEFAULT_SAMPLES_DIR);
}

}  // namespace pm_test
