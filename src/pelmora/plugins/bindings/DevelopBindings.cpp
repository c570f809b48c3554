/*
 * Registers the shortcuts for stepping through photos, showing panels, rotating, pasting,
 * exporting and automatic edits, and runs them on keyboard events. The constructor builds the list
 * once; each shortcut has a context mask, a description, an action and key combinations, and each
 * combination names the styles it belongs to, so one action can have different keys in different
 * styles. Learning and applying automatic edits share m_auto_edit, so what one request learned is
 * still there for the next.
 */
#include "pelmora/plugins/bindings/DevelopBindings.h"

#include <string>

#include "pelmora/application.h"
#include "pelmora/command.h"
#include "pelmora/event_bus.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/plugins/bindings/keyboard_focus.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"

namespace pelmora::plugins::bindings {

namespace {

using pelmora::ui::workspaces::DevelopWorkspace;

// Styles are a bit mask, so all bits set puts a combination in every style, while 1, 2 or 4 picks
// a single one.
constexpr uint32_t k_every_style = 0xFFFFFFFFu;
constexpr uint32_t k_grid = 1, k_develop = 2;
constexpr uint32_t k_shift = SDL_KMOD_SHIFT, k_ctrl = SDL_KMOD_CTRL, k_alt = SDL_KMOD_ALT;

// The scancode stays at KEY_BY_KEYCODE, so these shortcuts follow the typed letter and not the
// key's position.
KeyCombination key(uint32_t styles, uint32_t modifiers, SDL_Keycode keycode) {
  KeyCombination c{styles, modifiers, KEY_BY_KEYCODE, int32_t(keycode), {}};
  KeyboardShortcut::warn_if_non_portable(c);
  return c;
}

DevelopWorkspace *develop_workspace(Application *app) {
  return app->main_window ? dynamic_cast<DevelopWorkspace *>(app->main_window->develop_workspace.get()) : nullptr;
}

// The workspace is looked up at each key press and not at registration, so shortcuts can be
// registered before a window exists. Without a develop workspace the action does nothing.
template <typename F>
std::function<void(Application *)> on_develop(F f) {
  return [f](Application *app) {
    if (DevelopWorkspace *ws = develop_workspace(app)) f(*ws);
  };
}

}  // namespace

DevelopBindings::DevelopBindings(Application *app) : Plugin(app, "DevelopBindings") {
  event_mask = EVENT_INPUT_KEYBOARD;
  auto make = [](uint32_t context, const char *description, std::initializer_list<KeyCombination> keys,
                std::function<void(Application *)> action) {
    return std::make_shared<KeyboardShortcut>(context, description, keys, std::move(action));
  };
  // The arrow works in every style; style 4 adds N and style 2 adds Space, and the same two keys
  // with Shift go back.
  shortcuts.push_back(make(k_develop, "Next photo",
                          {key(k_every_style, 0, SDLK_RIGHT), key(4, 0, SDLK_n), key(2, 0, SDLK_SPACE)},
                          [](Application *a) {
                            if (a->event_bus) a->event_bus->e_develop_next_photo();
                          }));
  shortcuts.push_back(make(k_develop, "Previous photo",
                          {key(k_every_style, 0, SDLK_LEFT), key(4, k_shift, SDLK_n), key(2, k_shift, SDLK_SPACE)},
                          [](Application *a) {
                            if (a->event_bus) a->event_bus->e_develop_previous_photo();
                          }));
  // The text says "preset panel", but the pane is the right-hand one (histogram, adjustments).
  shortcuts.push_back(make(k_develop, "Open/Collapase preset panel",
                          {key(4, 0, SDLK_TAB), key(1, 0, SDLK_TAB), key(2, k_shift, SDLK_a)},
                          on_develop([](DevelopWorkspace &ws) { ws.set_right_panel_shown(!ws.is_right_panel_shown()); })));
  // Both panes follow the left one, so a mixed state ends with both shown or both hidden.
  shortcuts.push_back(make(k_develop, "Toggle all panels",
                          {key(4, k_shift, SDLK_TAB), key(1, k_shift, SDLK_TAB), key(2, k_shift, SDLK_n),
                           key(2, k_shift, SDLK_TAB)},
                          on_develop([](DevelopWorkspace &ws) {
                            // Read once, before either pane changes: with the left pane shown and
                            // the right one hidden, this is false and both end up hidden.
                            const bool shown = !ws.is_left_panel_shown();
                            ws.set_left_panel_shown(shown);
                            ws.set_right_panel_shown(shown);
                          })));
  shortcuts.push_back(make(k_develop, "Rotate left", {key(4, k_ctrl, SDLK_r), key(2, k_ctrl, SDLK_r)},
                          on_develop([](DevelopWorkspace &ws) { ws.rotate_left(); })));
  shortcuts.push_back(make(k_develop, "Rotate right",
                          {key(4, k_ctrl | k_shift, SDLK_r), key(2, k_ctrl | k_shift, SDLK_r)},
                          on_develop([](DevelopWorkspace &ws) { ws.rotate_right(); })));
  shortcuts.push_back(make(k_develop, "Paste from previous",
                          {key(4, k_ctrl, SDLK_p), key(2, k_ctrl | k_shift, SDLK_v), key(1, k_ctrl | k_shift, SDLK_v)},
                          on_develop([](DevelopWorkspace &ws) { ws.copy_adjustments_from_previous(); })));
  shortcuts.push_back(make(k_develop, "Export develop photo", {key(k_every_style, k_ctrl | k_shift, SDLK_e)},
                          on_develop([](DevelopWorkspace &ws) { ws.export_current_edit(); })));

  // Held in a variable because it serves twice, as a command and as a shortcut. Two selected edits
  // of one photo ask for the extraction twice.
  std::shared_ptr<KeyboardShortcut> extract =
      make(k_grid | k_develop, "extract features", {key(2, 0, SDLK_f), key(4, 0, SDLK_e), key(1, 0, SDLK_e)},
          [](Application *a) {
            a->for_each_selected_edit([a](const std::shared_ptr<photo::Edit> &edit) {
              // The extraction reports its own failures; nobody waits for it here.
              if (edit && edit->photo) a->extract_features(edit->photo, {});
            });
          });
  // The command must be created before the move below, which leaves extract empty.
  commands.push_back(extract->create_simple_command());
  shortcuts.push_back(std::move(extract));

  // This action and the next capture the plugin itself, so they must not run after it is
  // destroyed.
  shortcuts.push_back(make(k_grid | k_develop, "AutoEdit",
                          {key(4, k_ctrl, SDLK_e), key(1, k_alt, SDLK_e), key(2, k_alt, SDLK_e)},
                          [this](Application *) { auto_edit_selected(); }));
  shortcuts.push_back(make(k_grid | k_develop, "AutoEdit: Learn", {key(k_every_style, k_alt | k_shift, SDLK_e)},
                          [this](Application *) { learn_from_selected(); }));
}

DevelopBindings::~DevelopBindings() = default;

void DevelopBindings::auto_edit_selected() {
  app->for_each_selected_edit([this](const std::shared_ptr<photo::Edit> &edit) {
    if (edit) m_auto_edit.auto_edit(app, edit);
  });
}

// Every request learns afresh from the photos selected now.
void DevelopBindings::learn_from_selected() {
  // The edits below are learned one at a time into the same object, so clearing comes first or
  // earlier selections would still count. With nothing selected, the old parameters are dropped
  // and nothing replaces them.
  m_auto_edit.clear_learned_params();
  app->for_each_selected_edit([this](const std::shared_ptr<photo::Edit> &edit) {
    if (edit) m_auto_edit.learn_auto_edit(app, edit);
  });
}

bool DevelopBindings::input_event(const SDL_Event &event) {
  // Has to come before the shortcuts: several are bare keys such as N, E or Space, which would
  // otherwise act while the user types into a field.
  if (text_field_has_keyboard(app)) return false;
  return run_keyboard_shortcuts(event);
}

}  // namespace pelmora::plugins::bindings
