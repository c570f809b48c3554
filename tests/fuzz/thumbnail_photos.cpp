/*
 * Writes three files of pseudo-random bytes, all drawn from one generator with a fixed seed, and
 * stamps each with a fixed time. Bytes and times therefore repeat from run to run, and a failed
 * write or timestamp aborts the process.
 */
#include "thumbnail_photos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace pm_fuzz {

std::vector<std::filesystem::path> make_thumbnail_photos(const std::filesystem::path &folder) {
  struct Photo {
    const char *name;
    size_t size;  // one below 64 KiB, two above: the content check reads both ends
    time_t mtime;
  };
  static constexpr Photo k_photos[] = {
      {"DSC_0001.NEF", 4000, 1577836800}, {"IMG_0002.CR2", 150000, 1577836801}, {"Über.dng", 70000, 1577836802}};
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::vector<std::filesystem::path> paths;
  // The generator runs on from file to file, so a new size or order changes the bytes of the files
  // after it.
  std::mt19937 rng(7);
  for (const Photo &p : k_photos) {
    const std::filesystem::path file = folder / p.name;
    std::string bytes(p.size, '\0');
    for (char &c : bytes) c = char(rng());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // Stamped after the write, which would itself move the modification time.
    const timespec times[2] = {{p.mtime, 250000000}, {p.mtime, 250000000}};
    if (!written || ::futimens(fd, times) != 0) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      std::abort();
    }
    ::close(fd);
    paths.push_back(file);
  }
  return paths;
}

}  // namespace pm_fuzz
