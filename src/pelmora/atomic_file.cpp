#include "pelmora/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace pelmora {

namespace {
corvane::Error io_error(std::string what, const std::filesystem::path &path) {
  return corvane::Error("io", what + " " + path.string(), std::error_code(errno, std::system_category()));
}
}  // namespace

corvane::Result<corvane::Empty> write_file_atomically(const std::filesystem::path &path, std::string_view text) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return io_error("Cannot create", tmp);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      auto err = io_error("Cannot write", tmp);
      ::close(fd);
      ::unlink(tmp.c_str());
      return err;
    }
    done += size_t(n);
  }
  if (::fsync(fd) != 0) {
    auto err = io_error("Cannot flush", tmp);
    ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  }
  if (::close(fd) != 0) {
    auto err = io_error("Cannot close", tmp);
    ::unlink(tmp.c_str());
    return err;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    auto err = io_error("Cannot replace", path);
    ::unlink(tmp.c_str());
    return err;
  }
  return corvane::Empty{};
}

}  // namespace pelmora
