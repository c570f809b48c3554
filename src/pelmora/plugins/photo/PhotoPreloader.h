// pelmora::plugins::photo::PhotoPreloader: keeps the next and previous photos of the develop
// workspace decoded and prepared, with preload priorities that fall off with the distance.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "pelmora/Handles.h"
#include "pelmora/plugin.h"
#include "pelmora/setting.h"

namespace pelmora::plugins::photo {

// The preload slot of the edit at distance d (1, 2, ...) after or before the current one.
constexpr int32_t next_preload_priority(int d) { return 40010 - 10 * (d - 1); }
constexpr int32_t previous_preload_priority(int d) { return 40000 - 10 * (d - 1); }

class PhotoPreloader : public Plugin {
 public:
  explicit PhotoPreloader(Application *app);
  void e_develop_edit_opened(EditRef edit) override;
  void e_develop_image_updated() override;
  void e_workspace_switched(int old_workspace, int new_workspace) override;
  void e_app_sequence_changed() override;

  // Rebuilds the neighbour lists and their claims around the current edit.
  void launch();
  // Sets both preload slots of every raised edit back to no claim.
  void withdraw();

  std::shared_ptr<pelmora::photo::Edit> m_current_edit;
  int32_t m_current_index = -1;
  EditPrepareHandle m_current_handle;
  std::vector<EditPrepareHandle> m_preload_next;      // nearest first
  std::vector<EditPrepareHandle> m_preload_previous;  // nearest first
  std::vector<std::shared_ptr<pelmora::photo::Edit>> m_raised;
  bool m_handles_refreshed = false;
  // The edit of the workspace on screen, taken when the develop workspace is entered.
  std::function<std::shared_ptr<pelmora::photo::Edit>(Application *)> focused_edit;
  IntSetting m_num_next{"photo_preloader_num_next", 2, 0, 10};
  IntSetting m_num_previous{"photo_preloader_num_previous", 1, 0, 10};
};

}  // namespace pelmora::plugins::photo
