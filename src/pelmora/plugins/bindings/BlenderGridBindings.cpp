/*
 * Offers keyboard and mouse events to the plugin's shortcuts while the grid workspace is open, and
 * empties the typed text when one takes the event.
 */
#include "pelmora/plugins/bindings/BlenderGridBindings.h"

#include "pelmora/application.h"

namespace pelmora::plugins::bindings {

BlenderGridBindings::BlenderGridBindings(Application *app) : Plugin(app, "GridKeyboardBindings") {
  event_mask = EVENT_INPUT_KEYBOARD | EVENT_INPUT_MOUSE;
}

bool BlenderGridBindings::input_event(const SDL_Event &event) {
  if (!app->in_grid_workspace()) return false;
  if (!run_keyboard_shortcuts(event)) return false;
  typed.clear();
  return true;
}

}  // namespace pelmora::plugins::bindings
