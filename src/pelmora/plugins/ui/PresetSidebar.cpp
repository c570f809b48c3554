/*
 * Fills the preset sidebar of the grid or develop workspace with one preview per preset, made from
 * the focused photo's adjustments with the preset laid over them. repopulate_sidebar builds the
 * previews and tiles from scratch; update_preset_thumbnails recomposes them in place after an
 * adjustment. Both rely on preset i, m_preset_edits[i] and tile i belonging together, and recover
 * refills the sidebar when they do not. Choosing a preset copies its groups to the selected edits,
 * and the right-click menu leads to the rename and delete dialogs, which announce a changed list
 * over the event bus.
 */
#include "pelmora/plugins/ui/PresetSidebar.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "corvane/engine.h"
#include "corvane/engine_frame.h"
#include "corvane/pipeline/pipeline_prepare_handle.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/ui/components/EditTileType.h"
#include "pelmora/ui/components/Masonry.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "vunt/Dialog.h"
#include "vunt/Gui.h"
#include "vunt/PieMenu.h"
#include "vunt/Popup.h"
#include "vunt/TextField.h"

namespace pelmora::plugins::ui {

namespace {

using pelmora::ui::components::EditTile;
using pelmora::ui::components::Masonry;
namespace groups = corvane::adjustment_groups;

constexpr const char *k_rename_glyph = "\U000F1C18";
constexpr const char *k_delete_glyph = "\U000F0A79";
constexpr const char *k_cancel_glyph = "\U000F073A";

constexpr uint8_t k_preview_prepare_flags = 0x0A;
constexpr float k_side_pane_width = 220;  // the sidebar's width before its first layout

// Prepares the preview's thumbnail frame for pictures no wider than the sidebar: a tile never
// is, and a preview at the photo's full thumbnail size costs many times the pixels.
EditPrepareHandle prepare_preview(Application *app, const std::shared_ptr<pelmora::photo::Edit> &preview,
                                  const Masonry &sidebar, std::shared_ptr<corvane::jrs::SemaphoreToken> token) {
  EditPrepareHandle prepared =
      app->prepare_edit(preview, pelmora::photo::Intent::THUMBNAIL, k_preview_prepare_flags, std::move(token));
  if (prepared.pipeline_prepare_handle) {
    const float scale = app->main_window ? app->main_window->get_ui_scale() : 1.0f;
    // The width is scaled to display pixels and rounded up: a sidebar 300 wide at scale 1.5 gives
    // 450, and one not laid out yet counts as 220 and gives 330.
    const auto edge = int64_t(std::ceil(std::max(sidebar.size.x, k_side_pane_width) * scale));
    corvane::EngineFrame &frame = *prepared.pipeline_prepare_handle->frame;
    // The same limit goes to both sides, so upright pictures are held to the edge as well.
    frame.max_render_width = frame.max_render_height = edge;
  }
  return prepared;
}

void place_dialog(vunt::Gui &gui, vunt::Popup &popup) {
  gui.place_at_mouse(popup);
  popup.placement.pivot_x = popup.placement.pivot_y = 10;
}

// Records the dialog as the plugin popup, shows it and gives its field the keyboard.
void show_dialog(pelmora::ui::MainWindow &w, vunt::BuiltDialog &built, void *owner) {
  // The raw pointers in built.parts stay usable after built.popup is moved away below, because
  // moving the owner does not move the popup itself.
  place_dialog(*w.gui(), *built.parts.popup);
  w.set_popup(built.parts.popup, owner);
  w.gui()->add_popup(std::move(built.popup));
  if (vunt::TextField *field = built.parts.field) {
    field->focus();
    // Puts the cursor behind the last byte of the text, so typing continues the given name.
    field->cursor = int32_t(field->text.size());
  }
}

}  // namespace

std::string grid_presets_placeholder(bool have_presets) {
  if (have_presets) return "Select a photo see preview the presets.";
  return "No presets yet.\nYou can create them in the \U000F1B20\u00A0Develop workspace";
}

std::string develop_presets_placeholder(bool have_presets) {
  if (have_presets) return {};
  return "No presets yet.\nSave your current adjustments as a preset with the button above.";
}

// Starts from all groups of the focused photo and overlays those the preset modified, except
// denoise. If a preset modifies white balance and denoise, the preview shows the preset's white
// balance with the photo's own denoise, while its mask names both groups.
void compose_preview_adjustments(corvane::AdjustmentsModel &preview, const corvane::AdjustmentsModel &focused,
                                 const corvane::AdjustmentsModel &preset) {
  preview.copy_groups_from(focused, groups::ALL_GROUPS);
  preview.m_modified_groups = 0;
  preview.copy_groups_from(preset, preset.m_modified_groups & ~groups::DENOISE);
  // Set after the copies, so that the mask is exactly the preset's whatever the copying did to it.
  preview.m_modified_groups = preset.m_modified_groups;
}

// The menu hooks are set only on workspaces that exist at this moment, so the main window has to
// be built before this plugin.
PresetSidebar::PresetSidebar(Application *app_) : Plugin(app_, "PresetSidebar") {
  event_mask = EVENT_GROUP_APP | EVENT_GROUP_WORKSPACE | EVENT_GROUP_EDIT | EVENT_GROUP_DEVELOP | EVENT_GROUP_GRID;
  if (app->main_window) {
    for (pelmora::ui::workspaces::Workspace *ws :
         {app->main_window->grid_workspace.get(), app->main_window->develop_workspace.get()})
      if (ws)
        ws->preset_menu = [a = app, ws](Eigen::Vector2f window, Eigen::Vector2f local, int tile) {
          spawn_right_click_menu(a, window, local, tile, ws);
        };
  }
  // Sets the hints and fills the sidebar on screen once, without waiting for a first event.
  e_app_presets_changed();
}

// Takes the hooks back, so that the workspaces no longer open a preset menu once the plugin is
// gone.
PresetSidebar::~PresetSidebar() {
  if (!app->main_window) return;
  for (pelmora::ui::workspaces::Workspace *ws :
       {app->main_window->grid_workspace.get(), app->main_window->develop_workspace.get()})
    if (ws) ws->preset_menu = nullptr;
}

Masonry *PresetSidebar::grid_sidebar() const {
  pelmora::ui::workspaces::GridWorkspace *ws = app->grid_workspace();
  return ws ? ws->preset_masonry : nullptr;
}

Masonry *PresetSidebar::develop_sidebar() const {
  if (!app->main_window) return nullptr;
  // The cast gives null for a missing workspace as well as for one of another type.
  auto *ws = dynamic_cast<pelmora::ui::workspaces::DevelopWorkspace *>(app->main_window->develop_workspace.get());
  return ws ? ws->m_presets : nullptr;
}

// Null in any other workspace; callers treat that as nothing to fill.
Masonry *PresetSidebar::current_sidebar() const {
  if (app->in_grid_workspace()) return grid_sidebar();
  if (app->in_develop_workspace()) return develop_sidebar();
  return nullptr;
}

void PresetSidebar::set_placeholders() {
  const bool have = !app->presets.presets.empty();
  if (Masonry *m = grid_sidebar()) m->set_empty_hint(grid_presets_placeholder(have));
  if (Masonry *m = develop_sidebar()) m->set_empty_hint(develop_presets_placeholder(have));
}

// Both sidebars get a new hint, but only the one on screen is refilled. The other is filled when
// its workspace is entered.
void PresetSidebar::e_app_presets_changed() {
  set_placeholders();
  if (Masonry *m = current_sidebar()) repopulate_sidebar(m, app->get_focused_edit());
}

void PresetSidebar::e_app_sequence_changed() {
  // Previews of the old folder's photo would stay beside the new folder's grid.
  if (app->in_grid_workspace()) repopulate_sidebar(grid_sidebar(), app->get_focused_edit());
}

void PresetSidebar::e_workspace_entered_grid() { repopulate_sidebar(grid_sidebar(), app->get_focused_edit()); }

void PresetSidebar::e_workspace_entered_develop() {
  repopulate_sidebar(develop_sidebar(), app->get_focused_edit());
}

void PresetSidebar::e_develop_edit_opened(EditRef) {
  if (app->in_develop_workspace()) repopulate_sidebar(develop_sidebar(), app->get_focused_edit());
}

void PresetSidebar::e_grid_selection_changed(int) {
  if (app->in_grid_workspace()) repopulate_sidebar(grid_sidebar(), app->get_focused_edit());
}

void PresetSidebar::e_edit_adjusted(EditRef edit, uint64_t, bool final) {
  // Intermediate steps of an adjustment are skipped, because each update renders a preview for
  // every preset.
  if (final && edit && edit == app->get_focused_edit()) update_preset_thumbnails(edit);
}

// Rebuilds everything for the focused photo. Without one the sidebar stays empty and shows its
// hint. Tiles, previews and owed renders are cleared together, since the owed entries point at the
// tiles and the tiles show the previews.
void PresetSidebar::repopulate_sidebar(Masonry *masonry, const std::shared_ptr<pelmora::photo::Edit> &focused) {
  if (!masonry) return;
  masonry->clear_tiles();
  m_preset_edits.clear();
  m_owed.clear();
  masonry->request_update(true, true);
  if (!focused) return;
  // Comes before the list is read, so that the previews match the presets as loaded now.
  app->presets.load_presets();
  const std::vector<pelmora::photo::Preset> &presets = app->presets.presets;
  m_preset_edits.reserve(presets.size());
  for (size_t i = 0; i < presets.size(); ++i) {
    // Each preview is an edit of its own on the focused photo, so composing it leaves the real
    // edit's adjustments alone.
    auto preview = std::make_shared<pelmora::photo::Edit>(focused->photo);
    preview->name = presets[i].name;
    compose_preview_adjustments(*preview->adjustments, *focused->adjustments, presets[i].adjustments);
    // White balance needs this extra step after the copy, and only when the preset brings its own;
    // otherwise the preview keeps the focused photo's.
    if (presets[i].adjustments.m_modified_groups & groups::WHITE_BALANCE)
      preview->adopt_copied_white_balance(preview->adjustments.get());
    // Rises with the preset's index, so each preview has a priority of its own that follows the
    // order of the list.
    preview->priorities[pelmora::photo::DEVELOP] = k_preview_priority + int32_t(i);
    m_preset_edits.push_back(std::move(preview));
  }
  // Held until the renders below have taken the frames over.
  std::vector<EditPrepareHandle> prepared;
  prepared.reserve(m_preset_edits.size());
  for (const std::shared_ptr<pelmora::photo::Edit> &preview : m_preset_edits)
    prepared.push_back(prepare_preview(app, preview, *masonry, nullptr));
  Application *a = app;
  app->populate_masonry_with_edits(m_preset_edits, masonry, true, [a](EditTile *, bool) {
    if (a->main_window) a->main_window->is_workspace_active(pelmora::ui::workspaces::DEVELOP);
  });
}

// The common way out when tiles and presets disagree: counts the case, logs it and rebuilds the
// visible sidebar instead of going on with mismatched indices.
void PresetSidebar::recover(const char *what) {
  ++m_inconsistencies;
  log::pm().warn("The preset sidebar is out of step with the presets ({}); it is filled again.", what);
  if (Masonry *m = current_sidebar()) repopulate_sidebar(m, app->get_focused_edit());
}

// Renders the existing tiles again for new adjustments, without replacing tiles or previews. It
// falls back to a full rebuild when the number of tiles differs from the number of presets, for
// example right after the sidebar was empty for lack of a focused photo.
void PresetSidebar::update_preset_thumbnails(const std::shared_ptr<pelmora::photo::Edit> &edit) {
  Masonry *m = nullptr;
  if (app->in_develop_workspace()) {
    m_last_develop_edit = edit;
    m = develop_sidebar();
  } else if (app->in_grid_workspace()) {
    // Only the grid's focussed photo is previewed there.
    if (edit != app->get_focused_edit()) return;
    m = grid_sidebar();
  }
  // Outside both workspaces m is still null, and the call ends here.
  if (!m || !edit) return;
  const std::vector<pelmora::photo::Preset> &presets = app->presets.presets;
  if (m->num_tiles() != presets.size()) {
    repopulate_sidebar(m, edit);
    return;
  }
  // All tiles are checked before the first preview is changed, so a mismatch never leaves the
  // sidebar half updated.
  for (size_t i = 0; i < presets.size(); ++i) {
    const auto *tile = static_cast<const EditTile *>(m->tile(i));
    if (i >= m_preset_edits.size() || tile->edit != m_preset_edits[i]) {
      recover("a tile shows another preview");
      return;
    }
  }
  std::vector<std::shared_ptr<corvane::jrs::Job>> jobs;
  for (size_t i = 0; i < presets.size(); ++i) {
    pelmora::photo::Edit &preview = *m_preset_edits[i];
    // Composed again from the edit's current adjustments, so nothing of the previous preview state
    // carries over.
    compose_preview_adjustments(*preview.adjustments, *edit->adjustments, presets[i].adjustments);
    if (presets[i].adjustments.m_modified_groups & groups::WHITE_BALANCE)
      preview.adopt_copied_white_balance(preview.adjustments.get());
    preview.priorities[pelmora::photo::GRID] = k_preview_priority + int32_t(i);
    start_preview(*m, static_cast<EditTile *>(m->tile(i)), jobs);
  }
  corvane::jrs::JobSystem &js = app->engine->job_system;
  corvane::jrs::JobSystem::Lock lock(js);
  for (const std::shared_ptr<corvane::jrs::Job> &job : jobs) js.launch_locked(job, lock);
}

// Starts the render of one preview and appends its thumbnail job to jobs; the caller has to launch
// them. A busy tile is queued in m_owed instead, for update to pick up.
void PresetSidebar::start_preview(const Masonry &sidebar, EditTile *tile,
                                  std::vector<std::shared_ptr<corvane::jrs::Job>> &jobs) {
  if (tile->render_in_flight.load() != 0) {
    // One render per tile at a time; this one follows with the adjustments as they are then.
    if (!(tile->dirty & 1)) m_owed.push_back({&sidebar, tile, tile->alive});
    tile->dirty |= 1;
    return;
  }
  const std::shared_ptr<pelmora::photo::Edit> &preview = tile->edit;
  std::shared_ptr<corvane::jrs::SemaphoreToken> token = preview->photo->get_semaphore_token(app->engine.get());
  // The handle lives to the end of the function, so the prepared frame still exists when
  // render_edit asks for it.
  const EditPrepareHandle prepared = prepare_preview(app, preview, sidebar, token);
  tile->render = app->render_edit(preview, preview->adjustments, pelmora::photo::Intent::THUMBNAIL, false, token);
  // The job may end after the plugin is destroyed; the callback touches this only once it has seen
  // that m_alive still exists.
  std::weak_ptr<uint8_t> alive = m_alive;
  std::shared_ptr<corvane::jrs::Job> job = pelmora::ui::components::create_update_thumbnail_job(
      tile, &app->engine->job_system, [this, alive](EditTile *, bool) {
        if (alive.expired()) return;
        // The counter runs down by one per finished preview and asks for a redraw at multiples of
        // k_redraw_every: with a step of 4, going from 8 down to 0 redraws at 4 and at 0.
        if (--m_finished_previews % k_redraw_every == 0 && app->main_window) app->main_window->request_redraw();
      });
  if (!job) return;
  // Set before the caller launches the job, so a second request in between is queued rather than
  // rendered twice.
  tile->render_in_flight.store(1);
  jobs.push_back(std::move(job));
}

// Starts the owed previews whose earlier render has ended, keeps those still running and drops
// entries whose tile is gone.
void PresetSidebar::update(float) {
  if (m_owed.empty()) return;
  std::vector<std::shared_ptr<corvane::jrs::Job>> jobs;
  std::vector<Owed> waiting;
  for (const Owed &o : m_owed) {
    if (o.alive.expired()) continue;
    if (o.tile->render_in_flight.load() != 0) {
      waiting.push_back(o);
      continue;
    }
    // Cleared before the new start, so that a request during the coming render can queue the tile
    // again.
    o.tile->dirty &= uint8_t(~1u);
    // The tile was just seen idle, so start_preview does not append to m_owed while this loop
    // walks it.
    start_preview(*o.sidebar, o.tile, jobs);
  }
  m_owed = std::move(waiting);
  corvane::jrs::JobSystem &js = app->engine->job_system;
  corvane::jrs::JobSystem::Lock lock(js);
  for (const std::shared_ptr<corvane::jrs::Job> &job : jobs) js.launch_locked(job, lock);
}

// Copies only the groups the preset modified, so the rest of each edit stays as it is. Unlike in
// the previews, denoise is copied too.
void PresetSidebar::e_grid_preset_chosen(int index) {
  if (!app->in_grid_workspace() && !app->in_develop_workspace()) return;
  if (index < 0 || size_t(index) >= app->presets.presets.size()) {
    recover("a chosen preset is not in the list");
    return;
  }
  // A copy: the announcements below may read the presets from disk again.
  const corvane::AdjustmentsModel preset = app->presets.presets[size_t(index)].adjustments;
  const uint64_t mask = preset.m_modified_groups;
  // In develop the photo on screen, in the grid the selection.
  app->for_each_selected_edit([&](const std::shared_ptr<pelmora::photo::Edit> &edit) {
    edit->adjustments->copy_groups_from(preset, mask);
    if (mask & groups::WHITE_BALANCE) edit->adopt_copied_white_balance(edit->adjustments.get());
    // Announced as final for each edit, which also brings the previews up to date through
    // e_edit_adjusted when the edit is the focused one.
    if (app->event_bus) app->event_bus->e_edit_adjusted(edit, mask, true);
  });
}

void PresetSidebar::spawn_right_click_menu(Application *app, Eigen::Vector2f, Eigen::Vector2f, int preset_index,
                                           void *owner) {
  pelmora::ui::MainWindow *w = app->main_window.get();
  if (!w) return;
  if (preset_index < 0 || size_t(preset_index) >= app->presets.presets.size()) {
    log::pm().warn("No preset {} to open the menu of; the sidebar is out of step with the presets.", preset_index);
    return;
  }
  // The menu works with the name from here on, because an index could point at another preset if
  // the list changed while the menu was open.
  const std::string name = app->presets.presets[size_t(preset_index)].name;
  auto pie = std::make_unique<vunt::PieMenu>(2, 30.0f, 110.0f);
  vunt::PieMenu *menu = pie.get();
  std::unique_ptr<vunt::Popup> popup = vunt::make_pie_menu_popup(std::move(pie));
  // Taken before the popup is moved into the GUI; the actions below use it to close the menu.
  vunt::Popup *p = popup.get();
  // Closing the menu may free this action: what the dialog needs is taken first.
  menu->set_item(0, "Delete", k_delete_glyph, [app, p, name, owner] {
    const std::string preset = name;
    p->close();
    spawn_delete_dialog(app, preset, owner);
  });
  menu->set_item(1, "Rename", k_rename_glyph, [app, p, name, owner] {
    const std::string preset = name;
    p->close();
    spawn_preset_rename_dialog(app, preset, owner);
  });
  w->gui()->place_at_mouse(*p);
  w->set_popup(p, owner);
  w->gui()->add_popup(std::move(popup));
}

// Asks for a new name and renames on confirmation. The dialog closes only on success; after an
// error it stays open with the typed text, so the user can correct it.
void spawn_preset_rename_dialog(Application *app, const std::string &name, void *owner) {
  pelmora::ui::MainWindow *w = app->main_window.get();
  if (!w) return;
  vunt::DialogSpec dialog;
  dialog.kind = vunt::DialogSpec::WITH_FIELD;
  dialog.title = k_rename_glyph;
  dialog.message = "Rename preset '" + name + "' to \U000F060E ... ?";
  dialog.field_text = name;
  dialog.submit_on_enter = true;
  dialog.button_count = 2;
  dialog.buttons[0] = {k_cancel_glyph, "Cancel"};
  dialog.buttons[1] = {"\U000F17A5", "Rename"};
  vunt::BuiltDialog built = vunt::build_dialog(std::move(dialog));
  const vunt::DialogParts parts = built.parts;
  vunt::Popup *popup = parts.popup;
  vunt::TextField *field = parts.field;
  parts.buttons[0]->on_click = [popup] { popup->close(); };
  parts.buttons[1]->on_click = [app, popup, field, name] {
    const corvane::Result<void> renamed = app->presets.rename_preset(name, field->text);
    if (renamed) {
      // Announced before closing, so the sidebar is refilled under the new name while the captured
      // values still exist.
      if (app->event_bus) app->event_bus->e_app_presets_changed();
      popup->close();  // last: it may free this function
      return;
    }
    const int32_t code = renamed.error().code;
    // Shakes the field only when the name or its file is taken, which another name would solve;
    // each error is reported as well.
    if (code == pelmora::photo::Presets::NAME_TAKEN || code == pelmora::photo::Presets::FILE_TAKEN) field->shake(1);
    app->report_error(renamed.error(), ReportError{k_rename_glyph, false, false});
  };
  show_dialog(*w, built, owner);
}

// Asks before deleting. The plain dialog has no text field, so show_dialog skips the focus step. A
// failed deletion is reported and leaves the dialog open.
void spawn_delete_dialog(Application *app, const std::string &name, void *owner) {
  pelmora::ui::MainWindow *w = app->main_window.get();
  if (!w) return;
  vunt::DialogSpec dialog;
  dialog.kind = vunt::DialogSpec::PLAIN;
  dialog.title = "\U000F0BA5";
  dialog.message = "Delete preset '" + name + "'?\nAre you sure?";
  dialog.button_count = 2;
  dialog.buttons[0] = {k_cancel_glyph, "No, keep."};
  dialog.buttons[1] = {k_delete_glyph, "Yes, delete!"};
  vunt::BuiltDialog built = vunt::build_dialog(std::move(dialog));
  const vunt::DialogParts parts = built.parts;
  vunt::Popup *popup = parts.popup;
  parts.buttons[0]->on_click = [popup] { popup->close(); };
  parts.buttons[1]->on_click = [app, popup, name] {
    const corvane::Result<void> deleted = app->presets.delete_preset(name);
    if (deleted) {
      // Handlers refill the sidebar on this event, so the deleted preset's tile goes with it.
      if (app->event_bus) app->event_bus->e_app_presets_changed();
      popup->close();  // last: it may free this function
      return;
    }
    app->report_error(deleted.error(), ReportError{});
  };
  show_dialog(*w, built, owner);
}

}  // namespace pelmora::plugins::ui
