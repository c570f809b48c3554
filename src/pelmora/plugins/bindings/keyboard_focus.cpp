/*
 * Asks the main window's Gui who has focus; while the application or its window is null, the
 * answer is false.
 */
#include "pelmora/plugins/bindings/keyboard_focus.h"

#include "pelmora/application.h"
#include "pelmora/ui/main_window.h"
#include "vunt/Gui.h"

namespace pelmora::plugins::bindings {

bool text_field_has_keyboard(Application *app) {
  return app && app->main_window && app->main_window->gui()->focused_takes_keyboard();
}

}  // namespace pelmora::plugins::bindings
