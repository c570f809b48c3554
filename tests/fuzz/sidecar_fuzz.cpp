// libFuzzer target: arbitrary bytes as a photo's sidecar, read as the folder scan reads it.
// What was read is saved and must read back the same. Any crash, hang, leak or sanitizer
// report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/photo/Sidecar.h"

namespace {

using pelmora::photo::Photo;

// A photo as the scan makes it, its sidecar read; whoever drops it breaks the Photo-Edit cycle.
struct OpenedPhoto {
  explicit OpenedPhoto(const std::filesystem::path &path) : photo(std::make_shared<Photo>(path)) {
    state = Photo::load_sidecar(photo, nullptr);
  }
  ~OpenedPhoto() { photo->edits.clear(); }
  std::shared_ptr<Photo> photo;
  pelmora::photo::SidecarState state;
};

[[noreturn]] void finding(const char *what, const nlohmann::json &a, const nlohmann::json &b) {
  std::fprintf(stderr, "%s\nread:  %s\nagain: %s\n", what, a.dump().c_str(), b.dump().c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  pm_fuzz::log_to_nowhere();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const pm_fuzz::ScratchFolder folder("sidecar");
  folder.clear();
  const std::filesystem::path photo_path = folder.path() / "shot.nef";
  folder.write(pelmora::photo::sidecar_path_of(photo_path).filename(), data, size);

  OpenedPhoto first(photo_path);
  const nlohmann::json read = first.photo->to_json();
  // A damaged sidecar has been kept aside by now, so the save may replace it.
  if (const corvane::Result<void> saved = pelmora::photo::save_sidecar(*first.photo); !saved) {
    std::fprintf(stderr, "save failed: %s\n", saved.error().to_string().c_str());
    std::abort();
  }
  const OpenedPhoto second(photo_path);
  if (second.state != pelmora::photo::SidecarState::LOADED) finding("the saved sidecar is not loaded", read, {});
  const nlohmann::json again = second.photo->to_json();
  if (again != read) finding("the saved sidecar reads back otherwise", read, again);
  return 0;
}
