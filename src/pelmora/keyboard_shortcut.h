// KeyboardShortcut: up to eight key combinations bound to one action of the application.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/sdl/sdl3.h"

namespace pelmora {

class Application;
class FunctionCommand;

// Scancode value that means: compare the key code.
inline constexpr int32_t KEY_BY_KEYCODE = 512;

struct KeyCombination {
  uint32_t bindings_types = 0xFFFFFFFFu;  // values of `bindings_type` it applies to
  uint32_t modifiers = 0;                 // SDL modifier bits, both sides written
  int32_t scancode = KEY_BY_KEYCODE;
  int32_t keycode = 0;                    // compared only when scancode is 512
  std::string text;                       // non-empty: matches typed text instead of a key

  bool matches_text(uint32_t bindings_type, const SDL_Event &event) const;
};

class KeyboardShortcut {
 public:
  KeyboardShortcut(uint32_t context, std::string description, std::initializer_list<KeyCombination> combinations,
                   std::function<void(Application *)> action, bool allow_repeat = false);

  // Modifiers agree per group (Shift, Ctrl, Alt, Gui), either side; lock keys are ignored.
  bool matches_key_down(int workspace, uint32_t bindings_type, const SDL_Event &event) const;

  // "Ctrl+", Shift and Gui icons, "Alt+", the key's name, a text in double quotes.
  static std::string to_string(const KeyCombination &combination);
  // Logs a combination whose meaning depends on the keyboard layout.
  static void warn_if_non_portable(const KeyCombination &combination);
  // A command named after the description (blanks as '_') that runs the action.
  std::unique_ptr<FunctionCommand> create_simple_command() const;

  uint32_t context;  // workspace mask; 0xFFFFFFFF everywhere
  std::string description;
  bool allow_repeat;
  std::array<KeyCombination, 8> combinations;
  uint8_t count = 0;
  std::function<void(Application *)> action;
};

}  // namespace pelmora
