/*
 * Builds the grid screen from nested split panes, with the file browser beside the photo grid and
 * the presets, and turns their callbacks into bus events, saved browser state, jobs and popups. A
 * right click in the grid opens the pie menu, from which the album export is reached. Photo tiles
 * are addressed by index, and the same index is looked up in the current sequence's filtered list,
 * so both must keep the same order. Without an Application there is no bus, window or job system,
 * and the handlers test for that first.
 */
#include "pelmora/ui/workspaces/GridWorkspace.h"

#include <algorithm>
#include <system_error>

#include "corvane/jrs/JRS.h"
#include "pelmora/Exporter.h"
#include "pelmora/application_services.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/preferences_folder.h"
#include "pelmora/settings.h"
#include "pelmora/ui/components/ExportPanel.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/FileBrowserState.h"
#include "pelmora/ui/workspaces/reveal.h"
#include "vunt/Button.h"
#include "vunt/FileBrowser.h"
#include "vunt/Gui.h"
#include "vunt/PieMenu.h"
#include "vunt/PopoverSplitPane.h"
#include "vunt/Popup.h"
#include "vunt/Scroller.h"
#include "vunt/Slider.h"
#include "vunt/TextField.h"

namespace pelmora::ui::workspaces {

namespace {

using components::Masonry;
using components::MasonryEvent;

constexpr const char *k_open_glyph = "\xf3\xb0\x8f\x8c";  // U+F03CC
constexpr const char *k_folder_glyph = "\xf3\xb0\x9d\xb0";  // U+F0770

// A window without an Application (tools that only draw) has no bus and no services.
EventBus *bus_of(Application *app) { return app ? event_bus(app) : nullptr; }
MainWindow *window_of(Application *app) { return app ? main_window(app) : nullptr; }

std::string forward_slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

// Makes sure the folder exists before an export: an existing directory is accepted as it is, a
// missing one is created, and anything else comes back as an Error. With /photos present,
// /photos/album is created, while /photos/a/b fails as long as /photos/a is missing.
corvane::Result<void> prepare_album_directory(const std::filesystem::path &folder) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(folder, ec);
  // status may set ec for a path that is merely absent, which is the normal case for a new album;
  // other errors, such as denied access, end here.
  if (ec && ec != std::errc::no_such_file_or_directory)
    return corvane::Error("export", "could not check output directory", ec);
  if (!std::filesystem::exists(st)) {
    // One level only: a missing parent is the user's typing error, not ours to create.
    if (!std::filesystem::create_directory(folder, ec) || ec)
      return corvane::Error("export", "could not create output directory", ec);
    return {};
  }
  if (!std::filesystem::is_directory(st))
    return corvane::Error("export", "output directory path exists, but is not a directory",
                          std::make_error_code(std::errc::not_a_directory));
  return {};
}

std::filesystem::path GridWorkspace::file_browser_state_file() {
  return std::filesystem::path(preferences_folder()) / "fb.json";
}

GridWorkspace::GridWorkspace(Application *app_) : Workspace(app_, GRID, "Grid Workspace Root Container") {
  auto outer = std::make_unique<vunt::PopoverSplitPane>(vunt::PopoverSplitPane::HORIZONTAL);
  outer_pane = outer.get();
  root->add(std::move(outer));

  {
    auto scroller = std::make_unique<vunt::Scroller>();
    scroller->modes[0] = scroller->modes[1] = vunt::Scroller::OWN_SIZE;
    file_browser_scroller = scroller.get();
    vunt::FileBrowser::Config config;
    config.show_files = false;
    config.show_hidden = false;
    config.open_button_text = std::string("Open ") + k_open_glyph;
    file_browser = static_cast<vunt::FileBrowser *>(scroller->add(std::make_unique<vunt::FileBrowser>(config)));
    outer_pane->set_first(std::move(scroller));
  }
  // Has to be in place before the restore below, since expanding a folder may already need its
  // contents read.
  file_browser->task_runner = [this](vunt::FileSystemWorkerTask &task) { run_file_system_task(task); };
  if (load_file_browser_state(file_browser_state(), file_browser_state_file())) {
    for (const std::filesystem::path &p : file_browser_state().expanded) file_browser->expand_path(p);
    file_browser->focus_path(file_browser_state().focussed);
  }
  // Connected after the restore, so that events raised by expand_path or focus_path cannot reach
  // on_file_browser_event, which would rewrite the file and could change the list the loop above
  // walks.
  file_browser->event_callback = [this](vunt::FileBrowserEvent &e) { on_file_browser_event(e); };
  outer_pane->set_side_size(250);
  outer_pane->set_mode(0);

  auto inner = std::make_unique<vunt::PopoverSplitPane>(vunt::PopoverSplitPane::HORIZONTAL);
  inner_pane = inner.get();
  outer_pane->set_second(std::move(inner));

  {
    auto scroller = std::make_unique<vunt::Scroller>();
    scroller->modes[0] = vunt::Scroller::FIXED;
    scroller->modes[1] = vunt::Scroller::AT_LEAST_VIEWPORT;
    scroller->on_scroll = [this] {
      if (EventBus *bus = bus_of(app)) bus->e_grid_scrolled();
    };
    grid_scroller = scroller.get();
    auto masonry = std::make_unique<Masonry>(&grid_tile_type);
    masonry->depth_delta = -1;
    masonry->set_empty_hint(std::string(k_folder_glyph) +
                            " Open a folder with pictures in the File Browser on the left, or by dragging a folder here.");
    masonry->on_event = [this](const MasonryEvent &e) { on_grid_event(e); };
    grid_masonry = static_cast<Masonry *>(scroller->add(std::move(masonry)));
    inner_pane->set_first(std::move(scroller));
  }
  {
    auto scroller = std::make_unique<vunt::Scroller>();
    scroller->modes[0] = vunt::Scroller::FIXED;
    scroller->modes[1] = vunt::Scroller::AT_LEAST_VIEWPORT;
    scroller->backdrop = vunt::Component::BACKGROUND;
    preset_scroller = scroller.get();
    auto masonry = std::make_unique<Masonry>(&preset_tile_type);
    masonry->set_empty_hint("Select a photo to see presets.");
    masonry->selection_enabled = false;
    masonry->on_event = [this](const MasonryEvent &e) { on_preset_event(e); };
    preset_masonry = static_cast<Masonry *>(scroller->add(std::move(masonry)));
    inner_pane->set_second(std::move(scroller));
  }
  inner_pane->set_side_size(220);
  inner_pane->set_mode(1);
}

// This body runs before the members and the base part are destroyed, so the tiles are cleared
// while the workspace is still whole.
GridWorkspace::~GridWorkspace() {
  grid_masonry->clear_tiles();
  preset_masonry->clear_tiles();
}

// ---- The file browser --------------------------------------------------------------------

void GridWorkspace::run_file_system_task(vunt::FileSystemWorkerTask &task) {
  corvane::jrs::JobSystem *js = app ? job_system(app) : nullptr;
  if (!js) {
    // No engine (tools, tests): the work runs here.
    if (task.work) task.work();
    if (task.finish) task.finish();
    return;
  }
  using corvane::jrs::Job;
  // The signal links the two jobs: work produces it and finish depends on it, so finish does not
  // take results that are not there yet.
  corvane::jrs::ResSlot<corvane::jrs::Signal> slot;
  slot.make_signal("file system task");
  corvane::jrs::ResRef<corvane::jrs::Signal> done = slot.acquire(js, true).first;

  std::shared_ptr<Job> work = js->create_job(task.name);
  work->kind = Job::CPU;
  work->cost = 0.1f;
  work->set_fixed_priority(10000);
  work->set_products(done);
  // The functions are moved into the jobs because task is only borrowed and the jobs can run after
  // this call has returned; the caller must not use its work and finish afterwards.
  work->set_task(
      [fn = std::move(task.work)](corvane::jrs::ResRef<corvane::jrs::Signal> &out) {
        if (fn) fn();
        // Comes after fn: setting the signal earlier would let finish start while the results are
        // still being written.
        out.set_ready();
        return Job::Status::SUCCESS;
      },
      corvane::jrs::TypeSpec<corvane::jrs::detail::Types<>, corvane::jrs::detail::Uints<>>{},
      corvane::jrs::TypeSpec<corvane::jrs::detail::Types<corvane::jrs::Signal>, corvane::jrs::detail::Uints<0>>{});

  // The browser takes its results on the UI thread.
  std::shared_ptr<Job> finish = js->create_job(task.name + " (finish)");
  finish->kind = Job::GPU;
  finish->cost = 0.0005f;
  finish->set_fixed_priority(10000);
  finish->set_dependencies(corvane::jrs::ResRef<corvane::jrs::Signal, corvane::jrs::k_optional>(done));
  // The callback gets a Result and does not look at it, so it treats a signal that arrived and one
  // that failed alike.
  finish->set_task(
      [fn = std::move(task.finish)](corvane::Result<const corvane::jrs::Signal *>) {
        if (fn) fn();
        return Job::Status::SUCCESS;
      },
      corvane::jrs::TypeSpec<corvane::jrs::detail::Types<corvane::jrs::Signal>,
                             corvane::jrs::detail::Uints<corvane::jrs::k_optional>>{},
      corvane::jrs::TypeSpec<corvane::jrs::detail::Types<>, corvane::jrs::detail::Uints<>>{});
  // One lock spans both launches; finish may go first because it still has to wait for work's
  // signal.
  corvane::jrs::JobSystem::Lock lock(*js);
  js->launch_locked(finish, lock);
  js->launch_locked(work, lock);
}

void GridWorkspace::on_file_browser_event(vunt::FileBrowserEvent &e) {
  FileBrowserState &state = file_browser_state();
  switch (e.kind) {
    case vunt::FileBrowserEvent::EXPANDED:
      if (state.expand(e.path)) save_file_browser_state(state, file_browser_state_file());
      break;
    case vunt::FileBrowserEvent::COLLAPSED:
      if (state.collapse(e.path)) save_file_browser_state(state, file_browser_state_file());
      break;
    case vunt::FileBrowserEvent::FOCUSSED:
      state.focussed = e.path;
      save_file_browser_state(state, file_browser_state_file());
      break;
    case vunt::FileBrowserEvent::OPEN:
      if (app) open_folder(app, e.path, false, 0);
      break;
    default: break;
  }
}

// ---- Grid events, focus and stepping -----------------------------------------------------------

int GridWorkspace::focussed_tile_index() const { return grid_masonry->focussed_tile_index(); }

const std::vector<int> &GridWorkspace::get_selection() const { return grid_masonry->selection(); }

void GridWorkspace::on_grid_event(const MasonryEvent &e) {
  EventBus *bus = bus_of(app);
  if (!bus) return;
  switch (e.type) {
    case MasonryEvent::FOCUS: bus->e_grid_selection_changed(e.focussed); break;
    case MasonryEvent::SELECTION: bus->e_grid_selection_about_to_move(); break;
    case MasonryEvent::CLICK: {
      const SDL_Event *sdl = e.event ? e.event->sdl : nullptr;
      if (!sdl) break;
      // The right button opens the menu whatever its click count. For other buttons exactly 2
      // clicks develop the photo, so the first click of a double click and a third one do nothing
      // here.
      if (sdl->button.button == SDL_BUTTON_RIGHT)
        spawn_right_click_menu({sdl->button.x, sdl->button.y}, {e.event->local.x, e.event->local.y});
      else if (sdl->button.clicks == 2)
        develop_focussed();
      break;
    }
    default: break;
  }
}

void GridWorkspace::on_preset_event(const MasonryEvent &e) {
  if (e.type != MasonryEvent::CLICK || !e.event || !e.event->sdl) return;
  const SDL_Event &sdl = *e.event->sdl;
  if (sdl.button.button == SDL_BUTTON_RIGHT) {
    if (preset_menu) preset_menu({sdl.button.x, sdl.button.y}, {e.event->local.x, e.event->local.y}, e.tile);
  } else if (sdl.button.clicks == 2) {
    if (EventBus *bus = bus_of(app)) bus->e_grid_preset_chosen(e.tile);
  }
}

void GridWorkspace::focus_tile(int index) {
  // The cast keeps the comparison signed. With 5 tiles, 4 passes and 5 is refused; a negative
  // index goes on to the masonry, whereas an unsigned comparison would refuse it as a huge number.
  if (index >= int(grid_masonry->num_tiles())) return;
  grid_masonry->focus_tile(index, false, 0);
  if (EventBus *bus = bus_of(app)) {
    bus->e_grid_selection_about_to_move();
    bus->e_grid_selection_changed(grid_masonry->focussed_tile_index());
  }
}

void GridWorkspace::step_focus(Direction dir, int count) {
  int current = grid_masonry->focussed_tile_index();
  if (current < 0) return;
  int result = current;
  // Takes up to count steps and announces only the end point. If the focus starts at 2 and the
  // masonry returns 3 and then 3 again, the loop stops there even with count 10, and listeners
  // hear of one change. When nothing moved, the unchanged index is still announced; a negative
  // result announces nothing.
  for (int i = 0; i < count; ++i) {
    result = grid_masonry->step_focus(dir);
    if (result == current || result < 0) break;
    current = result;
  }
  if (result < 0) return;
  if (EventBus *bus = bus_of(app)) {
    bus->e_grid_selection_about_to_move();
    bus->e_grid_selection_changed(result);
  }
}

void GridWorkspace::develop_focussed() {
  const int i = focussed_tile_index();
  photo::EditSequence *seq = app ? current_sequence(app) : nullptr;
  if (i < 0 || !seq || i >= int(seq->filtered.size())) return;
  develop_edit(app, seq->filtered[size_t(i)]);
}

// The reverse of the lookup in develop_focussed: the edit's position in the filtered list, found
// by comparing addresses, so a copy with equal contents does not match. Gives -1 when the edit is
// null or filtered out, or when there is no sequence.
int GridWorkspace::find_edit_index(const photo::Edit *edit) const {
  const photo::EditSequence *seq = app ? current_sequence(app) : nullptr;
  if (!seq || !edit) return -1;
  for (size_t i = 0; i < seq->filtered.size(); ++i)
    if (seq->filtered[i].get() == edit) return int(i);
  return -1;
}

// ---- The pie menu ----------------------------------------------------------------------

void GridWorkspace::spawn_right_click_menu(Eigen::Vector2f, Eigen::Vector2f) {
  MainWindow *w = window_of(app);
  if (!w) return;
  auto menu = std::make_unique<vunt::PieMenu>(7, 45.0f, 175.0f);
  vunt::PieMenu *m = menu.get();
  std::unique_ptr<vunt::Popup> popup = vunt::make_pie_menu_popup(std::move(menu));
  // p stays valid after the popup is handed to the Gui, because the move passes on ownership and
  // leaves the object in place; the entries use it to close their own menu.
  vunt::Popup *p = popup.get();
  Application *a = app;
  // The entries capture this by value, since they run after this function and its locals are gone.
  auto adjusted = [a](const std::shared_ptr<photo::Edit> &edit, uint64_t groups) {
    if (EventBus *bus = bus_of(a)) bus->e_edit_adjusted(edit, groups, true);
  };
  // Each selected edit is changed and announced on its own: three selected photos give three
  // e_edit_adjusted events before the menu closes.
  m->set_item(0, "Rotate Left", "\xf3\xb0\x91\xa5", [a, p, adjusted] {
    for_each_selected_edit(a, [&](const std::shared_ptr<photo::Edit> &e) {
      e->rotate_left();
      adjusted(e, 128);
    });
    p->close();
  });
  m->set_item(1, "Rotate Right", "\xf3\xb0\x91\xa7", [a, p, adjusted] {
    for_each_selected_edit(a, [&](const std::shared_ptr<photo::Edit> &e) {
      e->rotate_right();
      adjusted(e, 128);
    });
    p->close();
  });
  m->set_item(2, "Reset All", "\xf3\xb0\x81\xaa", [a, p, adjusted] {
    for_each_selected_edit(a, [&](const std::shared_ptr<photo::Edit> &e) {
      // Lens correction belongs to the photo, apart from the edit's adjustments, so both calls are
      // needed; the event follows them so that listeners read the final state.
      e->adjustments->reset();
      e->photo->disable_lens_correction();
      adjusted(e, 0xffffff);
    });
    p->close();
  });
  m->set_item(3, "Learn\nAutoEdit", "\xf3\xb0\xa7\x91", [this, p] {
    if (learn_auto_edit) learn_auto_edit();
    p->close();
  });
  m->set_item(4, "AutoEdit", "\xf3\xb0\x81\xa8", [this, p] {
    if (auto_edit) auto_edit();
    p->close();
  });
  m->set_item(5, "Reveal...", k_open_glyph, [a, p] {
    bool first = true;
    for_each_selected_edit(a, [&](const std::shared_ptr<photo::Edit> &e) {
      if (first) reveal_in_file_manager(e->photo->path);
      first = false;
    });
    p->close();
  });
  m->set_item(6, "Export...", "\xf3\xb0\x88\x87", [this, p] {
    p->close();
    open_export_album_ui();
  });
  w->gui()->place_at_mouse(*p);
  // set_popup closes the popup recorded before, so a second right click replaces the first menu
  // instead of stacking another on it.
  w->set_popup(p, this);
  w->gui()->add_popup(std::move(popup));
}

// ---- The album export --------------------------------------------------------------------

void GridWorkspace::open_export_album_ui() {
  MainWindow *w = window_of(app);
  // A null app gives a null window, so past this test app can be used without further checks.
  if (!w) return;
  auto popup = std::make_unique<vunt::Popup>();
  popup->placement.pivot_x = popup->placement.pivot_y = 50;
  popup->placement.target_x = popup->placement.target_y = 50;
  // The popup owns the panel. For a sequence in /photos/trip its path is preset to
  // /photos/trip/export_album.
  auto *panel = static_cast<components::ExportPanel *>(popup->add(std::make_unique<components::ExportPanel>()));
  // Without a folder the path starts empty, to be typed.
  if (const photo::EditSequence *seq = current_sequence(app))
    panel->m_path->set_text(forward_slashes((seq->folder / "export_album").string()));
  panel->m_quality->value = float(application_settings(app).export_jpeg_quality.get());
  int count = 0;
  for_each_selected_edit(app, [&](const std::shared_ptr<photo::Edit> &e) {
    panel->add_edit(e);
    ++count;
  });
  panel->set_job_count(count);
  panel->update_preview();
  vunt::Popup *p = popup.get();
  panel->m_queue_button->on_click = [this, panel, p] { queue_album(*panel, p); };
  w->gui()->add_popup(std::move(popup));
}

void GridWorkspace::queue_album(components::ExportPanel &panel, vunt::Popup *popup) {
  const std::filesystem::path folder(panel.m_path->text);
  // The folder comes first: it may be created here even if the settings are refused below, and the
  // next click then finds it in place.
  const corvane::Result<void> ready = prepare_album_directory(folder);
  if (!ready) {
    panel.m_path->flags |= vunt::Component::INVALID;
    report_error(app, ready.error(), ReportError{});
    if (MainWindow *w = window_of(app)) w->request_redraw();
    return;
  }
  panel.m_path->flags &= uint8_t(~vunt::Component::INVALID);
  bool in_range = true;
  const ExportSettings settings = panel.read_settings(&in_range);
  if (!in_range) {
    // The marked field shows what to correct; nothing is queued with a value it cannot hold.
    if (MainWindow *w = window_of(app)) w->request_redraw();
    return;
  }
  Exporter *ex = exporter(app);
  int n = 0;
  // Walks the selection as it is at the click, not the edits added to the panel when it opened.
  // Three edits get the numbers 0, 1 and 2.
  for_each_selected_edit(app, [&](const std::shared_ptr<photo::Edit> &e) {
    if (ex) ex->queue_numbered_export(e, n, settings);
    ++n;
  });
  if (popup) popup->close();
}

}  // namespace pelmora::ui::workspaces
