/*
 * Composes the target path of an export. Numbered names are built as UTF-8 text from the settings
 * and the file system is left alone; the default path is a real path and makes its folder on the
 * way, so only that one can fail.
 */
#include "pelmora/ExportPath.h"

#include <system_error>

#include <fmt/format.h>

#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora {

std::string build_export_path(const std::shared_ptr<photo::Edit> &edit, int n, const ExportSettings &settings) {
  std::string name;
  if (settings.use_original_name) {
    name = edit->photo->path.stem().string();
  } else {
    // 64 bits: start + n * step overflows 32 for large batches with large steps.
    const int64_t counter = int64_t(settings.start) + int64_t(n) * int64_t(settings.step);
    // The width is a minimum: prefix "a_", start 10, step 5, n 3 and 4 digits give "a_0025", while
    // a counter of 12345 keeps its five digits.
    name = fmt::format("{}{:0{}}{}", settings.prefix, counter, int(settings.digits), settings.suffix);
  }
  name += export_extension(settings.format);
  if (settings.directory.empty()) return name;  // never the root folder
  // Through char8_t the bytes are read as UTF-8 on each platform, not in the narrow encoding of
  // the system.
  std::filesystem::path path(std::u8string(settings.directory.begin(), settings.directory.end()));
  path /= std::filesystem::path(std::u8string(name.begin(), name.end()));
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

corvane::Result<std::filesystem::path> default_export_path(const std::shared_ptr<photo::Edit> &edit) {
  const std::filesystem::path &file = edit->photo->path;
  const std::filesystem::path folder = file.parent_path() / "export";
  std::error_code ec;
  // A folder that already exists gives false without an error, so ec is tested and not the return
  // value.
  std::filesystem::create_directories(folder, ec);
  if (ec) return corvane::Error("export", "Cannot create folder " + folder.string(), ec);
  std::filesystem::path target = folder / file.stem();
  // Appended as text, so "a.b.raw" becomes "a.b.jpg"; replace_extension would cut the ".b" too.
  target += ".jpg";
  return target;
}

}  // namespace pelmora
