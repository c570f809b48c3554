#include "pelmora/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace pelmora {

namespace {

corvane::Error io_error(std::string what, const std::filesystem::path &path, int error) {
  return corvane::Error("io", what + " " + path.string(), std::error_code(error, std::system_category()));
}

// The mode a new file gets from open(..., 0666): the process umask read without changing it.
mode_t new_file_mode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return mode_t(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
  return 0644;
}

}  // namespace

corvane::Result<corvane::Empty> write_file_atomically(const std::filesystem::path &path, std::string_view text) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // A name of its own for every writer, so two saves of one file never share a temporary file.
  std::string name = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  std::vector<char> tmp(name.begin(), name.end());
  tmp.push_back('\0');
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return io_error("Cannot create a temporary file in", folder, errno);
  const std::filesystem::path tmp_path(tmp.data());
  auto fail = [&](const char *what, const std::filesystem::path &subject) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.data());
    return io_error(what, subject, error);
  };

  // mkstemp makes the file private; the file keeps the mode it had, or gets the usual one.
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : new_file_mode();
  if (::fchmod(fd, mode) != 0) return fail("Cannot set the mode of", tmp_path);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("Cannot write", tmp_path);
    done += size_t(n);
  }
  if (::fsync(fd) != 0) return fail("Cannot flush", tmp_path);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(tmp.data());
    return io_error("Cannot close", tmp_path, error);
  }
  if (std::rename(tmp.data(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(tmp.data());
    return io_error("Cannot replace", path, error);
  }
  // The rename lives in the folder: flush it too, or a crash may bring the old file back.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return io_error("Cannot open the folder of", path, errno);
  const bool flushed = ::fsync(dir) == 0 || errno == EINVAL;  // EINVAL: the file system has nothing to flush
  const int error = errno;
  ::close(dir);
  if (!flushed) return io_error("Cannot flush the folder of", path, error);
  return corvane::Empty{};
}

}  // namespace pelmora
