// The ".pma" sidecar beside a photo: its text form and the safe write that replaces it whole.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"

namespace pelmora::photo {

class Photo;

// The photo's full path with ".pma" appended.
std::filesystem::path sidecar_path_of(const std::filesystem::path &photo_path);
// Where a damaged sidecar is kept: the sidecar's path with ".bad" appended. A name that would
// grow too long for a file name is cut, with a hash of the photo's name before ".pma.bad".
std::filesystem::path damaged_sidecar_path_of(const std::filesystem::path &photo_path);

// Indent of 2 blanks, non-ASCII written as UTF-8, keys sorted, no trailing newline. Bytes
// that are not UTF-8 become U+FFFD instead of stopping the write.
std::string sidecar_text(const nlohmann::json &object);

// Writes the photo's sidecar: its text goes to a temporary file in the same folder, is
// flushed and renamed over the sidecar, so a crash or a full disk leaves the old or the new
// sidecar whole. Refuses to write while a damaged sidecar has not been kept, and for a
// photo without edits (one its sequence has released). Errors: category "photo", message
// "Cannot write " and the sidecar path with '/' separators, code errno, reason its text.
corvane::Result<void> save_sidecar(Photo &photo);

}  // namespace pelmora::photo
