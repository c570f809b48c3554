// pelmora::plugins::photo::BaseSequenceThumbnailKeepAliver: registered in its place among the
// plugins, it keeps nothing.
#pragma once

#include <vector>

#include "pelmora/Handles.h"
#include "pelmora/plugin.h"

namespace pelmora::plugins::photo {

class BaseSequenceThumbnailKeepAliver : public Plugin {
 public:
  explicit BaseSequenceThumbnailKeepAliver(Application *app) : Plugin(app, "BaseSequenceThumbnailKeepAliver") {
    event_mask = EVENT_GROUP_APP;
  }
  void e_app_sequence_unloading() override {}

  std::vector<EngineDataFrameHandle> m_frames;
  std::vector<EditPrepareHandle> m_prepared;
  std::vector<EditRenderHandle> m_renders;
};

}  // namespace pelmora::plugins::photo
