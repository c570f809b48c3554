// Writes the thumbnail-database fuzz target's seeds through the database's own store, as the
// thumbnail provider stores level 3: the fuzz target's photos, a photo stored twice, and
// more photos than the first table holds.
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pelmora/ThumbnailProvider.h"
#include "pelmora/thumbnail_database.h"
#include "thumbnail_photos.h"

namespace {

using pelmora::StoredThumbnail;
using pelmora::ThumbnailKey;

StoredThumbnail thumbnail(int32_t w, int32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  StoredThumbnail t;
  t.width = w;
  t.height = h;
  t.scale = 1.0f / 8.0f;
  corvane::ds::ColorInfo info;
  info.color_matrix_1.resize(3, 3);
  for (int i = 0; i < 9; ++i) info.color_matrix_1(i % 3, i / 3) = 0.1f * float(i + 1);
  info.calibration_illuminant_1 = 21;
  info.wb_coeffs.resize(3);
  info.wb_coeffs << 2.0f, 1.0f, 1.5f;
  info.width = w * 8;
  info.height = h * 8;
  t.color_info = pelmora::store_color_info(info);
  t.pixels.resize(size_t(w) * size_t(h) * 3);
  // Smooth, as photos are, so that the lossless JPEG payload stays small.
  for (size_t i = 0; i < t.pixels.size(); ++i) t.pixels[i] = uint16_t((i * 37) % 4096 * 16 + rng() % 16);
  return t;
}

// The file may be grown ahead of its data; the zeros past the data say nothing and would
// only make each fuzzed input larger (a file cut short keeps what lies before the cut).
bool copy_without_trailing_zeros(const std::filesystem::path &from, const std::filesystem::path &to) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return false;
  size_t end = bytes.find_last_not_of('\0');
  end = end == std::string::npos ? 0 : (end + 8) & ~size_t(7);
  bytes.resize(std::min(end, bytes.size()));
  std::ofstream(to, std::ios::binary) << bytes;
  return std::filesystem::file_size(to) == bytes.size();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::filesystem::path photos = out / "photos";
  std::vector<ThumbnailKey> keys;
  for (const std::filesystem::path &file : pm_fuzz::make_thumbnail_photos(photos)) {
    corvane::Result<ThumbnailKey> key = pelmora::thumbnail_key_of(file, pelmora::ThumbnailProvider::k_producer_version);
    if (!key) return 1;
    keys.push_back(std::move(key).value());
  }
  std::error_code ec;
  std::filesystem::remove_all(photos, ec);

  int failures = 0;
  const auto write = [&](const std::string &name, uint32_t photo_count, auto &&fill) {
    const std::filesystem::path work = out / (name + ".tmp");
    std::filesystem::create_directories(work, ec);
    {
      auto db = pelmora::ThumbnailDatabase::open(work / pelmora::k_thumbnail_database_name, photo_count);
      if (!db) {
        ++failures;
        return;
      }
      fill(*db.value());
    }
    if (!copy_without_trailing_zeros(work / pelmora::k_thumbnail_database_name, out / (name + ".thumb_db"))) ++failures;
    std::filesystem::remove_all(work, ec);
  };
  const auto store = [&](pelmora::ThumbnailDatabase &db, const ThumbnailKey &key, const StoredThumbnail &t) {
    if (!db.store(key, t)) ++failures;
  };

  write("empty", 3, [](pelmora::ThumbnailDatabase &) {});
  write("photos", 3, [&](pelmora::ThumbnailDatabase &db) {
    store(db, keys[0], thumbnail(24, 16, 1));
    store(db, keys[1], thumbnail(1, 1, 2));
    store(db, keys[2], thumbnail(16, 24, 3));
  });
  write("stored_again", 3, [&](pelmora::ThumbnailDatabase &db) {
    store(db, keys[1], thumbnail(12, 8, 4));
    store(db, keys[1], thumbnail(12, 8, 5));
    store(db, keys[0], thumbnail(8, 12, 6));
  });
  write("second_table", 1, [&](pelmora::ThumbnailDatabase &db) {
    for (int i = 0; i < 70; ++i) {
      ThumbnailKey other = keys[0];
      other.name = "IMG_" + std::to_string(1000 + i) + ".CR2";
      store(db, other, thumbnail(2, 2, uint32_t(10 + i)));
    }
    for (size_t i = 0; i < keys.size(); ++i) store(db, keys[i], thumbnail(4, 3, uint32_t(100 + i)));
  });
  if (failures) std::fprintf(stderr, "%d seeds could not be written\n", failures);
  return failures ? 1 : 0;
}
