/*
 * Walks a folder through one open descriptor and sorts its entries by name into photo files and
 * sidecars, as paths relative to that folder. list_folder keeps a stack of folders to visit and
 * list_one reads one of them, pushing the subfolders it meets. The listing owns the descriptor,
 * which is_photo_sized uses later to look at single files. The listing comes in directory order;
 * photo_path_less gives the order for sorting, and folder_text with child_path turn relative names
 * into full paths.
 */
#include "pelmora/photo/DirectoryScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace pelmora::photo {
namespace {

// Entries must be lower-case and without the dot, because equals_lower folds only the file's side.
constexpr std::array<std::string_view, 25> k_raw_extensions = {
    "nef", "arw", "cr2", "cr3", "dng", "3fr", "crw", "dcr", "erf", "kdc", "mdc", "mef", "mos",
    "mrw", "nrw", "orf", "pef", "raf", "rw2", "sr2", "srf", "srw", "x3f", "gpr", "tiff"};

// Folds ASCII letters only, so the result does not depend on the locale.
bool equals_lower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// Case counts here: "x.pma" is a sidecar, "x.PMA" is not. The size test keeps the subtraction from
// wrapping.
bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Adds one folder's entries; `prefix` is the folder relative to the top one ("" or "a/b/").
// False with errno when the folder cannot be read.
bool list_one(int top_fd, const std::string &prefix, bool recursive, bool include_jpeg, FolderListing &out,
              std::vector<std::string> &subfolders) {
  // closedir also closes the descriptor under it, so the top folder is read through a duplicate
  // and its own descriptor stays open for the listing.
  const int fd = prefix.empty() ? ::dup(top_fd)
                                : ::openat(top_fd, prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR *dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // close may change errno, which the caller reports.
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  ::rewinddir(dir);  // a dup'ed descriptor shares its position with the top one
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared every round because the fstatat below may have set it.
    errno = 0;
    const dirent *entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    // Some file systems report no type. Links are not followed, so a linked folder is never
    // walked. Without recursion the question is skipped: a folder named like a photo may then be
    // listed, but is_photo_sized refuses it.
    if (type == DT_UNKNOWN && recursive) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) type = DT_DIR;
    }
    if (type == DT_DIR) {
      // The trailing slash lets names be appended directly: "a/" and "b" give "a/b/".
      if (recursive) subfolders.push_back(prefix + std::string(name) + "/");
      continue;
    }
    const bool sidecar = ends_with(name, ".pma");
    if (!sidecar && !has_photo_extension(name, include_jpeg)) continue;
    std::string relative;
    relative.reserve(prefix.size() + name.size());
    relative.append(prefix).append(name);
    (sidecar ? out.sidecars : out.photo_files).push_back(std::move(relative));
  }
  // Zero after a complete read. When reading breaks off, the entries found so far stay in `out`.
  const int error = errno;
  ::closedir(dir);
  errno = error;
  return error == 0;
}

}  // namespace

// The last dot decides: "a.b.NEF" is a photo, while ".nef", a hidden file without an extension, is
// not.
bool has_photo_extension(std::string_view name, bool include_jpeg) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  for (std::string_view raw : k_raw_extensions)
    if (equals_lower(ext, raw)) return true;
  return include_jpeg && (equals_lower(ext, "jpg") || equals_lower(ext, "jpeg"));
}

bool photo_path_less(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  // Paths of one folder share a long beginning: skip it eight bytes at a time.
  size_t i = 0;
  // memcpy because the text need not be aligned. A differing word stops the loop without advancing
  // `i`, and the byte loop finds the exact place.
  for (uint64_t x, y; i + 8 <= n; i += 8) {
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    if (a[i] == b[i]) continue;
    // At the first difference a separator ends the component on its side: the shorter
    // component sorts first, as the component-wise comparison of paths has it.
    if (a[i] == '/') return true;
    // Thus "a/z" sorts before "a-b", although '-' is the smaller byte.
    if (b[i] == '/') return false;
    // Unsigned, so that UTF-8 bytes from 0x80 up sort after ASCII.
    return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

// The source is left with -1, so its destructor does not close the descriptor that has moved here.
FolderListing::FolderListing(FolderListing &&other) noexcept
    : photo_files(std::move(other.photo_files)),
      sidecars(std::move(other.sidecars)),
      unreadable(std::move(other.unreadable)),
      folder_fd(std::exchange(other.folder_fd, -1)) {}

FolderListing::~FolderListing() {
  if (folder_fd >= 0) ::close(folder_fd);
}

// A file of exactly 16384 bytes passes; one that has vanished since the listing gives false.
bool FolderListing::is_photo_sized(const std::string &relative) const {
  struct stat st {};
  return ::fstatat(folder_fd, relative.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode) &&
         uint64_t(st.st_size) >= k_min_photo_file_size;
}

corvane::Result<FolderListing> list_folder(const std::filesystem::path &folder, bool recursive, bool include_jpeg) {
  const char *message = recursive ? "cannot create recurisve iterator" : "cannot create iterator";
  const int top = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return corvane::Error("directory_scan", message, std::error_code(errno, std::system_category()));

  FolderListing out;
  // From here the listing owns the descriptor, so each return below closes it or hands it on.
  out.folder_fd = top;
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    // Moved out before the pop, since list_one pushes to this same vector.
    const std::string prefix = std::move(pending.back());
    pending.pop_back();
    if (!list_one(top, prefix, recursive, include_jpeg, out, pending)) {
      // Only a failure of the top folder, whose prefix is empty, fails the whole listing; a
      // subfolder is noted and the walk goes on.
      if (prefix.empty()) return corvane::Error("directory_scan", message, std::error_code(errno, std::system_category()));
      out.unreadable.push_back(prefix);
    }
  }
  return out;
}

// "/a/./b/" becomes "/a/b"; the root stays "/".
std::string folder_text(const std::filesystem::path &folder) {
  std::string text = folder.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// "/p" and "x.nef" give "/p/x.nef"; "/" gives "/x.nef", without a doubled slash.
std::string child_path(const std::string &folder_text, const std::string &relative) {
  if (folder_text.empty()) return relative;
  if (folder_text.back() == '/') return folder_text + relative;  // the root folder
  return folder_text + "/" + relative;
}

}  // namespace pelmora::photo
