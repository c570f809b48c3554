// pelmora::photo::EditSequence: the photos of one folder with all their edits and the filtered list the grid shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/result.h"
#include "corvane/jrs/JRS.h"

namespace pelmora {
class ThumbnailProvider;
}

namespace pelmora::photo {

class Edit;
class Photo;

class EditSequence {
 public:
  // The folder's thumbnail provider, from the folder and the number of its photos (the size a
  // new database is made for). Called from worker threads; may be empty (no providers).
  using thumbnail_provider_provider_t =
      std::function<std::shared_ptr<ThumbnailProvider>(const std::filesystem::path &folder, int32_t photo_count)>;

  static constexpr uint8_t k_default_filter_flags = 3;
  static constexpr uint32_t k_default_rating_mask = 63;

  // Nothing is scanned yet: rescan_directory fills the lists.
  EditSequence(std::filesystem::path folder, bool recursive, bool include_jpeg,
               thumbnail_provider_provider_t thumbnail_provider_provider);
  // Empties every photo's edits, so that no Photo-Edit cycle outlives the sequence.
  ~EditSequence();
  EditSequence(const EditSequence &) = delete;
  EditSequence &operator=(const EditSequence &) = delete;

  std::filesystem::path folder;  // absolute
  bool recursive = false;
  bool include_jpeg = false;
  thumbnail_provider_provider_t thumbnail_provider_provider;
  // Bit 0 admits rejected edits, bit 1 the others.
  uint8_t filter_flags = k_default_filter_flags;
  // Bit r admits rating r (0 to 5); a negative rating counts as 0.
  uint32_t filter_rating_mask = k_default_rating_mask;

  std::vector<std::shared_ptr<Photo>> photos;  // in photo_path_less order
  std::vector<std::shared_ptr<Edit>> edits;    // every edit, photo by photo, each photo's in order
  std::vector<std::shared_ptr<Edit>> filtered;  // the edits that pass the filter, same order

  // The photo of that file, or null.
  std::shared_ptr<Photo> find_photo(const std::filesystem::path &path) const;
  // The edit's index in `filtered`, -1 when absent.
  int index_of(const std::shared_ptr<Edit> &edit) const;
  bool passes_filter(const Edit &edit) const;
  // Rebuilds `filtered`. Each tracked index of the old filtered list (negative ones stay)
  // becomes its edit's new index when it still passes, else that of the next edit in
  // sequence order that passes, else the new list's last index (-1 when it is empty).
  void update_filtered(std::span<int> tracked = {});

  // Scans the folder again and rebuilds the lists. Photos whose file is still there are
  // carried over as they are (their edits in memory are newer than their sidecars); new ones
  // read their sidecars. Returns the previous photo list in which carried-over photos are
  // empty entries; the caller announces the others and then empties their edits
  // (release_photos). An Error when the folder cannot be walked.
  corvane::Result<std::vector<std::shared_ptr<Photo>>> rescan_directory(corvane::jrs::JobSystem *job_system);
};

// Empties the edits of every photo in the list: the photos and edits go once nothing else holds them.
void release_photos(const std::vector<std::shared_ptr<Photo>> &photos);

}  // namespace pelmora::photo
