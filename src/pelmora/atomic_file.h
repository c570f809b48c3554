// Replacing a file's contents all at once: readers see the old file or the new, never a torn one.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace pelmora {

// Writes `text` to a temporary file of a unique name beside `path`, flushes it to disk,
// renames it over `path` and flushes the folder. A replaced file keeps its mode. On a
// failure before the rename `path` is untouched and the temporary file removed.
corvane::Result<corvane::Empty> write_file_atomically(const std::filesystem::path &path, std::string_view text);

}  // namespace pelmora
