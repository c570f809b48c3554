/*
 * Binds keys to focus moves, selection, album export, rotation and tile size in the photo grid,
 * and Ctrl+wheel to tile size. The constructor fills the shortcut list; most actions look the grid
 * workspace up each time they run and do nothing without one. input_event offers an event to that
 * list first, and only an unclaimed wheel event in the grid goes on to accumulate_wheel. That
 * method keeps a fading sum between events, so small wheel movements add up to whole tile-size
 * steps.
 */
#include "pelmora/plugins/bindings/GridBindings.h"

#include <cmath>

#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "vunt/Gui.h"
#include "pelmora/ui/main_window.h"

namespace pelmora::plugins::bindings {

namespace {

using pelmora::ui::workspaces::GridWorkspace;
using Dir = pelmora::ui::components::Masonry::Direction;
constexpr uint32_t k_all = 0xFFFFFFFFu;

// The third field would hold a scancode; KEY_BY_KEYCODE there makes the keycode count instead, so
// these keys follow the layout's letters.
KeyCombination key(SDL_Keycode k, uint32_t styles = k_all, uint32_t mods = 0) {
  return {styles, mods, KEY_BY_KEYCODE, int32_t(k), {}};
}
// Keycode 0 leaves the text as the only thing to match, so + and - need no fixed key or modifier.
KeyCombination text(const char *t) { return {k_all, 0, KEY_BY_KEYCODE, 0, t}; }

// The workspace is fetched on each key press rather than captured, so no pointer to it is kept in
// the shortcut list.
template <typename F>
std::function<void(Application *)> on_grid(F f) {
  return [f](Application *a) {
    if (GridWorkspace *ws = a->grid_workspace()) f(a, *ws);
  };
}

// The edit is rotated before the event goes out, so listeners already find the new orientation.
void rotate(Application *a, bool right) {
  a->for_each_selected_edit([a, right](const std::shared_ptr<pelmora::photo::Edit> &e) {
    right ? e->rotate_right() : e->rotate_left();
    a->event_bus->e_edit_adjusted(e, 0x80, true);
  });
}

}  // namespace

GridBindings::GridBindings(Application *app) : Plugin(app, "GridBindings") {
  event_mask = EVENT_INPUT_KEYBOARD | EVENT_INPUT_MOUSE;
  // The leading 1 is the grid's bit in the workspace mask; the zoom keys pass 2 for develop and
  // the rating keys 3 for both. `repeat` is set just for the focus moves, so holding a key down
  // walks the grid but does not toggle or rotate again and again.
  auto add = [this](const char *description, std::initializer_list<KeyCombination> keys,
                    std::function<void(Application *)> action, bool repeat = false) {
    shortcuts.push_back(std::make_shared<KeyboardShortcut>(1, description, keys, std::move(action), repeat));
  };
  // Counts 0 without a sequence. Home and End test it first, since End on an empty grid would
  // otherwise ask for tile -1.
  auto filtered_count = [](Application *a) { return a->sequence ? int(a->sequence->filtered.size()) : 0; };
  add("Go to first", {key(SDLK_HOME)}, on_grid([filtered_count](Application *a, GridWorkspace &ws) {
        if (filtered_count(a) > 0) ws.focus_tile(0);
      }));
  add("Go to last", {key(SDLK_END)}, on_grid([filtered_count](Application *a, GridWorkspace &ws) {
        if (filtered_count(a) > 0) ws.focus_tile(filtered_count(a) - 1);
      }));
  auto step = [](Dir d, int n) { return on_grid([d, n](Application *, GridWorkspace &ws) { ws.step_focus(d, n); }); };
  add("Move up a lot", {key(SDLK_PAGEUP), key(SDLK_u, 4, SDL_KMOD_CTRL)}, step(Dir::UP, 5), true);
  add("Move down a lot", {key(SDLK_PAGEDOWN), key(SDLK_d, 4, SDL_KMOD_CTRL)}, step(Dir::DOWN, 5), true);
  add("Move up", {key(SDLK_UP), key(SDLK_k, 4)}, step(Dir::UP, 1), true);
  add("Move down", {key(SDLK_DOWN), key(SDLK_j, 4)}, step(Dir::DOWN, 1), true);
  add("Move left", {key(SDLK_LEFT), key(SDLK_h, 4)}, step(Dir::LEFT, 1), true);
  add("Move right", {key(SDLK_RIGHT), key(SDLK_l, 4)}, step(Dir::RIGHT, 1), true);
  add("Clear selection", {key(SDLK_ESCAPE)},
      on_grid([](Application *, GridWorkspace &ws) { ws.grid_masonry->select_only_focussed_tile(true); }));
  add("(De)Select all", {key(SDLK_a, 2), key(SDLK_a, 5, SDL_KMOD_CTRL)},
      on_grid([](Application *a, GridWorkspace &ws) {
        // Sizes decide the direction: with 12 tiles, 12 selected falls back to the focussed one,
        // while 11 selected still selects all.
        if (ws.get_selection().size() == ws.grid_masonry->num_tiles()) {
          ws.grid_masonry->select_only_focussed_tile(true);
          a->post_status_message("Deselect all");
        } else {
          ws.grid_masonry->select_all(true);
          a->post_status_message("Select all");
        }
      }));
  add("Export selected photos as album...", {key(SDLK_e, 2, SDL_KMOD_CTRL)},
      on_grid([](Application *, GridWorkspace &ws) { ws.open_export_album_ui(); }));
  // Rotation is not wrapped in on_grid because it reaches the selected edits through the
  // application and needs no workspace.
  add("Rotate left", {key(SDLK_r, 2, SDL_KMOD_CTRL), key(SDLK_r, 4)}, [](Application *a) { rotate(a, false); });
  add("Rotate right", {key(SDLK_r, 2, SDL_KMOD_CTRL | SDL_KMOD_SHIFT), key(SDLK_r, 4, SDL_KMOD_SHIFT)},
      [](Application *a) { rotate(a, true); });
  add("Open photo in Develop", {key(SDLK_RETURN), key(SDLK_TAB, 2)},
      on_grid([](Application *, GridWorkspace &ws) { ws.develop_focussed(); }));
  add("Zoom in", {text("+")}, on_grid([](Application *, GridWorkspace &ws) { ws.grid_masonry->increase_tile_size(); }));
  add("Zoom out", {text("-")}, on_grid([](Application *, GridWorkspace &ws) { ws.grid_masonry->decrease_tile_size(); }));
}

// Returns at most one step per call and keeps the remainder. Three quick events of 0.4 sum to
// about 1.2, so the third returns 1 and leaves about 0.2; a single 3 returns 1 and leaves 2 for
// later events.
int GridBindings::accumulate_wheel(uint64_t timestamp_ns, float amount) {
  // Timestamps are in nanoseconds, dt in seconds. The old sum decays by exp(-0.5 dt), to about 61
  // % after one second, so a leftover from an earlier scroll hardly affects a later one.
  const double dt = double(timestamp_ns - last_wheel_time) * 1e-9;
  last_wheel_time = timestamp_ns;
  wheel_accumulator = float(wheel_accumulator * std::exp(-0.5 * dt) + amount);
  if (wheel_accumulator > 1) {
    wheel_accumulator -= 1;
    return 1;
  }
  if (wheel_accumulator < -1) {
    wheel_accumulator += 1;
    return -1;
  }
  return 0;
}

bool GridBindings::input_event(const SDL_Event &event) {
  if (run_keyboard_shortcuts(event)) return true;
  if (!app->in_grid_workspace() || event.type != SDL_EVENT_MOUSE_WHEEL) return false;
  // With a main window the modifier state comes from its window system, otherwise straight from
  // SDL.
  const bool ctrl = app->main_window ? (app->main_window->gui()->window_system().mod_state() & SDL_KMOD_CTRL) != 0
                                     : (SDL_GetModState() & SDL_KMOD_CTRL) != 0;
  if (!ctrl) return false;
  GridWorkspace *ws = app->grid_workspace();
  const int step = accumulate_wheel(event.wheel.timestamp, event.wheel.y);
  if (ws && step > 0) ws->grid_masonry->increase_tile_size();
  if (ws && step < 0) ws->grid_masonry->decrease_tile_size();
  // Ctrl+wheel is consumed even when no full step came out, so partial movements do not scroll
  // something else.
  return true;
}

}  // namespace pelmora::plugins::bindings
