/*
 * Gives a feature module its default input handling and a switch for continuous updates. By
 * default an event is only offered to the module's shortcuts, and the update does nothing. The
 * switch pairs a flag in the plugin with a count reached through the application, so the two must
 * change together.
 */
#include "pelmora/plugin.h"

#include <spdlog/spdlog.h>

#include "pelmora/application_services.h"
#include "pelmora/command.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/settings.h"

namespace pelmora {

Plugin::Plugin(Application *app_, const char *name_) : app(app_), name(name_) {}

// Members go in reverse order: the shortcuts, then the commands.
Plugin::~Plugin() = default;

bool Plugin::input_event(const SDL_Event &event) { return run_keyboard_shortcuts(event); }

void Plugin::update(float) {}

bool Plugin::request_continuous_updates() {
  // The flag makes a plugin count once at most: two requests in a row raise the count by 1, and a
  // single end call takes it back.
  if (continuous_updates) return false;
  continuous_updates = 1;
  ++animating_plugins(app);
  return true;
}

bool Plugin::end_continuous_updates() {
  if (!continuous_updates) return false;
  continuous_updates = 0;
  --animating_plugins(app);
  return true;
}

bool Plugin::run_keyboard_shortcuts(const SDL_Event &event) {
  if (event.type != SDL_EVENT_KEY_DOWN && event.type != SDL_EVENT_TEXT_INPUT) return false;
  const int workspace = current_workspace(app);
  const auto bindings_type = uint32_t(application_settings(app).bindings_type.get());
  for (const std::shared_ptr<KeyboardShortcut> &shortcut : shortcuts) {
    // A context is a set of workspace bits, so one shortcut can serve several workspaces; without
    // the current one's bit its keys are not even compared.
    if (!(shortcut->context & uint32_t(workspace))) continue;
    bool match = false;
    if (event.type == SDL_EVENT_TEXT_INPUT) {
      for (uint8_t i = 0; i < shortcut->count && !match; ++i)
        match = shortcut->combinations[i].matches_text(bindings_type, event);
    } else {
      match = shortcut->matches_key_down(workspace, bindings_type, event);
    }
    if (!match) continue;
    spdlog::default_logger_raw()->trace("Executing keyboard shortcut {}", shortcut->description);
    post_status_message(app, shortcut->description);
    shortcut->action(app);
    return true;
  }
  return false;
}

}  // namespace pelmora
