// Application: the grid's tiles and the selected edits, as the workspaces and plugins reach them.
#include <memory>
#include <vector>

#include "corvane/engine.h"
#include "pelmora/application.h"
#include "pelmora/application_services.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/ui/components/EditTileType.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"

namespace pelmora {

// Finds the edits the user is working on, fills a grid with tiles for edits, and moves between the
// grid and develop workspaces. A tile's index is used as an index into the sequence's filtered
// list, so each index is checked against that list before use. In the develop workspace the
// selection is its single open edit. The free functions at the end give callers the same
// operations through an Application pointer.
ui::workspaces::GridWorkspace *Application::grid_workspace() const {
  if (!main_window) return nullptr;
  return dynamic_cast<ui::workspaces::GridWorkspace *>(main_window->grid_workspace.get());
}

// Tiles are built first and their thumbnail jobs only collected; the launch follows once the grid
// is complete. A null masonry is ignored.
void Application::populate_masonry_with_edits(const std::vector<std::shared_ptr<photo::Edit>> &edits,
                                              ui::components::Masonry *masonry, bool render,
                                              std::function<void(ui::components::EditTile *, bool)> on_done) {
  if (!masonry) return;
  // Unchecked cast: the masonry must have been set up with an EditTileType.
  auto *type = static_cast<ui::components::EditTileType *>(masonry->tile_type);
  std::vector<std::shared_ptr<corvane::jrs::Job>> jobs;
  {
    // Building the grid tells nobody: the caller announces what changed.
    if (event_bus) ++event_bus->suppress_count;
    // The suppression is a counter, so it can nest, and each increment needs its decrement.
    masonry->clear_tiles();
    vg::Context *vg = main_window ? main_window->vg_context() : nullptr;
    for (const std::shared_ptr<photo::Edit> &edit : edits) {
      ui::components::EditTile *tile = type->create_edit_tile();
      tile->edit = edit;
      tile->syncer = std::make_unique<TextureToImageHandleSyncer>(vg);
      masonry->add_tile(tile);
      if (render) {
        tile->render = render_edit(edit, edit->adjustments, photo::Intent::THUMBNAIL, false, nullptr);
        // No job may come back; the tile is then not marked as in flight, since nothing would
        // finish.
        if (std::shared_ptr<corvane::jrs::Job> job =
                ui::components::create_update_thumbnail_job(tile, &engine->job_system, on_done)) {
          tile->render_in_flight = 1;
          jobs.push_back(std::move(job));
        }
      }
    }
    // An empty grid gets -1, meaning no focused tile.
    masonry->focus_tile(edits.empty() ? -1 : 0, false, 0);
    if (event_bus) --event_bus->suppress_count;
  }
  // Schedulable together: the first finished tile does not wait behind the others' launches.
  corvane::jrs::JobSystem::Lock lock(engine->job_system);
  for (const std::shared_ptr<corvane::jrs::Job> &job : jobs) engine->job_system.launch_locked(job, lock);
}

std::shared_ptr<photo::Edit> Application::get_focused_edit() const {
  if (!main_window) return nullptr;
  if (in_develop_workspace()) {
    auto *develop = dynamic_cast<ui::workspaces::DevelopWorkspace *>(main_window->develop_workspace.get());
    return develop ? develop->m_edit : nullptr;
  }
  ui::workspaces::GridWorkspace *ws = in_grid_workspace() ? grid_workspace() : nullptr;
  const int i = ws ? ws->focussed_tile_index() : -1;
  // The index can be -1 or past the end of the filtered list: with 5 edits, index 5 gives null.
  if (!sequence || i < 0 || i >= int(sequence->filtered.size())) return nullptr;
  return sequence->filtered[size_t(i)];
}

// Returns how many edits were handed to the function. Outside the develop workspace the grid's
// selection counts, even if the grid is not showing.
int Application::for_each_selected_edit(const std::function<void(const std::shared_ptr<photo::Edit> &)> &fn) {
  if (in_develop_workspace()) {
    const std::shared_ptr<photo::Edit> edit = get_focused_edit();
    if (edit) fn(edit);
    return edit ? 1 : 0;
  }
  ui::workspaces::GridWorkspace *ws = grid_workspace();
  if (!ws || !sequence) return 0;
  // A copy: a handler may refilter the grid while the walk goes on.
  std::vector<std::shared_ptr<photo::Edit>> edits;
  // Stale indices are dropped: selection 0, 3, 9 with 5 filtered edits calls the function twice
  // and returns 2.
  for (int i : ws->get_selection())
    if (i >= 0 && i < int(sequence->filtered.size())) edits.push_back(sequence->filtered[size_t(i)]);
  for (const std::shared_ptr<photo::Edit> &e : edits) fn(e);
  return int(edits.size());
}

int for_each_selected_edit(Application *app, const std::function<void(const std::shared_ptr<photo::Edit> &)> &fn) {
  return app->for_each_selected_edit(fn);
}

void develop_edit(Application *app, const std::shared_ptr<photo::Edit> &edit) {
  if (!app->main_window) return;
  // The edit is set before the workspace is shown, so it does not first appear with the previous
  // one.
  if (auto *develop = dynamic_cast<ui::workspaces::DevelopWorkspace *>(app->main_window->develop_workspace.get()))
    develop->set_edit(edit);
  app->main_window->show_develop_workspace();
}

void open_folder(Application *app, const std::filesystem::path &folder, bool recursive, int reveal) {
  app->open_folder(folder, recursive, reveal != 0);
}

}  // namespace pelmora
