// pelmora::plugins::photo::PhotoCacher: keeps the edits and photos most recently opened in the
// develop workspace prepared and decoded, so that going back to them is fast.
#pragma once

#include <memory>
#include <vector>

#include "pelmora/Handles.h"
#include "pelmora/plugin.h"
#include "pelmora/setting.h"

namespace pelmora::plugins::photo {

class PhotoCacher : public Plugin {
 public:
  explicit PhotoCacher(Application *app);
  void e_develop_edit_opened(EditRef edit) override;
  void e_app_sequence_changed() override;

  std::shared_ptr<pelmora::photo::Edit> m_current_edit;
  // Oldest first.
  std::vector<EngineDataFrameHandle> m_photo_trail;
  std::vector<EditPrepareHandle> m_edit_trail;
  IntSetting m_edit_trail_length{"photo_cache_edit_trail", 3, 0, 10};
  IntSetting m_photo_trail_length{"photo_cache_photo_trail", 3, 0, 10};
};

// Drops the oldest entries until at most `length` are left (a negative length keeps none).
template <typename T>
void trim_trail(std::vector<T> &trail, int length) {
  const size_t keep = length < 0 ? 0 : size_t(length);
  if (trail.size() > keep) trail.erase(trail.begin(), trail.begin() + std::ptrdiff_t(trail.size() - keep));
}

}  // namespace pelmora::plugins::photo
