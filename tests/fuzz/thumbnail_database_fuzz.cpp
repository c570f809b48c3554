// libFuzzer target: arbitrary bytes as a folder's thumbnail database, opened and read as the
// thumbnail provider does for the folder's photos, then a store: what a store reported
// written must load the same, also once the file is opened again. Any crash, hang, leak or
// sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "pelmora/ThumbnailProvider.h"
#include "pelmora/thumbnail_database.h"
#include "thumbnail_photos.h"

namespace {

using pelmora::StoredThumbnail;
using pelmora::ThumbnailDatabase;
using pelmora::ThumbnailKey;

[[noreturn]] void finding(const std::string &what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// The photos live in a static folder of their own, apart from the one emptied for each input, so
// the files behind the keys stay in place until the process exits.
std::vector<ThumbnailKey> photo_keys() {
  static const pm_fuzz::ScratchFolder photos("thumbdb_photos");
  std::vector<ThumbnailKey> keys;
  for (const std::filesystem::path &file : pm_fuzz::make_thumbnail_photos(photos.path())) {
    corvane::Result<ThumbnailKey> key = pelmora::thumbnail_key_of(file, pelmora::ThumbnailProvider::k_producer_version);
    if (!key) finding("no key for " + file.string() + ": " + key.error().to_string());
    keys.push_back(std::move(key).value());
  }
  return keys;
}

// The sizes agree with each other: 40 x 24 at scale 0.125 is 5 x 3, which with 3 samples per pixel
// makes 45 samples. The sample values wrap at 16 bits: index 15 gives 61485, index 16 gives 65584
// - 65536 = 48.
StoredThumbnail small_thumbnail() {
  StoredThumbnail t;
  t.width = 5;
  t.height = 3;
  t.scale = 0.125f;
  corvane::ds::ColorInfo info;
  info.width = 40;
  info.height = 24;
  t.color_info = pelmora::store_color_info(info);
  t.pixels.resize(size_t(t.width) * size_t(t.height) * 3);
  for (size_t i = 0; i < t.pixels.size(); ++i) t.pixels[i] = uint16_t(i * 4099);
  return t;
}

// The scale is compared by its bits, so a NaN equals its own copy and 0.0 differs from -0.0.
bool same(const StoredThumbnail &a, const StoredThumbnail &b) {
  return a.width == b.width && a.height == b.height && std::memcmp(&a.scale, &b.scale, sizeof a.scale) == 0 &&
         a.color_info == b.color_info && a.pixels == b.pixels;
}

// Arbitrary bytes may hold no record for a key or one that fails to load, and both are accepted.
// What does load must have a positive size and exactly width x height x 3 samples.
void load_every_photo(ThumbnailDatabase &db, const std::vector<ThumbnailKey> &keys) {
  for (const ThumbnailKey &key : keys) {
    if (!db.contains(key)) continue;
    const corvane::Result<StoredThumbnail> loaded = db.load(key);
    if (!loaded) continue;
    const StoredThumbnail &t = loaded.value();
    if (t.width < 1 || t.height < 1 || t.pixels.size() != size_t(t.width) * size_t(t.height) * 3)
      finding("a loaded thumbnail of " + std::to_string(t.width) + " x " + std::to_string(t.height) + " holds " +
              std::to_string(t.pixels.size()) + " samples");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  pm_fuzz::log_to_nowhere();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Keys and thumbnail are made at the first input and reused for all later ones. The store below
  // uses keys[0], so there must be at least one photo.
  static const std::vector<ThumbnailKey> keys = photo_keys();
  static const StoredThumbnail stored = small_thumbnail();
  static const pm_fuzz::ScratchFolder folder("thumbdb");
  folder.clear();
  const std::filesystem::path file = folder.write(pelmora::k_thumbnail_database_name, data, size);

  bool written = false;
  {
    // The database is owned inside this block and destroyed at its end, so the second open has to
    // work from the file and not from an object still in memory.
    corvane::Result<std::unique_ptr<ThumbnailDatabase>> opened = ThumbnailDatabase::open(file, uint32_t(keys.size()));
    if (!opened) return 0;
    ThumbnailDatabase &db = *opened.value();
    load_every_photo(db, keys);
    // A store may fail on a damaged file; the comparisons apply only when it reported success.
    written = db.store(keys[0], stored).has_value();
    if (written) {
      const corvane::Result<StoredThumbnail> back = db.load(keys[0]);
      if (!back || !same(back.value(), stored)) finding("a stored thumbnail does not load the same");
    }
    // Loads every key again, because the store may have changed what the other records give.
    load_every_photo(db, keys);
  }
  if (!written) return 0;
  corvane::Result<std::unique_ptr<ThumbnailDatabase>> reopened = ThumbnailDatabase::open(file, uint32_t(keys.size()));
  // The first open may refuse the input, but after a successful store a refusal is a finding.
  if (!reopened) finding("a database written to cannot be opened again: " + reopened.error().to_string());
  const corvane::Result<StoredThumbnail> back = reopened.value()->load(keys[0]);
  if (!back || !same(back.value(), stored)) finding("a stored thumbnail does not load the same once opened again");
  load_every_photo(*reopened.value(), keys);
  return 0;
}
