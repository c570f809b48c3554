// What the file-reading fuzz targets share: a scratch folder of their own and silent loggers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace pm_fuzz {

// Every named logger of the program, and the default one, write to no sink at trace level:
// each line is still formatted (its escaping included), none reaches the terminal.
void log_to_nowhere();

// A fresh folder under $TMPDIR (else /tmp), removed with everything in it when the process
// exits normally; a crash leaves it, with the input that caused it, for a look.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string &name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;

  const std::filesystem::path &path() const { return m_path; }
  // Removes everything inside, so that no input sees what the one before left.
  void clear() const;
  // Writes `size` bytes as the file `name` inside, making its parent folders; aborts when it cannot.
  std::filesystem::path write(const std::filesystem::path &name, const uint8_t *data, size_t size) const;

 private:
  std::filesystem::path m_path;
};

}  // namespace pm_fuzz
