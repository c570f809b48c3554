// pelmora::plugins::ui::PresetSidebar: fills the preset sidebars with previews of the focused photo, applies a chosen preset and owns the preset menu.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "pelmora/plugin.h"

namespace corvane {
class AdjustmentsModel;
}
namespace pelmora::ui::components {
struct EditTile;
class Masonry;
}  // namespace pelmora::ui::components

namespace pelmora::plugins::ui {

// The placeholders of the two sidebars: with no presets they say where presets come from,
// with presets and no photo the grid's asks for one and the develop one says nothing.
std::string grid_presets_placeholder(bool have_presets);
std::string develop_presets_placeholder(bool have_presets);

// A preview's adjustments: every group of `focused` with the preset's groups laid over them,
// except denoise (it is the photo's, shared by every edit of it); the mask is the preset's.
void compose_preview_adjustments(corvane::AdjustmentsModel &preview, const corvane::AdjustmentsModel &focused,
                                 const corvane::AdjustmentsModel &preset);

class PresetSidebar : public Plugin {
 public:
  // Preview i claims this priority plus i.
  static constexpr int32_t k_preview_priority = 42000;
  // Finished previews between two redraws.
  static constexpr int32_t k_redraw_every = 8;

  explicit PresetSidebar(Application *app);
  ~PresetSidebar() override;

  void update(float dt) override;
  void e_edit_adjusted(EditRef edit, uint64_t changed_groups, bool final) override;
  void e_develop_edit_opened(EditRef edit) override;
  void e_grid_selection_changed(int tile_index) override;
  void e_grid_preset_chosen(int preset_index) override;
  void e_workspace_entered_grid() override;
  void e_workspace_entered_develop() override;
  void e_app_presets_changed() override;
  // The grid focusses a photo of the new sequence without telling: its previews follow here.
  void e_app_sequence_changed() override;

  // Rebuilds the sidebar: the presets read again from disk, one preview of `focused` each.
  void repopulate_sidebar(pelmora::ui::components::Masonry *masonry, const std::shared_ptr<pelmora::photo::Edit> &focused);
  // Renders the current sidebar's previews again after `edit`, the focused one, changed.
  void update_preset_thumbnails(const std::shared_ptr<pelmora::photo::Edit> &edit);

  // The pie menu of preset `preset_index` at the mouse: "Delete" and "Rename". Both positions
  // are unused; `owner` is recorded with the popup.
  static void spawn_right_click_menu(Application *app, Eigen::Vector2f window_mouse, Eigen::Vector2f local_mouse,
                                     int preset_index, void *owner);

  pelmora::ui::components::Masonry *grid_sidebar() const;
  pelmora::ui::components::Masonry *develop_sidebar() const;

  std::vector<std::shared_ptr<pelmora::photo::Edit>> m_preset_edits;  // tile i shows m_preset_edits[i]
  std::shared_ptr<pelmora::photo::Edit> m_last_develop_edit;           // kept alive, not read
  int32_t m_finished_previews = 0;                            // counts down, never reset
  int32_t m_inconsistencies = 0;                              // repopulations forced by a stale list

 private:
  // The sidebar of the workspace on screen, or null in the configuration workspace.
  pelmora::ui::components::Masonry *current_sidebar() const;
  void set_placeholders();
  void start_preview(const pelmora::ui::components::Masonry &sidebar, pelmora::ui::components::EditTile *tile,
                     std::vector<std::shared_ptr<corvane::jrs::Job>> &jobs);
  // Logs once per occurrence and rebuilds the sidebar of the workspace on screen.
  void recover(const char *what);

  struct Owed {
    const pelmora::ui::components::Masonry *sidebar;
    pelmora::ui::components::EditTile *tile;
    std::weak_ptr<uint8_t> alive;
  };
  std::vector<Owed> m_owed;  // tiles asked for a preview while theirs ran
  std::shared_ptr<uint8_t> m_alive = std::make_shared<uint8_t>(0);  // held weakly by tile callbacks
};

// The dialogs of the preset menu.
void spawn_preset_rename_dialog(Application *app, const std::string &name, void *owner);
void spawn_delete_dialog(Application *app, const std::string &name, void *owner);

}  // namespace pelmora::plugins::ui
