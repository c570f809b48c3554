// pelmora::plugins::ui::GridPhotoPrioritizer: orders the grid's loading work by place in view, rating and selection.
#pragma once

#include <cstdint>
#include <memory>

#include "pelmora/plugin.h"
#include "vunt/Vec2.h"

namespace pelmora::plugins::ui {

class GridPhotoPrioritizer : public Plugin {
 public:
  static constexpr int32_t k_step = 10;
  static constexpr int32_t k_visible_bonus = 1000;
  static constexpr int32_t k_selected_bonus = 20000;
  static constexpr int32_t k_per_star = 200;

  explicit GridPhotoPrioritizer(Application *app);

  void e_grid_selection_changed(int tile_index) override;
  void e_grid_scrolled() override;
  void e_workspace_layout_changed() override;
  void e_workspace_entered_grid() override;
  void e_app_sequence_changed() override;
  void e_app_sequence_filter_changed() override;

  void update_priorities();
  // Tile i's place value for the visible tiles first..last: the visible ones first, from the
  // top, then the others by their distance from them.
  static int32_t band_priority(int i, int first, int last);

  vunt::vec2 m_last_scroll{0, 0};
  std::shared_ptr<pelmora::photo::Edit> m_selected;
};

}  // namespace pelmora::plugins::ui
