// Scratch folders of photo files and sidecars for the photo library's tests.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "pelmora/photo/DirectoryScan.h"

namespace pm_test {

// A folder unique to the test process and the fixture, removed with it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string &name) {
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("pelmora-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;

  // A file of `size` bytes: the scan looks only at names and sizes.
  std::filesystem::path file(const std::string &relative,
                             size_t size = pelmora::photo::k_min_photo_file_size) const {
    const std::filesystem::path p = path / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(size, '\0');
    return p;
  }
  std::filesystem::path text(const std::string &relative, const std::string &content) const {
    const std::filesystem::path p = path / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

  std::filesystem::path path;
};

inline void write_file_text(const std::filesystem::path &p, const std::string &content) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

inline std::string read_file(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace pm_test
