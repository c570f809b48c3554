/*
 * Decides which grid tiles hold a thumbnail render. The handlers lead to update_thumbnails, which
 * works out the kept range from the visible tiles and the extra rows, drops the renders outside it
 * and starts the missing ones inside it. Scrolling triggers a pass only after more than
 * k_scroll_threshold since the last complete one, which m_last_scroll records. The
 * render_in_flight flag of a tile keeps a pass from touching a render that is still running.
 */
#include "pelmora/plugins/ui/GridThumbnailManager.h"

#include <cmath>
#include <vector>

#include "corvane/engine.h"
#include "pelmora/application.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/settings.h"
#include "pelmora/ui/components/EditTileType.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "vunt/Gui.h"
#include "vunt/Scroller.h"

namespace pelmora::plugins::ui {

namespace {
using pelmora::ui::components::EditTile;
constexpr float k_scroll_threshold = 50;
}  // namespace

GridThumbnailManager::GridThumbnailManager(Application *app) : Plugin(app, "GridThumbnailManager") {
  event_mask = EVENT_GROUP_APP | EVENT_GROUP_WORKSPACE | EVENT_GROUP_GRID;
  m_extra_rows.m_unit = "rows";
  m_extra_rows.m_icon = "\xf3\xb1\xb1\xa1";  // U+F1C61
  m_extra_rows.m_tags = 0x11;
  m_extra_rows.m_help =
      "Sets the number of additional rows of thumbnails to be loaded in the Grid workspace, above and below the "
      "visible area. This helps with a smooth scrolling experience.";
  app->settings->register_setting(&m_extra_rows);
}

// With tiles 12 to 23 visible, 2 rows and 4 tiles per row, the range is 4 to 31. The result is not
// limited to existing tiles: a first tile of 0 would give -8, which is harmless as the caller only
// compares against it.
std::pair<int, int> GridThumbnailManager::kept_range(int first, int last, int rows, int per_row) {
  return {first - rows * per_row, last + rows * per_row};
}

void GridThumbnailManager::e_grid_scrolled() {
  pelmora::ui::workspaces::GridWorkspace *ws = app->grid_workspace();
  if (!ws) return;
  if (std::abs(ws->grid_scroller->content_offset().y - m_last_scroll.y) > k_scroll_threshold) update_thumbnails();
}

void GridThumbnailManager::e_workspace_layout_changed() { update_thumbnails(); }
void GridThumbnailManager::e_workspace_entered_grid() { update_thumbnails(); }
void GridThumbnailManager::e_app_sequence_filter_changed() { update_thumbnails(); }

void GridThumbnailManager::e_app_setting_changed(const Setting *setting) {
  if (setting == &m_extra_rows) update_thumbnails();
}

void GridThumbnailManager::e_app_sequence_changed() {
  if (!app->main_window) return;
  // The pass needs the new tiles laid out.
  vunt::Gui *gui = app->main_window->gui();
  // The relayout requested next makes sure that a layout follows to run this callback.
  gui->post_layout_callbacks.push_back([this] { update_thumbnails(); });
  gui->request_relayout();
}

void GridThumbnailManager::update_thumbnails() {
  pelmora::ui::workspaces::GridWorkspace *ws = app->grid_workspace();
  if (!ws) return;
  pelmora::ui::components::Masonry &m = *ws->grid_masonry;
  const int n = int(m.num_tiles());
  if (n == 0) {
    log::pm().debug("GridThumbnailManager::update_thumbnails() : return because num_tiles() == 0");
    return;
  }
  // Comes before the range is read, so that the visible tiles are those of a valid scroll
  // position.
  ws->grid_scroller->clamp_scroll();
  const auto [first, last] = m.visible_tile_range();
  const int per_row = m.tiles_per_row();
  if (per_row < 1) {
    log::pm().warn("number of tiles per row should be resolved here.");
    return;
  }
  const auto [lo, hi] = kept_range(first, last, m_extra_rows.get(), per_row);
  corvane::jrs::JobSystem &js = app->engine->job_system;
  std::vector<std::shared_ptr<corvane::jrs::Job>> jobs;
  for (int i = 0; i < n; ++i) {
    auto *tile = static_cast<EditTile *>(m.tile(size_t(i)));
    if (i < lo || i > hi) {
      // A render in flight keeps what its job needs; its texture goes when it is done.
      if (tile->render_in_flight.load() == 0) tile->render = EditRenderHandle();
      if (tile->syncer) tile->syncer->release();
      continue;
    }
    // A tile with a signal already has a render, finished or on its way, so repeated passes over
    // the same range start nothing twice.
    if (tile->render.signal || tile->render_in_flight.load() != 0 || !tile->edit) continue;
    tile->render = app->render_edit(tile->edit, tile->edit->adjustments, pelmora::photo::Intent::THUMBNAIL, false, nullptr);
    Application *a = app;
    std::shared_ptr<corvane::jrs::Job> job = pelmora::ui::components::create_update_thumbnail_job(
        tile, &js, [a, ws](EditTile *, bool) {
          ws->grid_masonry->request_update(true, false);
          if (a->main_window) a->main_window->request_redraw();
        });
    if (!job) continue;
    // Set before the launch, so that the tile already counts as busy when its job starts.
    tile->render_in_flight.store(1);
    jobs.push_back(std::move(job));
  }
  // Passes that return early above leave the old offset, so they do not count for the scroll
  // threshold.
  m_last_scroll = ws->grid_scroller->content_offset();
  corvane::jrs::JobSystem::Lock lock(js);
  // The jobs are gathered first and launched together, which takes the job system's lock once.
  for (const std::shared_ptr<corvane::jrs::Job> &job : jobs) js.launch_locked(job, lock);
}

}  // namespace pelmora::plugins::ui
