#include "pelmora/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fmt/format.h>

namespace pelmora {

namespace {

constexpr std::string_view k_prefix = ".pelmora-write-";
constexpr std::string_view k_suffix = ".tmp";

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

// Errors that every name in the folder meets alike: trying the other names is no use.
bool folder_wide(int error) {
  return error == ENOENT || error == ENOTDIR || error == EROFS || error == ENOSPC || error == EDQUOT ||
         error == ENAMETOOLONG || error == EMFILE || error == ENFILE || error == ENOMEM;
}

enum class Claim { TAKEN, BUSY, ABSENT, UNUSABLE };

struct Claimed {
  Claim claim;
  int fd = -1;
  int error = 0;
};

// Opens the temporary `name` and takes its lock: a file made now, or one whose writer died
// (nobody holds its lock). Anything but a regular file of ours with one link is left alone.
// `create` false opens only to read: enough to lock a stale file and remove it.
Claimed claim(const char *name, bool create, bool wait) {
  const int flags = (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  for (int attempt = 0; attempt < 64; ++attempt) {
    const int fd = ::open(name, flags, 0600);
    if (fd < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      return {!create && error == ENOENT ? Claim::ABSENT : Claim::UNUSABLE, -1, error};
    }
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      const int error = errno;
      ::close(fd);
      return {error == EWOULDBLOCK ? Claim::BUSY : Claim::UNUSABLE, -1, error};
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) {
      ::close(fd);
      return {Claim::UNUSABLE, -1, EEXIST};
    }
    if (::lstat(name, &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      if (held.st_nlink == 1) return {Claim::TAKEN, fd, 0};
      ::close(fd);  // a hard link: emptying it would empty another file
      return {Claim::UNUSABLE, -1, EMLINK};
    }
    // Its holder renamed or removed it between our open and our lock: look at the name again.
    ::close(fd);
  }
  return {Claim::UNUSABLE, -1, EAGAIN};
}

// The first temporary of the folder that no live writer holds; when all are held, waits for one.
Claimed claim_free_temporary(const std::filesystem::path &folder, unsigned &slot) {
  unsigned busy = k_atomic_temporary_slots;
  int first_error = 0;
  for (slot = 0; slot < k_atomic_temporary_slots; ++slot) {
    Claimed got = claim(atomic_temporary_path(folder, slot).c_str(), true, false);
    if (got.claim == Claim::TAKEN) return got;
    if (got.claim == Claim::BUSY) {
      if (busy == k_atomic_temporary_slots) busy = slot;
      continue;
    }
    if (first_error == 0) first_error = got.error;
    if (folder_wide(got.error)) return {Claim::UNUSABLE, -1, got.error};
  }
  if (busy == k_atomic_temporary_slots) return {Claim::UNUSABLE, -1, first_error};
  slot = busy;
  return claim(atomic_temporary_path(folder, slot).c_str(), true, true);
}

// Temporaries left by writers that died; those held by live writers stay.
void remove_stale_temporaries(const std::filesystem::path &folder, unsigned own_slot) {
  for (unsigned slot = 0; slot < k_atomic_temporary_slots; ++slot) {
    if (slot == own_slot) continue;
    const std::filesystem::path name = atomic_temporary_path(folder, slot);
    const Claimed stale = claim(name.c_str(), false, false);
    if (stale.claim != Claim::TAKEN) continue;
    ::unlink(name.c_str());  // under the lock, so no writer has taken it in between
    ::close(stale.fd);
  }
}

}  // namespace

std::filesystem::path atomic_temporary_path(const std::filesystem::path &folder, unsigned slot) {
  return folder / fmt::format("{}{:02x}{}", k_prefix, slot, k_suffix);
}

bool is_atomic_temporary_name(std::string_view name) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  return name.size() == k_prefix.size() + 2 + k_suffix.size() && name.starts_with(k_prefix) &&
         name.ends_with(k_suffix) && hex(name[k_prefix.size()]) && hex(name[k_prefix.size() + 1]);
}

corvane::Result<corvane::Empty> write_file_atomically(const std::filesystem::path &path, std::string_view text) {
  // Written through itself, such a file would be emptied in place first.
  if (is_atomic_temporary_name(path.filename().string())) return io_error("Cannot replace", path, EINVAL);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  unsigned slot = 0;
  const Claimed got = claim_free_temporary(folder, slot);
  if (got.claim != Claim::TAKEN) return io_error("Cannot create a temporary file in", folder, got.error);
  const int fd = got.fd;
  const std::filesystem::path tmp_path = atomic_temporary_path(folder, slot);
  auto fail = [&](const char *what, const std::filesystem::path &subject) {
    const int error = errno;
    ::unlink(tmp_path.c_str());  // still locked: nobody else can have taken it
    ::close(fd);
    return io_error(what, subject, error);
  };

  // A reused temporary still holds what its writer left.
  if (::ftruncate(fd, 0) != 0) return fail("Cannot empty", tmp_path);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("Cannot write", tmp_path);
    done += size_t(n);
  }
  // The temporary is private while written; the file keeps the mode it had, or gets the usual one.
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : new_file_mode();
  if (::fchmod(fd, mode) != 0) return fail("Cannot set the mode of", tmp_path);
  if (::fsync(fd) != 0) return fail("Cannot flush", tmp_path);
  if (std::rename(tmp_path.c_str(), path.c_str()) != 0) return fail("Cannot replace", path);
  // The lock goes only after the rename: until then the temporary must not look stale. The
  // flush above has reported what closing could.
  ::close(fd);
  remove_stale_temporaries(folder, slot);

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
