// pelmora::plugins::ui::GridThumbnailManager: keeps thumbnails in the visible rows and a margin of rows, and lets the others go.
#pragma once

#include <utility>

#include "pelmora/plugin.h"
#include "pelmora/setting.h"
#include "vunt/Vec2.h"

namespace pelmora::plugins::ui {

class GridThumbnailManager : public Plugin {
 public:
  explicit GridThumbnailManager(Application *app);

  void e_grid_scrolled() override;
  void e_workspace_layout_changed() override;
  void e_workspace_entered_grid() override;
  void e_app_sequence_changed() override;
  void e_app_setting_changed(const Setting *setting) override;
  void e_app_sequence_filter_changed() override;

  // One pass: renders the tiles of the kept range that have none, unloads the rest.
  void update_thumbnails();
  // The tile indices that keep thumbnails: `rows` rows of `per_row` tiles around the visible ones.
  static std::pair<int, int> kept_range(int first, int last, int rows, int per_row);

  vunt::vec2 m_last_scroll{0, 0};
  IntSetting m_extra_rows{"grid_extra_rows_loaded", 2, 0, 4};
};

}  // namespace pelmora::plugins::ui
