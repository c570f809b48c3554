#include "pelmora/plugins/commands/DebugCommands.h"

#include <cstdio>

#include "pelmora/application_services.h"
#include "pelmora/command.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/ui/main_window.h"

namespace pelmora::plugins::commands {

namespace {
constexpr uint32_t k_all = 0xFFFFFFFFu;

KeyCombination key(SDL_Scancode scancode, uint32_t modifiers = 0) {
  KeyCombination c;
  c.scancode = int32_t(scancode);
  c.modifiers = modifiers;
  return c;
}
}  // namespace

DebugCommands::DebugCommands(Application *app) : Plugin(app, "DebugCommands") {
  event_mask = EVENT_GROUP_APP | EVENT_INPUT_KEYBOARD;
  auto shortcut = std::make_shared<KeyboardShortcut>(k_all, "print ui tree", std::initializer_list<KeyCombination>{key(SDL_SCANCODE_F1)},
                                                     [](Application *a) {
                                                       pelmora::ui::MainWindow *w = main_window(a);
                                                       if (!w) return;
                                                       std::fputs("\n", stdout);
                                                       w->gui()->print_tree();
                                                       std::fputs("\n", stdout);
                                                       std::fflush(stdout);  // a script reads it at once
                                                     });
  shortcuts.push_back(shortcut);
  commands.push_back(shortcut->create_simple_command());
}

}  // namespace pelmora::plugins::commands
