/*
 * Looks up a folder's provider by its path text and builds one when none is alive, from the engine
 * and semaphore kept here.
 */
#include "pelmora/thumbnail_provider_cache.h"

#include "pelmora/ThumbnailProvider.h"

namespace pelmora {

ThumbnailProviderCache::ThumbnailProviderCache(corvane::Engine *engine, int thumbdb_semaphore)
    : m_engine(engine), m_semaphore(thumbdb_semaphore) {
  m_providers.max_load_factor(1.0f);
}

std::shared_ptr<ThumbnailProvider> ThumbnailProviderCache::get(const std::filesystem::path &folder,
                                                               int32_t photo_count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A new folder gets an empty weak_ptr here, so it fails lock() just as an expired one does.
  std::weak_ptr<ThumbnailProvider> &entry = m_providers[folder.string()];
  if (std::shared_ptr<ThumbnailProvider> live = entry.lock()) return live;
  auto provider = std::make_shared<ThumbnailProvider>(m_engine, folder, photo_count, m_semaphore);
  entry = provider;
  return provider;
}

}  // namespace pelmora
