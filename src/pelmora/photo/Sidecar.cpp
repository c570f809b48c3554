#include "pelmora/photo/Sidecar.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/outside_text.h"
#include "pelmora/atomic_file.h"
#include "pelmora/logging.h"
#include "pelmora/murmur_hash.h"
#include "pelmora/photo/Photo.h"

namespace pelmora::photo {
namespace {

constexpr size_t k_longest_file_name = 255;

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
  if (p.filename().string().size() <= k_longest_file_name) return p;
  // Too long for a file name, and then no save could ever follow: the photo's name is cut,
  // and a hash of the whole keeps it apart from neighbours that begin alike.
  const std::string name = photo_path.filename().string();
  const std::string tail = fmt::format("~{:08x}.pma.bad", murmur_hash3_x86_32(name));
  size_t keep = k_longest_file_name - tail.size();
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;  // not within a character
  return photo_path.parent_path() / (name.substr(0, keep) + tail);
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
