/*
 * Runs an adjustment as a mode driven by keys and the mouse. A shortcut made from a row of m_table
 * starts it: the selected edits are backed up, the pointer is captured and input is taken ahead of
 * the UI. Mouse motion and the wheel then change the models, while key presses choose which slider
 * of the row they drive. A left click, a lost focus or a workspace switch keeps the result; Escape
 * and the middle or right button restore the backups first. Both exits run through end_adjusting,
 * which posts the final edit events and gives the pointer back.
 */
#include "pelmora/plugins/bindings/BlenderDevelopBindings.h"

#include <algorithm>
#include <array>

#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/plugins/bindings/BlenderUsageHints.h"
#include "pelmora/plugins/ui/UsageHints.h"
#include "pelmora/settings.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "vunt/Gui.h"

namespace pelmora::plugins::bindings::blender {

namespace {

namespace groups = corvane::adjustment_groups;
using pelmora::ui::workspaces::DevelopWorkspace;
constexpr uint32_t k_blender_style = 2;

// Null without a main window or when the workspace is of another type, so callers have to test the
// result.
DevelopWorkspace *develop_workspace(Application *app) {
  return app->main_window ? dynamic_cast<DevelopWorkspace *>(app->main_window->develop_workspace.get()) : nullptr;
}

// The walk starts at the component itself, so a component counts as inside itself; null is inside
// nothing.
bool inside(const vunt::Component *c, const vunt::Component *ancestor) {
  for (; c; c = c->parent)
    if (c == ancestor) return true;
  return false;
}

// The camera's white of the edit's photo, for a white-balance change of a model without one.
std::optional<Eigen::Vector2d> as_shot_white(photo::Edit &edit) {
  // The answer is read from a throwaway model, so the white balance in the edit's own adjustments
  // is not set here.
  corvane::AdjustmentsModel probe;
  probe.source_illuminant.mode = corvane::SourceIlluminant::Mode::CAMERA_GUESS;
  if (!edit.fill_source_illuminant(&probe, true)) return std::nullopt;
  return probe.source_illuminant.xy;
}

void add_options(EnumSettingT<BehaviorVariant> &s) {
  using V = BehaviorVariant;
  s.add_option(V::PAIR_CYCLE_DEDICATED_KEY, "PAIR_CYCLE_DEDICATED_KEY",
               "One slider at a time: Dedicated keys for sliders in pairs",
               "Sliders in pairs accessed with dedicated keys.", "\U000F006A" "RFV TGV");
  s.add_option(V::PAIR_CYCLE_TOGGLE_SAME_KEY, "PAIR_CYCLE_TOGGLE_SAME_KEY",
               "One slider at a time: Switch between sliders in pairs by repeating the same key.",
               "Sliders in pairs accessed with by repeating the same key.", "\U000F006A RFV");
  s.add_option(V::PAIR_SIMUL_1MOUSEXY_2SHIFT_MOUSEXY, "PAIR_SIMUL_1MOUSEXY_2SHIFT_MOUSEXY",
               "One slider at a time: Mouse motion and holding \x03key-up(\U000F0636 )\x02 to access the secondary "
               "slider",
               "Primary slider: mouse.  Secondary slider: \x03key-up(\U000F0636 )\x02 + Mouse.",
               "\U000F037D\U000F01BE / \x03key-up(\U000F0636 )\x02+\U000F037D\U000F01BE");
  s.add_option(V::PAIR_SIMUL_1MOUSEY_2MOUSEX, "PAIR_SIMUL_1MOUSEY_2MOUSEX",
               "Both sliders at once: Vertical and horizontal mouse motion",
               "Primary slider: mouse vertical.  Secondary slider: mouse horizontal.",
               "\U000F037D\U000F0E79 / \U000F037D\U000F0E73");
  s.add_option(V::PAIR_SIMUL_1MOUSEXY_2SCROLL, "PAIR_SIMUL_1MOUSEXY_2SCROLL",
               "Both sliders at once: Mouse motion and scrolling", "Primary slider: mouse.  Secondary slider: scroll.",
               "\U000F037D\U000F01BE / \U000F1D0C");
}

}  // namespace

// The callback changes one edit's model and returns the groups it touched; 0 means untouched, so
// that edit is neither marked nor announced. The return value is that of the last edit visited,
// not a union: results of 4 and then 0 give 0. A caller that needs them all has to collect them in
// the callback, as apply does.
uint64_t make_adjustment(Application *app,
                         const std::function<uint64_t(photo::Edit &, corvane::AdjustmentsModel *)> &change) {
  uint64_t last = 0;
  app->for_each_selected_edit([&](const std::shared_ptr<photo::Edit> &edit) {
    last = change(*edit, edit->adjustments.get());
    if (last == 0) return;
    edit->adjustments->m_modified_groups |= last;
    if (app->event_bus) app->event_bus->e_edit_adjusted(edit, last, false);
  });
  return last;
}

bool matches_key(const SDL_KeyboardEvent &key, SDL_Keycode keycode, uint16_t modifiers) {
  if (key.key != keycode) return false;
  // Each constant holds the left and the right bit, so both sides are reduced to a bool: left Ctrl
  // alone satisfies SDL_KMOD_CTRL. All four kinds must agree, so an extra Shift prevents the
  // match, while Caps Lock has no influence.
  for (uint16_t pair : {SDL_KMOD_SHIFT, SDL_KMOD_CTRL, SDL_KMOD_ALT, SDL_KMOD_GUI})
    if (bool(key.mod & pair) != bool(modifiers & pair)) return false;
  return true;
}

BlenderDevelopBindings::BlenderDevelopBindings(Application *app_)
    : Plugin(app_, "DevelopBindingsBlender"),
      bindings_blender_variant("bindings_blender_variant", BehaviorVariant::PAIR_SIMUL_1MOUSEXY_2SCROLL) {
  // Window events and workspace switches as well: the pointer must not stay captured.
  event_mask = EVENT_INPUT_KEYBOARD | EVENT_INPUT_MOUSE | EVENT_GROUP_APP | EVENT_GROUP_WORKSPACE | EVENT_INPUT_OTHER;
  shortcuts.push_back(std::make_shared<KeyboardShortcut>(
      pelmora::ui::workspaces::DEVELOP, "Go to Grid",
      std::initializer_list<KeyCombination>{{k_blender_style, 0, KEY_BY_KEYCODE, SDLK_TAB, {}}}, [](Application *a) {
        if (a->main_window) a->main_window->show_grid_workspace();
      }));
  if (plugins::ui::UsageHints *hints = plugins::ui::UsageHints::of(app)) {
    hints->m_hints.push_back(std::make_unique<UH_BlenderInDevelop>(this));
    hints->m_hints.push_back(std::make_unique<UH_BlenderInGrid>(this));
  }
  // The rows refer to the panel's slider components, so the develop workspace has to exist by now;
  // otherwise no rows are made here and the loop below registers no adjustment keys.
  if (DevelopWorkspace *ws = develop_workspace(app); ws && ws->m_adjustments)
    m_table = make_key_table(*ws->m_adjustments);
  // The rows stay where they are from here on: the shortcuts point at them.
  for (SimpleKeyMapping &row : m_table) {
    const KeyCombination key{k_blender_style, row.modifiers, KEY_BY_KEYCODE, int32_t(row.key), {}};
    KeyboardShortcut::warn_if_non_portable(key);
    SimpleKeyMapping *r = &row;
    shortcuts.push_back(std::make_shared<KeyboardShortcut>(
        pelmora::ui::workspaces::GRID | pelmora::ui::workspaces::DEVELOP, row.label,
        std::initializer_list<KeyCombination>{key}, [this, r](Application *) { start_adjusting(r); }));
  }
  app->settings->register_setting(&bindings_blender_variant);
  bindings_blender_variant.m_tags |= TAG_INPUT;
  bindings_blender_variant.m_type_name = "BlenderBindingVariant";
  bindings_blender_variant.m_icon = "\U000F00AB";
  bindings_blender_variant.m_help =
      "Lets you choose between a couple of ways to edit pictures with the Blender-style bindings.";
  add_options(bindings_blender_variant);
}

// Covers destruction in the middle of an adjustment. If the pointer is still captured, the window
// system must outlive this plugin.
BlenderDevelopBindings::~BlenderDevelopBindings() { release_pointer(); }

bool BlenderDevelopBindings::input_event(const SDL_Event &event) {
  // Another window takes the keyboard and mouse: what was reached is kept, as a slider drag does.
  if (m_adjusting && event.type == SDL_EVENT_WINDOW_FOCUS_LOST) {
    end_adjusting();
    return false;
  }
  if (!app->in_grid_workspace() && !app->in_develop_workspace()) return false;
  // Outside an adjustment the shortcuts are all there is, and one of them may call
  // start_adjusting.
  if (!m_adjusting || !m_current) return run_keyboard_shortcuts(event);
  switch (event.type) {
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      if (event.button.button == SDL_BUTTON_LEFT) {
        end_adjusting();
        return true;
      }
      if (event.button.button == SDL_BUTTON_MIDDLE || event.button.button == SDL_BUTTON_RIGHT) {
        cancel_adjusting();
        return true;
      }
      return run_keyboard_shortcuts(event);
    case SDL_EVENT_KEY_DOWN:
      // Escape leaves whatever modifier is held (Shift drives a secondary slider).
      if (event.key.key == SDLK_ESCAPE) {
        cancel_adjusting();
        return true;
      }
      // A held key sends repeats, which would flip a pair of sliders back and forth. Every key
      // down is consumed, matched or not, so no shortcut runs during an adjustment.
      if (!event.key.repeat) select_slot(event.key);
      return true;
    // The release and the typed text of keys pressed during the adjustment are swallowed as well,
    // so a slider key does not also count as text input.
    case SDL_EVENT_KEY_UP:
    case SDL_EVENT_TEXT_INPUT:
    case SDL_EVENT_TEXT_EDITING:
      return true;
    case SDL_EVENT_MOUSE_MOTION:
    case SDL_EVENT_MOUSE_WHEEL:
      apply(event);
      return true;
    default:
      return run_keyboard_shortcuts(event);
  }
}

// The change made so far is kept, as with a left click.
void BlenderDevelopBindings::e_workspace_switched(int, int) {
  if (m_adjusting) end_adjusting();
}

void BlenderDevelopBindings::start_adjusting(SimpleKeyMapping *row) {
  // A running adjustment is never replaced by another row; it has to end first. Without a focused
  // edit nothing starts and no state has changed yet.
  if (!row || row == m_current || m_adjusting) return;
  const std::shared_ptr<photo::Edit> focused = app->get_focused_edit();
  if (!focused) return;
  DevelopWorkspace *ws = develop_workspace(app);
  if (ws && row->kind == AdjustmentKind::CROP) ws->m_crop_editing_level.retarget(1);

  // Reset on each start; an index of -1 means that the whole photo is adjusted and not a gradient.
  m_gradient_index = -1;
  m_overlay_raised = false;
  if (ws && app->in_develop_workspace() && ws->m_canvas->m_gradients.phase > 0.8f &&
      ws->m_canvas->m_gradients.selected != -1) {
    const corvane::AdjustmentsModel &m = *focused->adjustments;
    const int selected = ws->m_canvas->m_gradients.selected;
    if (selected >= 0 && size_t(selected) < m.linear_gradients.size() + m.elliptical_gradients.size())
      m_gradient_index = selected;
    ws->m_gradient_overlay_level.retarget(2);
    m_overlay_raised = true;
  }

  // From here on this plugin sees input before the UI, so motion and clicks do not reach the
  // sliders under the pointer. end_adjusting sets it back to 0.
  input_layer = 1;
  m_adjusting = true;
  m_current = row;
  // A set of slot bits: 1 is the row's first slider, 2 its second.
  m_active_slots = 1;
  m_backups.clear();
  m_backup_index.clear();
  app->for_each_selected_edit([&](const std::shared_ptr<photo::Edit> &edit) {
    // An edit met twice keeps its first backup. The index is the position the new entry is about
    // to take, so it has to be read before emplace_back. The raw pointer works as a key because
    // the backup shares ownership of the edit.
    if (!m_backup_index.try_emplace(edit.get(), m_backups.size()).second) return;
    Backup &b = m_backups.emplace_back(Backup{edit, *edit->adjustments, {}});
    // Found once per edit at the start, so that later mouse events have a white to begin from when
    // the model holds none.
    if (row->kind == AdjustmentKind::TEMPERATURE_TINT && !edit->adjustments->source_illuminant.xy)
      b.change.as_shot_white = as_shot_white(*edit);
  });

  if (::pelmora::ui::MainWindow *w = app->main_window.get()) {
    vunt::Gui &gui = *w->gui();
    // System and window are remembered so that release_pointer needs no main window. The position
    // is read before relative mode starts, since it is where the pointer returns to.
    m_pointer_system = &gui.window_system();
    m_pointer_window = gui.window;
    m_pointer_system->mouse_state(&m_saved_mouse[0], &m_saved_mouse[1]);
    m_pointer_system->set_relative_mouse_mode(m_pointer_window, true);
  }
  update_slider_highlights();
  if (app->event_bus) app->event_bus->e_app_adjusting_changed();
  if (app->main_window && app->in_develop_workspace()) app->main_window->request_redraw();
}

void BlenderDevelopBindings::end_adjusting() {
  if (!m_adjusting) return;
  // The state is cleared before any event goes out, so a handler that calls back into
  // end_adjusting or cancel_adjusting returns at once.
  m_adjusting = false;
  m_active_slots = 0;
  m_current = nullptr;
  // Moved into a local so that the list stays whole for the final events while the member is
  // already empty.
  const std::vector<Backup> touched = std::move(m_backups);
  m_backups.clear();
  m_backup_index.clear();
  DevelopWorkspace *ws = develop_workspace(app);
  m_gradient_index = -1;
  if (m_overlay_raised && ws) ws->m_gradient_overlay_level.retarget(1);
  m_overlay_raised = false;
  // With m_adjusting false no row counts as current, so this call removes every mark.
  update_slider_highlights();
  if (ws) ws->m_crop_editing_level.retarget(0);
  // The edits touched at the start, whatever the workspace shows now.
  for (const Backup &backup : touched)
    if (app->event_bus) app->event_bus->e_edit_adjusted(backup.edit, m_accumulated_groups, true);
  input_layer = 0;
  // Cleared only after the loop, because each final event carries the groups gathered over the
  // whole adjustment.
  m_accumulated_groups = 0;
  release_pointer();
  if (app->event_bus) app->event_bus->e_app_adjusting_changed();
  if (app->main_window && app->in_develop_workspace()) app->main_window->request_redraw();
}

// Restores the models before ending, so the final events announce the restored values and
// listeners catch up with them.
void BlenderDevelopBindings::cancel_adjusting() {
  if (!m_adjusting) return;
  for (const Backup &backup : m_backups) backup.edit->adjustments->copy_from(backup.model);
  end_adjusting();
}

void BlenderDevelopBindings::release_pointer() {
  // A null system means that the pointer is not captured. Clearing it below makes a second call do
  // nothing, so the destructor does not move the mouse after a normal end.
  if (!m_pointer_system) return;
  m_pointer_system->warp_mouse(m_pointer_window, m_saved_mouse[0], m_saved_mouse[1]);
  m_pointer_system->set_relative_mouse_mode(m_pointer_window, false);
  m_pointer_system = nullptr;
  m_pointer_window = nullptr;
}

// Turns a key press into the set of active slots. A key that fits nothing leaves the selection as
// it is and posts no event.
void BlenderDevelopBindings::select_slot(const SDL_KeyboardEvent &key) {
  const int32_t v = variant();
  const SimpleKeyMapping &row = *m_current;
  // In a row of one item the row's own key flips between the two sliders of its pair, 1 to 2 and
  // back. Other keys are ignored there.
  if ((v & k_toggle_same_key) && row.count == 1) {
    if (key.key != row.key || row.items[0].kind != ElementKind::PAIR) return;
    m_active_slots = m_active_slots == 1 ? 2 : 1;
  } else {
    int chosen = -1;
    // slot is the number of the item's first slider, the sum of the slot counts before it: with
    // counts of 2 and 1, the items start at 0 and 2. It has to be advanced before i, as it needs
    // the count of the item just passed.
    for (int i = 0, slot = 0; i < row.count && chosen < 0; slot += slot_count(row.items[size_t(i)], v), ++i) {
      const KeyMappingItem &item = row.items[size_t(i)];
      if (item.kind != ElementKind::PAIR || !(v & k_cycle)) {
        if (item.key1.matches(key)) chosen = slot;
      } else if (v & k_dedicated_key) {
        // Scancodes first: a physical key wins over a typed one.
        auto by_scancode = [&](const KeySpec &s) {
          // A spec without a physical key holds KEY_BY_KEYCODE here and must not be compared. In
          // the same way a keycode of 0 marks an unused one below.
          return s.scancode != KEY_BY_KEYCODE && s.scancode == int32_t(key.scancode);
        };
        auto by_keycode = [&](const KeySpec &s) { return s.keycode != 0 && s.keycode == int32_t(key.key); };
        if (by_scancode(item.key2)) chosen = slot + 1;
        else if (by_scancode(item.key1)) chosen = slot;
        else if (by_keycode(item.key2)) chosen = slot + 1;
        else if (by_keycode(item.key1)) chosen = slot;
      } else if (item.key1.matches(key)) {
        // Repeating the key alternates: with slot 0 active it picks slot 1, and the next press
        // finds bit 0 clear and picks slot 0 again. Coming from another item, it starts with the
        // first slider.
        chosen = (m_active_slots & (1u << slot)) ? slot + 1 : slot;
      }
    }
    // m_active_slots has 8 bits, so a slot of 8 or more would be cut to an empty set.
    if (chosen < 0 || chosen >= 8) return;
    m_active_slots = uint8_t(1u << chosen);
  }
  update_slider_highlights();
  if (app->event_bus) app->event_bus->e_app_adjusting_changed();
}

// Looks the gradient up afresh on each call, because the lists may have changed since the start.
// The pointer leads into a vector of the focused edit's model, so use it at once and do not keep
// it.
corvane::GradientDelta *BlenderDevelopBindings::gradient_delta() const {
  if (m_gradient_index < 0) return nullptr;
  const std::shared_ptr<photo::Edit> edit = app->get_focused_edit();
  if (!edit) return nullptr;
  corvane::AdjustmentsModel &m = *edit->adjustments;
  const size_t i = size_t(m_gradient_index);
  if (i < m.linear_gradients.size()) return &m.linear_gradients[i].delta;
  // Indexes count the linear gradients first and then the elliptical ones: with 2 linear and 3
  // elliptical, index 3 is elliptical 1. The subtraction cannot wrap, since smaller indexes have
  // already returned.
  if (i - m.linear_gradients.size() < m.elliptical_gradients.size())
    return &m.elliptical_gradients[i - m.linear_gradients.size()].delta;
  return nullptr;
}

void BlenderDevelopBindings::apply(const SDL_Event &event) {
  const int32_t v = variant();
  bool shift = false;
  if (::pelmora::ui::MainWindow *w = app->main_window.get()) {
    sdl3::WindowSystem &system = w->gui()->window_system();
    // Mouse motion and wheel events carry no modifier state, so Shift is polled from the window
    // system.
    shift = system.key_down(SDL_SCANCODE_LSHIFT) || system.key_down(SDL_SCANCODE_RSHIFT);
  }
  ChangeInput input;
  input.deltas = element_deltas(*m_current, m_active_slots, v, event, shift);
  input.wheel_y = event.type == SDL_EVENT_MOUSE_WHEEL ? event.wheel.y : 0.0f;
  input.variant = v;

  if (m_gradient_index >= 0) {
    // The mask may have gone meanwhile; then nothing changes, not the whole photo.
    corvane::GradientDelta *delta = gradient_delta();
    const std::shared_ptr<photo::Edit> edit = app->get_focused_edit();
    if (!delta || !edit) return;
    apply_gradient_change(m_current->kind, *delta, input.deltas);
    // Collected over all events for the final one; the event posted below names only this step's
    // group.
    m_accumulated_groups |= groups::GRADIENTS;
    edit->adjustments->m_modified_groups |= groups::GRADIENTS;
    if (app->event_bus) app->event_bus->e_edit_adjusted(edit, groups::GRADIENTS, false);
    return;
  }
  const AdjustmentKind kind = m_current->kind;
  make_adjustment(app, [&](photo::Edit &edit, corvane::AdjustmentsModel *model) -> uint64_t {
    // Only the edits whose models were kept at the start: a cancel must be able to restore.
    const auto it = m_backup_index.find(&edit);
    if (it == m_backup_index.end()) return 0;
    // The change state belongs to the edit's backup and is passed on from one mouse event to the
    // next, so each edit continues from its own.
    const uint64_t changed = apply_change(kind, *model, input, m_backups[it->second].change);
    m_accumulated_groups |= changed;
    return changed;
  });
}

// Visits every row and not just the current one, so that marks from an earlier selection are
// removed. Along the way it gathers the box around the current row's controls, active or not, to
// scroll them into view.
void BlenderDevelopBindings::update_slider_highlights() {
  const int32_t v = variant();
  DevelopWorkspace *ws = develop_workspace(app);
  const vunt::Component *panel = ws ? ws->m_adjustments : nullptr;
  bool any = false;
  vunt::vec2 lo{0, 0}, hi{0, 0};
  for (SimpleKeyMapping &row : m_table) {
    for (int i = 0; i < row.count; ++i) {
      const KeyMappingItem &item = row.items[size_t(i)];
      for (const bool secondary : {false, true}) {
        vunt::Component *c = secondary ? item.second : item.first;
        if (!c) continue;
        const bool current = m_adjusting && &row == m_current;
        const bool on = current && control_active(row, i, secondary, m_active_slots, v);
        // Only the MARKED bit changes; hover and other flags stay as they are.
        c->flags = uint8_t(on ? c->flags | vunt::Component::MARKED : c->flags & ~vunt::Component::MARKED);
        if (on) c->highlight(2);
        if (!current || !panel || !inside(c, panel)) continue;
        const vunt::vec2 p = c->position_relative_to(panel);
        // The first control sets the box, and later ones only widen it.
        lo = any ? vunt::vec2{std::min(lo.x, p.x), std::min(lo.y, p.y)} : p;
        hi = any ? vunt::vec2{std::max(hi.x, p.x + c->size.x), std::max(hi.y, p.y + c->size.y)} : p + c->size;
        any = true;
      }
    }
  }
  // any is set only for controls inside the panel, so ws and panel are not null when it is true.
  if (any && hi.y > lo.y && ws->m_adjustments_scroller) {
    // Adds 25 above and below, kept within the panel: controls from 10 to 60 in a panel 400 high
    // give 0 to 85.
    vunt::Rectangle r{{lo.x, std::max(0.0f, lo.y - 25)}, {hi.x, std::min(panel->size.y, hi.y + 25)}};
    ws->m_adjustments_scroller->scroll_to_make_visible(r, 0.25f);
  }
  if (app->main_window && app->in_develop_workspace()) app->main_window->request_redraw();
}

}  // namespace pelmora::plugins::bindings::blender
