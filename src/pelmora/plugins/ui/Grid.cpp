/*
 * Renders single grid tiles again when their edit, the selection or the strengths change, and
 * fills the masonry anew when the sequence changes. The handlers look up a tile and hand it to
 * fire_render, which claims it through render_in_flight, starts the render and launches the job
 * that finishes the tile. A tile that cannot be rendered now only gets its dirty bit. A job that
 * ends well on a dirty tile queues it through owe_render, and update works through that queue.
 */
#include "pelmora/plugins/ui/Grid.h"

#include <algorithm>

#include "base/outside_text.h"
#include "corvane/engine.h"
#include "corvane/engine_frame.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/settings.h"
#include "pelmora/ui/components/EditTileType.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "vunt/Gui.h"

namespace pelmora::plugins::ui {

namespace {

using pelmora::ui::components::EditTile;
using pelmora::ui::components::Masonry;
using pelmora::ui::workspaces::GridWorkspace;

constexpr uint8_t k_thumbnail_prepare_flags = 0x0A;
constexpr const char *k_filter_glyph = "\xf3\xb0\x88\xb2";  // U+F0232

// Finds the plugin by type, so that the free function fire_render can reach owe_render; null when
// the list holds no Grid.
Grid *grid_plugin(Application *app) {
  for (const std::unique_ptr<Plugin> &p : app->plugins)
    if (auto *g = dynamic_cast<Grid *>(p.get())) return g;
  return nullptr;
}

// Callers may pass -1, the value for no selection, and get null.
EditTile *tile_at(GridWorkspace *ws, int index) {
  if (!ws || index < 0) return nullptr;
  return static_cast<EditTile *>(ws->grid_masonry->tile(size_t(index)));
}

// The tile's rectangle overlaps the masonry's visible band.
bool in_view(const Masonry &m, const EditTile &t) {
  // The comparisons are strict, so touching the edge is not enough: with a band from 0 to 600 in
  // y, a tile at y 600 is out of view.
  const vunt::Component *c = t.component;
  return c->pos.x < m.viewport_max.x && c->pos.x + c->size.x > m.viewport_min.x && c->pos.y < m.viewport_max.y &&
         c->pos.y + c->size.y > m.viewport_min.y;
}

}  // namespace

std::string no_photos_message(const std::string &folder) {
  std::string f = folder;
  std::replace(f.begin(), f.end(), '\\', '/');
  return "No RAW photos in this folder.\n(" + f + ")";
}

std::string all_filtered_message(size_t total) {
  return std::string("No photos left after ") + k_filter_glyph + " filtering.\nAdjust the filter above.\n(" +
         std::to_string(total) + " photos in total)";
}

// A request that is turned away leaves *keep untouched.
void fire_render(Application *app, EditTile *tile, bool apply_strengths, EditRenderHandle *keep) {
  if (!tile || !tile->edit) return;
  const std::shared_ptr<pelmora::photo::Edit> edit = tile->edit;
  uint32_t idle = 0;
  // The exchange must come last: it claims the tile by turning render_in_flight from 0 to 1, and
  // nothing on this path would give the claim back if another test refused the request.
  if (tile->job || tile->last_frame_number == app->last_frame_number ||
      !tile->render_in_flight.compare_exchange_strong(idle, 1)) {
    log::pm().debug("Mark thumbnail dirty due to update: {}", corvane::outside_text(edit->path_utf8));
    tile->dirty |= 1;
    return;
  }
  log::pm().debug("Start thumbnail rendering due to update: {}", corvane::outside_text(edit->path_utf8));
  std::shared_ptr<corvane::jrs::SemaphoreToken> token = edit->photo->get_semaphore_token(app->engine.get());
  EditPrepareHandle prepared = app->prepare_edit(edit, pelmora::photo::Intent::THUMBNAIL, k_thumbnail_prepare_flags, token);
  GridWorkspace *ws = app->grid_workspace();
  if (prepared.pipeline_prepare_handle) {
    corvane::EngineFrame &frame = *prepared.pipeline_prepare_handle->frame;
    // Slot k takes the workspace's strength k, or 1.0, limited to the slot's own range: 1.5 in a
    // slot from 0 to 1 becomes 1.
    for (size_t k = 0; k < frame.quad_slots.size(); ++k) {
      corvane::QuadSlot &s = frame.quad_slots[k];
      const float v = apply_strengths && ws ? ws->strengths[k].value : 1.0f;
      s.value = std::clamp(v, s.minimum, s.maximum);
    }
    frame.fixed_size = false;
    frame.max_render_width = frame.max_render_height = 0;
    frame.geometry.zoom = 0;  // the engine fits the thumbnail itself
    frame.geometry.pan = Eigen::Vector2d::Zero();
  }
  tile->render = app->render_edit(edit, edit->adjustments, pelmora::photo::Intent::THUMBNAIL, false, token);
  std::shared_ptr<corvane::jrs::Job> job = pelmora::ui::components::create_update_thumbnail_job(
      tile, &app->engine->job_system, [app, apply_strengths](EditTile *t, bool ok) {
        // The render's target may serve the next render.
        t->render.frame_buffer.reset();
        // From here until the application's frame number moves on, fire_render and update hold
        // back another render of this tile.
        t->last_frame_number = app->last_frame_number;
        if (app->in_grid_workspace() && app->main_window) app->main_window->request_redraw();
        // The bit is left by a request that came during this render. After a failed render it is
        // cleared and nothing is owed.
        if (t->dirty & 1) {
          t->dirty &= uint8_t(~1);
          // Owed: rendered in a later frame, once this render has let go of the tile.
          if (ok)
            if (Grid *g = grid_plugin(app)) g->owe_render(t, apply_strengths);
        }
      });
  if (job) {
    job->semaphore_token = token;
    job->launch();
  } else {
    // Without a job nothing would reset the flag, and later requests would only mark the tile
    // dirty.
    tile->render_in_flight = 0;
  }
  if (keep) *keep = tile->render;
}

Grid::Grid(Application *app) : Plugin(app, "GridUI") {
  event_mask = EVENT_GROUP_APP | EVENT_GROUP_WORKSPACE | EVENT_GROUP_EDIT | EVENT_GROUP_DEVELOP | EVENT_GROUP_GRID |
               EVENT_GROUP_FEATURES;
  m_show_priorities.m_tags = 0x21;
  app->settings->register_setting(&m_show_priorities);
}

Grid::~Grid() = default;

// Keeps one living entry per tile; a repeated request leaves the first entry's apply_strengths in
// place. An expired entry does not count, because a new tile may have got the address of a
// destroyed one.
void Grid::owe_render(EditTile *tile, bool apply_strengths) {
  for (const Owed &o : m_owed)
    if (o.tile == tile && !o.alive.expired()) return;
  m_owed.push_back({tile, tile->alive, apply_strengths});
}

void Grid::update(float) {
  if (m_owed.empty()) return;
  // The list is moved out first, so that waiting tiles can be appended to m_owed while the old
  // entries are walked.
  std::vector<Owed> owed = std::move(m_owed);
  m_owed.clear();
  for (const Owed &o : owed) {
    if (o.alive.expired()) continue;
    // Not twice in one graphics frame: wait for the next one.
    if (o.tile->last_frame_number == app->last_frame_number || o.tile->render_in_flight.load() != 0) {
      // fire_render would turn such a tile away with just a dirty mark, and this entry would be
      // lost.
      m_owed.push_back(o);
      continue;
    }
    fire_render(app, o.tile, o.apply_strengths, nullptr);
  }
}

void Grid::e_edit_adjusted(EditRef edit, uint64_t, bool final) {
  GridWorkspace *ws = app->grid_workspace();
  if (!ws) return;
  const int index = ws->find_edit_index(edit.get());
  if (index < 0) {
    log::pm().critical("Photo adjusted not part of the sequence...");
    return;
  }
  EditTile *tile = tile_at(ws, index);
  // Outside the grid workspace only the final step of an adjustment is rendered, and a tile out of
  // view is skipped in either case.
  if (tile && (final || app->in_grid_workspace()) && in_view(*ws->grid_masonry, *tile))
    fire_render(app, tile, false, &m_adjusted_render);
}

void Grid::e_edit_rating_changed(EditRef edit) {
  GridWorkspace *ws = app->grid_workspace();
  if (!ws) return;
  if (ws->find_edit_index(edit.get()) >= 0)
    ws->grid_masonry->request_update(true, true);
  else
    log::pm().critical("Photo with changed edit metadata not part of the sequence.");
}

void Grid::e_develop_edit_opened(EditRef edit) {
  GridWorkspace *ws = app->grid_workspace();
  if (!edit || !ws || !app->sequence) return;
  const int index = app->sequence->index_of(edit);
  if (index >= 0) ws->focus_tile(index);
}

// Moves the strengths from the old tile to the new one. Going from 3 to 7 renders tile 3 at full
// strength and tile 7 with the strengths; going from 3 to -1 renders tile 3 and clears the
// selection. If tile 7 does not exist, 3 stays recorded.
void Grid::e_grid_selection_changed(int index) {
  if (!app->in_grid_workspace()) return;
  GridWorkspace *ws = app->grid_workspace();
  if (!ws) return;
  if (index != m_selected_index && m_selected_index != -1)
    fire_render(app, tile_at(ws, m_selected_index), false, nullptr);
  if (index == m_selected_index) return;
  if (index != -1) {
    EditTile *tile = tile_at(ws, index);
    if (!tile) return;
    m_selected_edit = tile->edit;
    m_selected_index = index;
    fire_render(app, tile, true, &m_selected_render);
  } else {
    m_selected_edit.reset();
    m_selected_index = -1;
  }
}

void Grid::e_grid_strengths_adjusted() {
  if (!app->in_grid_workspace()) return;
  GridWorkspace *ws = app->grid_workspace();
  if (ws && ws->focussed_tile_index() >= 0)
    fire_render(app, tile_at(ws, ws->focussed_tile_index()), true, &m_selected_render);
}

void Grid::e_workspace_switched(int old_kind, int new_kind) {
  // The tile left behind goes back to full strength; m_selected_index keeps its value.
  if (old_kind == 1 && m_selected_index != -1)
    fire_render(app, tile_at(app->grid_workspace(), m_selected_index), false, &m_selected_render);
  if ((old_kind == 1 || new_kind == 1) && !app->settings->grid_load_thumbnails_in_background.get())
    app->update_thumbnail_pausing();
}

void Grid::e_features_changed(PhotoRef) {
  if (GridWorkspace *ws = app->grid_workspace()) ws->grid_masonry->request_update(true, true);
}

// m_selected_edit is kept: a weak pointer holds no photo alive, and e_app_sequence_changed uses it
// to find the photo again.
void Grid::e_app_sequence_unloading() {
  m_selected_render = EditRenderHandle();
  m_adjusted_render = EditRenderHandle();
  m_selected_index = -1;
  m_owed.clear();
  // The old photos go once nobody holds them: the tiles let go now.
  if (GridWorkspace *ws = app->grid_workspace()) ws->grid_masonry->clear_tiles();
}

void Grid::e_app_sequence_changed() {
  // Otherwise a selection of the same index in the new sequence would count as no change and be
  // ignored.
  m_selected_index = -1;
  GridWorkspace *ws = app->grid_workspace();
  if (!ws) return;
  Masonry &m = *ws->grid_masonry;
  if (!app->sequence) {
    m.clear_tiles();
    return;
  }
  const std::shared_ptr<pelmora::photo::Edit> previous = m_selected_edit.lock();
  Application *a = app;
  app->populate_masonry_with_edits(app->sequence->filtered, &m, false, [a](EditTile *, bool) {
    if (a->main_window && a->main_window->is_workspace_active(1)) a->main_window->request_redraw();
  });
  if (app->sequence->edits.empty())
    m.set_empty_hint(no_photos_message(app->sequence->folder.string()));
  else if (app->sequence->filtered.empty())
    m.set_empty_hint(all_filtered_message(app->sequence->edits.size()));
  if (previous) {
    const int index = app->sequence->index_of(previous);
    if (index >= 0) {
      m.focus_tile(index, false, 0);
      if (app->main_window)
        app->main_window->gui()->post_layout_callbacks.push_back([ws, a] {
          ws->grid_masonry->scroll_to_focussed_tile(0);
          if (a->main_window) a->main_window->request_redraw();
        });
    }
  }
}

void Grid::e_app_setting_changed(const Setting *setting) {
  if (setting == &app->settings->grid_load_thumbnails_in_background) app->update_thumbnail_pausing();
  if (setting == &m_show_priorities) {
    if (GridWorkspace *ws = app->grid_workspace()) {
      ws->grid_tile_type.show_priorities = m_show_priorities.get();
      ws->grid_masonry->request_update(true, true);
    }
  }
}

}  // namespace pelmora::plugins::ui
