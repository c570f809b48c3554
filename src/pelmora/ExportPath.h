// Where exports are written: numbered names from the settings, and the default "export" folder beside the photo.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/result.h"
#include "pelmora/ExportSettings.h"

namespace pelmora {

namespace photo {
class Edit;
}

// The directory, then the photo file's stem (use original name) or prefix, the counter
// start + n * step zero-padded to `digits`, and suffix, then the format's extension.
// An empty directory gives a name relative to the working folder. Touches no file.
std::string build_export_path(const std::shared_ptr<photo::Edit> &edit, int n, const ExportSettings &settings);

// The photo's folder / "export" / the photo's stem with ".jpg"; creates "export" when it
// is missing. An error (category "export") when it cannot be created, so no exception
// leaves a job that asks for it.
corvane::Result<std::filesystem::path> default_export_path(const std::shared_ptr<photo::Edit> &edit);

}  // namespace pelmora
