// pelmora::ThumbnailProvider: one folder's thumbnail database as a source of level 3: a stored
// photo's level and colour information come from "pelmora.thumb_db", any other photo's level is
// made by the engine and stored afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "corvane/engine_data_frame.h"
#include "corvane/engine_data_frame_lod.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/thumbnail_database.h"

namespace corvane {
class Engine;
}

namespace pelmora {

namespace photo {
class Photo;
}

class ThumbnailProvider {
 public:
  // Level of detail the database holds.
  static constexpr size_t k_level = 3;
  // Bumped whenever the engine's way to level 3 changes: older entries are then stale.
  static constexpr uint32_t k_producer_version = 1;

  // Made only through the Application's thumbnail-provider factory. Opens nothing: the file
  // is opened or created on the first get_thumbnail, sized for `photo_count` photos.
  ThumbnailProvider(corvane::Engine *engine, const std::filesystem::path &folder, int photo_count,
                    int thumbdb_semaphore);
  ~ThumbnailProvider();
  ThumbnailProvider(const ThumbnailProvider &) = delete;
  ThumbnailProvider &operator=(const ThumbnailProvider &) = delete;

  // Level 3 of `frame`, with its production arranged when this call claims it: the job
  // "thumbdb load" for a stored photo (it also publishes "color_info"), else the engine's
  // level jobs followed by "thumbdb store". A disabled provider only hands the level on.
  corvane::LodRef get_thumbnail(const std::shared_ptr<photo::Photo> &photo,
                                const std::shared_ptr<corvane::EngineDataFrame> &frame,
                                std::shared_ptr<corvane::jrs::SemaphoreToken> token);

  // Opens the database unless that was tried before; true when it is open. A database that
  // can be neither made nor read, or one locked by another process, disables the provider;
  // one that can only be read serves its entries and stores nothing.
  bool ensure_open();
  bool disabled();
  const std::filesystem::path &folder() const { return m_folder; }
  // Null until opened, or when disabled.
  ThumbnailDatabase *database();

 private:
  void launch_load(const std::shared_ptr<photo::Photo> &photo, const std::shared_ptr<corvane::EngineDataFrame> &frame,
                   const corvane::LodRef &lod, ThumbnailKey key);
  // Static: a load job that found a damaged entry stores from its task, when the provider may be gone.
  static void launch_store(corvane::Engine *engine, const std::shared_ptr<ThumbnailDatabase> &db, int semaphore,
                           const std::shared_ptr<photo::Photo> &photo,
                           const std::shared_ptr<corvane::EngineDataFrame> &frame, const corvane::LodRef &lod,
                           ThumbnailKey key);

  corvane::Engine *m_engine;
  std::filesystem::path m_folder;
  uint32_t m_photo_count;
  int m_semaphore;
  std::mutex m_open_mutex;
  bool m_open_tried = false;
  std::shared_ptr<ThumbnailDatabase> m_db;  // jobs hold it too, so it outlives the last of them
};

// Level 3 of a photo's data frame for its thumbnail: through the folder's provider when the
// database is enabled and the photo has one, else straight from the engine.
corvane::LodRef get_thumbnail_level(corvane::Engine *engine, bool thumbdb_enable,
                                    const std::shared_ptr<photo::Photo> &photo,
                                    const std::shared_ptr<corvane::EngineDataFrame> &frame,
                                    std::shared_ptr<corvane::jrs::SemaphoreToken> token);

}  // namespace pelmora
