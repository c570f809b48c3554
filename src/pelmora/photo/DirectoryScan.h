// Finding the photo files of a folder: the scan rules, the order of photo paths, and the listing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pelmora::photo {

// Photo files are at least this large: smaller files with a raw name are previews or stubs.
inline constexpr uint64_t k_min_photo_file_size = 16384;

// One of the 25 raw extensions (nef, arw, cr2, cr3, dng, 3fr, crw, dcr, erf, kdc, mdc, mef,
// mos, mrw, nrw, orf, pef, raf, rw2, sr2, srf, srw, x3f, gpr, tiff), or jpg/jpeg when
// `include_jpeg`; in any letter case. `name` is a file name.
bool has_photo_extension(std::string_view name, bool include_jpeg);

// The order of photo paths: that of std::filesystem::path for normalised paths (component
// by component), computed on the text with '/' below every other byte. The sort and the
// search of a sequence use it both.
bool photo_path_less(std::string_view a, std::string_view b);

// What a walk of a folder found. Paths are relative to the folder, '/'-separated.
struct FolderListing {
  std::vector<std::string> photo_files;      // with a photo extension, not yet checked for size
  std::vector<std::string> sidecars;         // every "*.pma" present
  std::vector<std::string> unreadable;       // subfolders that could not be opened (skipped)
  int folder_fd = -1;  // the folder, open while the listing lives: files are looked at relative to it

  FolderListing() = default;
  FolderListing(FolderListing &&other) noexcept;
  FolderListing &operator=(FolderListing &&other) = delete;
  FolderListing(const FolderListing &) = delete;
  ~FolderListing();

  // Size and type of a listed file (links followed): true for a photo-sized regular file.
  bool is_photo_sized(const std::string &relative) const;
};

// Lists `folder` (and its subfolders when `recursive`, not following links to folders).
// Errors: category "directory_scan", message "cannot create iterator" (or "cannot create
// recurisve iterator"), the system error of the failed call.
corvane::Result<FolderListing> list_folder(const std::filesystem::path &folder, bool recursive, bool include_jpeg);

// The folder's path as text without a trailing separator, and a child's full path made from it.
std::string folder_text(const std::filesystem::path &folder);
std::string child_path(const std::string &folder_text, const std::string &relative);

}  // namespace pelmora::photo
