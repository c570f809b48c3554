/*
 * Compares the key combinations of different plugins pair by pair and reports those that coincide
 * in a shared workspace.
 */
#include "pelmora/keybinding_conflicts.h"

#include <spdlog/spdlog.h>

#include "pelmora/keyboard_shortcut.h"
#include "pelmora/plugin.h"

namespace pelmora {

namespace {
// Modifiers compare as whole values here, unlike key matching.
bool same_binding(const KeyCombination &a, const KeyCombination &b) {
  // A binding for left Shift and one for either Shift differ here, although one key press can
  // trigger both. The keycode has to agree even when a scancode decides the match.
  return (a.bindings_types & b.bindings_types) && a.modifiers == b.modifiers && a.scancode == b.scancode &&
         a.keycode == b.keycode && a.text == b.text;
}
}  // namespace

int check_keybinding_conflicts(const std::vector<Plugin *> &plugins) {
  int conflicts = 0;
  for (size_t i = 0; i < plugins.size(); ++i) {
    for (size_t j = i + 1; j < plugins.size(); ++j) {
      // A plugin listed twice would otherwise conflict with itself.
      if (plugins[i] == plugins[j]) continue;
      for (const auto &sa : plugins[i]->shortcuts) {
        for (const auto &sb : plugins[j]->shortcuts) {
          // Contexts are bit masks: 1 and 2 share no workspace, 1 and 3 do.
          if (!(sa->context & sb->context)) continue;
          for (uint8_t a = 0; a < sa->count; ++a) {
            for (uint8_t b = 0; b < sb->count; ++b) {
              if (!same_binding(sa->combinations[a], sb->combinations[b])) continue;
              ++conflicts;
              spdlog::default_logger_raw()->error("Conflicting keybindings in: {} and {}: {}", plugins[i]->name,
                                                  plugins[j]->name, KeyboardShortcut::to_string(sa->combinations[a]));
            }
          }
        }
      }
    }
  }
  return conflicts;
}

}  // namespace pelmora
