// pelmora::plugins::ui::Grid ("GridUI"): keeps the grid's tiles in step with the sequence, its edits and the selection.
#pragma once

#include <memory>
#include <vector>

#include "pelmora/Handles.h"
#include "pelmora/plugin.h"
#include "pelmora/setting.h"

namespace pelmora::ui::components {
struct EditTile;
class Masonry;
}

namespace pelmora::plugins::ui {

// One thumbnail render of the tile: with `apply_strengths` at the grid's before/after
// strengths, else at full strength. A tile with a render pending, or updated in this graphics
// frame, is only marked dirty; the grid plugin renders it once that render has ended.
void fire_render(Application *app, pelmora::ui::components::EditTile *tile, bool apply_strengths,
                 EditRenderHandle *keep);

class Grid : public Plugin {
 public:
  explicit Grid(Application *app);
  ~Grid() override;

  void update(float dt) override;
  void e_edit_adjusted(EditRef edit, uint64_t changed_groups, bool final) override;
  void e_edit_rating_changed(EditRef edit) override;
  void e_develop_edit_opened(EditRef edit) override;
  void e_grid_selection_changed(int tile_index) override;
  void e_grid_strengths_adjusted() override;
  void e_workspace_switched(int old_workspace, int new_workspace) override;
  void e_features_changed(PhotoRef photo) override;
  void e_app_sequence_unloading() override;
  void e_app_sequence_changed() override;
  void e_app_setting_changed(const Setting *setting) override;

  // The renders owed to tiles that were asked for one while theirs ran.
  void owe_render(pelmora::ui::components::EditTile *tile, bool apply_strengths);
  size_t owed_renders() const { return m_owed.size(); }

  int m_selected_index = -1;
  std::weak_ptr<pelmora::photo::Edit> m_selected_edit;
  EditRenderHandle m_selected_render;
  EditRenderHandle m_adjusted_render;
  BoolSetting m_show_priorities{"debug_grid_show_priorities", false};

 private:
  struct Owed {
    pelmora::ui::components::EditTile *tile;
    std::weak_ptr<uint8_t> alive;
    bool apply_strengths;
  };
  std::vector<Owed> m_owed;
};

// The grid's empty-masonry messages.
std::string no_photos_message(const std::string &folder);
std::string all_filtered_message(size_t total);

}  // namespace pelmora::plugins::ui
