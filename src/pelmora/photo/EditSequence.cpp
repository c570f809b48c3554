#include "pelmora/photo/EditSequence.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <unordered_map>

#include "base/outside_text.h"
#include "pelmora/logging.h"
#include "pelmora/photo/DirectoryScan.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora::photo {
namespace {

// Files checked and photos built per task of the parallel loop.
constexpr int k_files_per_task = 32;

// Runs fn(0) .. fn(n - 1) on the job system's threads and this one; without one, here.
void parallel_for(corvane::jrs::JobSystem *job_system, int n, const std::function<void(int)> &fn) {
  if (job_system == nullptr || n <= 1) {
    for (int i = 0; i < n; ++i) fn(i);
    return;
  }
  const halide_task_t task = [](void *, int i, uint8_t *closure) {
    (*reinterpret_cast<const std::function<void(int)> *>(closure))(i);
    return 0;
  };
  job_system->do_par_for(nullptr, task, 0, n, reinterpret_cast<uint8_t *>(const_cast<std::function<void(int)> *>(&fn)));
}

// Sorts chunks on the job system's threads, then merges neighbours until one run is left.
template <typename Less>
void parallel_sort(corvane::jrs::JobSystem *job_system, std::vector<std::string> &v, Less less) {
  constexpr size_t k_min_chunk = 1024;
  size_t chunks = 1;
  if (job_system != nullptr)
    while (chunks < 16 && v.size() / (chunks * 2) >= k_min_chunk) chunks *= 2;
  const auto at = [&](size_t chunk) { return v.begin() + std::ptrdiff_t(v.size() * chunk / chunks); };
  parallel_for(job_system, int(chunks), [&](int c) { std::sort(at(size_t(c)), at(size_t(c) + 1), less); });
  for (size_t width = 1; width < chunks; width *= 2)
    parallel_for(job_system, int(chunks / (2 * width)), [&](int k) {
      const size_t first = 2 * width * size_t(k);
      std::inplace_merge(at(first), at(first + width), at(first + 2 * width), less);
    });
}

// The per-file work of a scan, shared by the tasks of one parallel loop. Files are in
// photo order, and so are the previous photos and the sidecars: look-ups are binary searches.
struct ScanWork {
  const FolderListing *listing = nullptr;
  const std::string *base = nullptr;
  bool nested = false;  // relative paths may hold separators
  std::vector<std::shared_ptr<Photo>> *previous = nullptr;
  std::vector<std::shared_ptr<Photo>> *built = nullptr;
  std::vector<uint8_t> *carried = nullptr;
  corvane::jrs::JobSystem *job_system = nullptr;
  std::atomic<bool> failed{false};
  std::string failure;  // written once, by the task that set `failed`

  bool less(std::string_view a, std::string_view b) const { return nested ? photo_path_less(a, b) : a < b; }

  bool has_sidecar(const std::string &relative) const {
    const std::string name = relative + ".pma";
    const auto &sidecars = listing->sidecars;
    const auto it = std::lower_bound(sidecars.begin(), sidecars.end(), name,
                                     [&](const std::string &a, const std::string &b) { return less(a, b); });
    return it != sidecars.end() && *it == name;
  }

  // The previous photo of that file; the list is only read while the tasks run.
  std::shared_ptr<Photo> carry_over(const std::string &full) const {
    const auto it = std::lower_bound(previous->begin(), previous->end(), full,
                                     [](const std::shared_ptr<Photo> &p, const std::string &key) {
                                       return photo_path_less(p->path.native(), key);
                                     });
    if (it == previous->end() || (*it)->path.native() != full) return nullptr;
    return *it;
  }

  void run_file(size_t i) {
    const std::string &relative = listing->photo_files[i];
    if (!listing->is_photo_sized(relative)) return;
    std::string full = child_path(*base, relative);
    if (!previous->empty()) {
      if (std::shared_ptr<Photo> kept = carry_over(full)) {
        (*built)[i] = std::move(kept);
        (*carried)[i] = 1;
        return;
      }
    }
    auto photo = std::make_shared<Photo>(std::move(full));
    if (has_sidecar(relative))
      Photo::load_sidecar(photo, job_system);
    else
      photo->edits.push_back(std::make_shared<Edit>(photo));
    (*built)[i] = std::move(photo);
  }

  void run_task(int task) {
    const size_t begin = size_t(task) * k_files_per_task;
    const size_t end = std::min(begin + k_files_per_task, listing->photo_files.size());
    try {
      for (size_t i = begin; i < end; ++i) run_file(i);
    } catch (const std::exception &e) {
      bool expected = false;
      if (failed.compare_exchange_strong(expected, true)) failure = e.what();
    }
  }
};

}  // namespace

EditSequence::EditSequence(std::filesystem::path folder_, bool recursive_, bool include_jpeg_,
                           thumbnail_provider_provider_t thumbnail_provider_provider_)
    : folder(std::move(folder_)),
      recursive(recursive_),
      include_jpeg(include_jpeg_),
      thumbnail_provider_provider(std::move(thumbnail_provider_provider_)) {}

EditSequence::~EditSequence() {
  filtered.clear();
  edits.clear();
  release_photos(photos);
}

void release_photos(const std::vector<std::shared_ptr<Photo>> &photos) {
  for (const std::shared_ptr<Photo> &photo : photos)
    if (photo) photo->edits.clear();
}

std::shared_ptr<Photo> EditSequence::find_photo(const std::filesystem::path &path) const {
  const std::string wanted = path.lexically_normal().native();
  const auto it = std::lower_bound(photos.begin(), photos.end(), wanted,
                                   [](const std::shared_ptr<Photo> &p, const std::string &key) {
                                     return photo_path_less(p->path.native(), key);
                                   });
  if (it == photos.end() || (*it)->path.native() != wanted) return nullptr;
  return *it;
}

int EditSequence::index_of(const std::shared_ptr<Edit> &edit) const {
  if (!edit) return -1;
  const auto it = std::find(filtered.begin(), filtered.end(), edit);
  return it == filtered.end() ? -1 : int(it - filtered.begin());
}

bool EditSequence::passes_filter(const Edit &edit) const {
  const uint8_t state_bit = edit.rejected ? 1 : 2;
  const int rating = std::max<int>(edit.rating, 0);
  return (filter_flags & state_bit) != 0 && rating < 32 && (filter_rating_mask >> rating & 1u) != 0;
}

void EditSequence::update_filtered(std::span<int> tracked) {
  // Where each tracked edit stands in the sequence order.
  std::vector<int> position(tracked.size(), -1);
  if (!tracked.empty()) {
    std::unordered_map<const Edit *, int> index;
    index.reserve(edits.size());
    for (size_t i = 0; i < edits.size(); ++i) index.emplace(edits[i].get(), int(i));
    for (size_t t = 0; t < tracked.size(); ++t) {
      if (tracked[t] < 0) continue;
      if (size_t(tracked[t]) < filtered.size())
        if (const auto it = index.find(filtered[size_t(tracked[t])].get()); it != index.end()) position[t] = it->second;
    }
  }

  filtered.clear();
  // For every position of the sequence, the new index of the first edit at or after it that passes.
  std::vector<int> next_passing(edits.size() + 1, -1);
  std::vector<int> index_if_passing(edits.size(), -1);
  for (size_t i = 0; i < edits.size(); ++i)
    if (edits[i] && passes_filter(*edits[i])) {
      index_if_passing[i] = int(filtered.size());
      filtered.push_back(edits[i]);
    }
  for (size_t i = edits.size(); i-- > 0;) next_passing[i] = index_if_passing[i] >= 0 ? index_if_passing[i] : next_passing[i + 1];

  const int last = int(filtered.size()) - 1;
  for (size_t t = 0; t < tracked.size(); ++t) {
    if (tracked[t] < 0) continue;
    const int found = position[t] >= 0 ? next_passing[size_t(position[t])] : -1;
    tracked[t] = found >= 0 ? found : last;
  }
}

corvane::Result<std::vector<std::shared_ptr<Photo>>> EditSequence::rescan_directory(
    corvane::jrs::JobSystem *job_system) {
  corvane::Result<FolderListing> listed = list_folder(folder, recursive, include_jpeg);
  if (!listed) return std::move(listed).error();
  FolderListing &listing = listed.value();
  for (const std::string &skipped : listing.unreadable)
    log::pm().warn("Cannot read folder {}: its photos are left out.",
                   corvane::outside_text(child_path(folder_text(folder), skipped)));

  // Names in one folder hold no separator: their order is the bytes' order, which memcmp gives.
  const bool nested = recursive;
  const auto order = [nested](const std::string &a, const std::string &b) {
    return nested ? photo_path_less(a, b) : a < b;
  };
  parallel_sort(job_system, listing.photo_files, order);
  parallel_sort(job_system, listing.sidecars, order);
  const std::string base = folder_text(folder);

  std::vector<std::shared_ptr<Photo>> previous = std::move(photos);
  photos.clear();
  const size_t count = listing.photo_files.size();
  std::vector<std::shared_ptr<Photo>> built(count);
  std::vector<uint8_t> carried(count, 0);
  ScanWork work;
  work.listing = &listing;
  work.base = &base;
  work.nested = nested;
  work.previous = &previous;
  work.built = &built;
  work.carried = &carried;
  work.job_system = job_system;
  const int tasks = int((count + k_files_per_task - 1) / k_files_per_task);
  parallel_for(job_system, tasks, [&work](int t) { work.run_task(t); });
  if (work.failed.load()) {
    // Nothing changes: the previous photos stay, new ones are let go.
    for (size_t i = 0; i < count; ++i)
      if (built[i] && !carried[i]) built[i]->edits.clear();
    photos = std::move(previous);
    return corvane::Error("filesystem", "cannot scan " + base, 0, work.failure);
  }

  // The list given back holds the photos that went; the carried-over ones, in the same order
  // in both lists, become empty entries.
  for (size_t i = 0, j = 0; i < count; ++i) {
    if (!carried[i]) continue;
    while (previous[j] != built[i]) ++j;
    previous[j++].reset();
  }

  size_t matches = 0;
  photos.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (!built[i]) continue;
    matches += carried[i];
    photos.push_back(std::move(built[i]));
  }
  log::pm().info("Reloaded directory: number of matches with original photos: {}", matches);

  if (thumbnail_provider_provider) {
    // One provider per folder, made for the number of photos in it.
    std::map<std::filesystem::path, int32_t> counts;
    for (const std::shared_ptr<Photo> &p : photos) ++counts[p->path.parent_path()];
    std::map<std::filesystem::path, std::shared_ptr<ThumbnailProvider>> providers;
    for (const std::shared_ptr<Photo> &p : photos) {
      if (p->thumbnail_provider) continue;
      const std::filesystem::path parent = p->path.parent_path();
      auto it = providers.find(parent);
      if (it == providers.end()) it = providers.emplace(parent, thumbnail_provider_provider(parent, counts[parent])).first;
      p->thumbnail_provider = it->second;
    }
  }

  // Every photo's edits, filled in place by the threads: touching 10,000 edits is what costs.
  std::vector<size_t> first_edit(photos.size() + 1, 0);
  for (size_t i = 0; i < photos.size(); ++i) first_edit[i + 1] = first_edit[i] + photos[i]->edits.size();
  edits.assign(first_edit.back(), nullptr);
  parallel_for(job_system, tasks, [&](int t) {
    const size_t end = std::min(size_t(t + 1) * k_files_per_task, photos.size());
    for (size_t i = size_t(t) * k_files_per_task; i < end; ++i)
      std::copy(photos[i]->edits.begin(), photos[i]->edits.end(), edits.begin() + std::ptrdiff_t(first_edit[i]));
  });
  update_filtered();
  return previous;
}

}  // namespace pelmora::photo
