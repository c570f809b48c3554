// pelmora::ThumbnailProviderCache: the Application's thumbnail-provider factory: at most one live
// provider per folder, held weakly, so the cache never keeps a provider alive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace corvane {
class Engine;
}

namespace pelmora {

class ThumbnailProvider;

class ThumbnailProviderCache {
 public:
  ThumbnailProviderCache(corvane::Engine *engine, int thumbdb_semaphore);

  // The folder's live provider, or a new one sized for `photo_count` photos. Folder scans
  // call this from worker threads, so the whole look-up-or-create holds the mutex.
  std::shared_ptr<ThumbnailProvider> get(const std::filesystem::path &folder, int32_t photo_count);

 private:
  corvane::Engine *m_engine;
  int m_semaphore;
  std::mutex m_mutex;
  std::unordered_map<std::string, std::weak_ptr<ThumbnailProvider>> m_providers;
};

}  // namespace pelmora
