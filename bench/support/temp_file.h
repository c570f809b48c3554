// A file a benchmark writes into the temporary folder: a name of the process's own, removed when the program ends.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace pm_bench {

struct TempFile {
  // <temporary folder>/<stem>_<pid><extension>
  TempFile(const std::string &stem, const std::string &extension)
      : path(std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + extension)) {}
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;

  std::filesystem::path path;
};

}  // namespace pm_bench
