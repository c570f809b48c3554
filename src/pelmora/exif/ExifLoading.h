// Reading a photo's EXIF record from its file: the EXIF library first, LibRaw for what it does not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"
#include "pelmora/exif/ExifData.h"

namespace pelmora {

// The record of the whole file image with the EXIF library; its error as the
// library gives it.
taglore::ParseResult load_exif_data(const void *data, size_t size);

// What LibRaw's identification finds: makers and model, ISO, exposure time,
// f-number, focal length, capture time, artist, lens and orientation (as
// rationals and texts of the record). What the file leaves unrecorded (zeros, and
// the 1 s at f/1.0 that LibRaw makes of zero APEX values) is absent. An error
// (category "libraw") when LibRaw does not know the file.
corvane::Result<ExifData> load_exif_data__libraw(const void *data, size_t size);

// The photo's record: the EXIF library, else LibRaw, else, for a file that can
// be read but holds nothing either understands, an empty record (so that the
// photo still renders) with the reasons in `warnings`. Fails only when the file
// cannot be mapped (category "taglore", code 0).
corvane::Result<ExifData> read_exif_file(const std::filesystem::path &path, std::vector<std::string> *warnings = nullptr);

}  // namespace pelmora
