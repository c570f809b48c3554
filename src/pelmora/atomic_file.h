// Replacing a file's contents all at once: readers see the old file or the new, never a torn one.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace pelmora {

// Temporaries are shared by every target of a folder: a writer takes the first of these
// names that no live writer holds, so at most this many can ever lie in a folder.
inline constexpr unsigned k_atomic_temporary_slots = 16;

// The temporary of slot `slot` in `folder`: ".pelmora-write-NN.tmp", the same length
// whatever the target's name, so a target of any legal name can be written.
std::filesystem::path atomic_temporary_path(const std::filesystem::path &folder, unsigned slot);
// Whether a file name is one of those temporaries' names.
bool is_atomic_temporary_name(std::string_view file_name);

// Writes `text` to a temporary file beside `path`, flushes it to disk, renames it over
// `path` and flushes the folder. A replaced file keeps its mode. The temporary is locked
// while it is written; one whose lock can be taken was left by a writer that died, and is
// reused or removed, so killed writes do not pile up. On a failure before the rename
// `path` is untouched and the temporary file removed.
corvane::Result<corvane::Empty> write_file_atomically(const std::filesystem::path &path, std::string_view text);

}  // namespace pelmora
