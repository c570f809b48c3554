#include "pelmora/photo/Sidecar.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/outside_text.h"
#include "pelmora/atomic_file.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Photo.h"

namespace pelmora::photo {
namespace {

std::string forward_slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

corvane::Error cannot_write(const std::filesystem::path &file, int32_t code, std::string reason,
                            std::source_location loc = std::source_location::current()) {
  return corvane::Error("photo", "Cannot write " + forward_slashes(file.string()), code, std::move(reason), loc);
}

}  // namespace

std::filesystem::path sidecar_path_of(const std::filesystem::path &photo_path) {
  std::filesystem::path p = photo_path;
  p += ".pma";
  return p;
}

std::filesystem::path damaged_sidecar_path_of(const std::filesystem::path &photo_path) {
  std::filesystem::path p = photo_path;
  p += ".pma.bad";
  return p;
}

std::string sidecar_text(const nlohmann::json &object) {
  return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

corvane::Result<void> save_sidecar(Photo &photo) {
  const std::filesystem::path file = photo.sidecar_path();
  if (!photo.keep_damaged_sidecar())
    return cannot_write(file, 0,
                        "the damaged sidecar could not be kept as " +
                            forward_slashes(damaged_sidecar_path_of(photo.path).string()) + " yet");
  // Every photo in a sequence has an edit; none left means the sequence let it go.
  if (photo.edits.empty()) return cannot_write(file, 0, "the photo has no edits");

  const corvane::Result<corvane::Empty> written = write_file_atomically(file, sidecar_text(photo.to_json()));
  if (!written) {
    const std::error_code &ec = written.error().system_error;
    return cannot_write(file, ec.value(), ec.message());
  }
  log::pm().debug("Wrote {}.", corvane::outside_text(file.string()));
  return {};
}

}  // namespace pelmora::photo
