/*
 * Decides whether an SDL event triggers a shortcut and renders combinations as readable text. A
 * combination takes one of two paths: with a text it is matched by matches_text alone, without one
 * by matches_key_down alone. Matching only answers yes or no; running the action is left to the
 * caller or to the command from create_simple_command.
 */
#include "pelmora/keyboard_shortcut.h"

#include <algorithm>
#include <cstring>

#include <spdlog/spdlog.h>

#include "corvane/common/assert.h"
#include "pelmora/command.h"

namespace pelmora {

namespace {
constexpr std::array<uint32_t, 4> kModifierGroups{SDL_KMOD_SHIFT, SDL_KMOD_GUI, SDL_KMOD_CTRL, SDL_KMOD_ALT};

// Each group is reduced to held or not held. Both Shift bits (3) agree with left Shift alone (1),
// while an extra Ctrl in the event makes the combination fail.
bool modifiers_agree(uint32_t a, uint32_t b) {
  return std::all_of(kModifierGroups.begin(), kModifierGroups.end(),
                     [&](uint32_t group) { return bool(a & group) == bool(b & group); });
}
}  // namespace

// Reads event.text without looking at the event type, so the caller must pass a text input event.
// The whole typed string has to be equal, and modifiers are not compared.
bool KeyCombination::matches_text(uint32_t bindings_type, const SDL_Event &event) const {
  if (!(bindings_types & bindings_type) || text.empty()) return false;
  return std::strcmp(event.text.text, text.c_str()) == 0;
}

KeyboardShortcut::KeyboardShortcut(uint32_t context_, std::string description_,
                                   std::initializer_list<KeyCombination> combos,
                                   std::function<void(Application *)> action_, bool allow_repeat_)
    : context(context_), description(std::move(description_)), allow_repeat(allow_repeat_), action(std::move(action_)) {
  // Checked before the copy, because the loop writes into a fixed array without a bound of its
  // own.
  CV_ASSERT(combos.size() <= combinations.size(), "A keyboard shortcut holds at most 8 combinations.");
  for (const KeyCombination &c : combos) combinations[count++] = c;
}

bool KeyboardShortcut::matches_key_down(int workspace, uint32_t bindings_type, const SDL_Event &event) const {
  if (event.key.repeat && !allow_repeat) return false;
  if (!(context & uint32_t(workspace))) return false;
  for (uint8_t i = 0; i < count; ++i) {
    const KeyCombination &c = combinations[i];
    if (!(c.bindings_types & bindings_type) || !c.text.empty()) continue;
    // A scancode names the key's position, a key code what the current layout puts there; just one
    // of them is compared.
    const bool key = c.scancode != KEY_BY_KEYCODE ? c.scancode == int32_t(event.key.scancode)
                                                  : c.keycode == int32_t(event.key.key);
    if (key && modifiers_agree(c.modifiers, event.key.mod)) return true;
  }
  return false;
}

std::string KeyboardShortcut::to_string(const KeyCombination &c) {
  std::string s;
  if (c.modifiers & SDL_KMOD_CTRL) s += "Ctrl+";
  if (c.modifiers & SDL_KMOD_SHIFT) s += "\U000F0636 +";
  if (c.modifiers & SDL_KMOD_ALT) s += "Alt+";
  if (c.modifiers & SDL_KMOD_GUI) s += "\U000F05B3+";
  // A scancode is translated through the current keyboard layout, so the same combination can show
  // another name after a layout change.
  const SDL_Keycode key = c.scancode == KEY_BY_KEYCODE
                              ? SDL_Keycode(c.keycode)
                              : SDL_GetKeyFromScancode(SDL_Scancode(c.scancode), Uint16(c.modifiers), false);
  s += SDL_GetKeyName(key);
  if (!c.text.empty()) s += "\"" + c.text + "\"";
  return s;
}

void KeyboardShortcut::warn_if_non_portable(const KeyCombination &c) {
  constexpr uint32_t kCtrlOrShift = 0x1 | 0x4 | 0x20 | 0x40 | 0x80 | (1u << 30);
  if (!(c.modifiers & kCtrlOrShift)) return;
  const int32_t k = c.keycode;
  // Keycode 0, the default of a combination bound by scancode, is not reported. Ctrl with "c" is
  // silent as well, while Ctrl with "[" reaches the log.
  if (k == 0 || k == SDLK_BACKSPACE || k == SDLK_TAB || k == SDLK_RETURN || k == SDLK_ESCAPE || k == SDLK_SPACE ||
      (k >= 'a' && k <= 'z'))
    return;
  constexpr std::array<SDL_Keycode, 9> kPortable{SDLK_HOME, SDLK_PAGEUP, SDLK_END,  SDLK_PAGEDOWN, SDLK_RIGHT,
                                                 SDLK_LEFT, SDLK_DOWN,   SDLK_UP,   SDLK_RETURN2};
  if (std::find(kPortable.begin(), kPortable.end(), k) != kPortable.end()) return;
  spdlog::default_logger_raw()->error("Non-portable keyboard shortcut defined: {}", to_string(c));
}

std::unique_ptr<FunctionCommand> KeyboardShortcut::create_simple_command() const {
  std::string name = description;
  std::replace(name.begin(), name.end(), ' ', '_');
  auto command = std::make_unique<FunctionCommand>(int32_t(context), std::move(name));
  // The action is copied into the callback, so the command keeps working after the shortcut is
  // gone. The action returns nothing, hence the fixed "ok".
  command->set_callback([action = action](const std::string &, Application *app) -> CommandResult {
    action(app);
    return {0, "ok", true};
  });
  return command;
}

}  // namespace pelmora
