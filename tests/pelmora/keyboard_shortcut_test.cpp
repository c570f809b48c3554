/*
 * Builds shortcuts and SDL events by hand and checks how key presses and typed text are matched,
 * shown as text, warned about, turned into commands and dispatched by plugins. The matching tests
 * ask a shortcut or combination directly; the plugin tests go through input_event, with the
 * workspace set on the test application. Contexts and bindings styles are bit masks, and a
 * shortcut applies only where both share a bit with the current values. Where log texts are
 * counted, the capture is created before the code that logs.
 */
#include "pelmora/keyboard_shortcut.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pelmora/command.h"
#include "pelmora/keybinding_conflicts.h"
#include "pelmora/plugin.h"
#include "support/log_capture.h"
#include "test_application.h"

namespace {

using namespace pelmora;

// SDL's group masks hold the left and the right key's bit together, so a combination asking for
// kCtrl can be met by either Ctrl key.
constexpr uint32_t kShift = SDL_KMOD_SHIFT, kCtrl = SDL_KMOD_CTRL, kAlt = SDL_KMOD_ALT;
// All bits set: as a context mask it covers each workspace, as a style mask each bindings style.
constexpr uint32_t kEverywhere = 0xFFFFFFFFu;

// SDL_Event is a union, so it is zeroed as a whole before the key fields are set. Scancode and
// keycode are passed separately, which lets a test set them at odds as a foreign keyboard layout
// does.
SDL_Event key_down(SDL_Scancode scancode, SDL_Keycode key, Uint16 mod = 0, bool repeat = false) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_EVENT_KEY_DOWN;
  e.key.scancode = scancode;
  e.key.key = key;
  e.key.mod = mod;
  e.key.down = true;
  e.key.repeat = repeat;
  return e;
}

SDL_Event text_input(const char *text) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_EVENT_TEXT_INPUT;
  std::strcpy(e.text.text, text);
  return e;
}

// KEY_BY_KEYCODE takes the scancode's place and makes the keycode decide. The styles mask belongs
// to the combination and is separate from the context mask given to the shortcut.
KeyCombination by_key(SDL_Keycode key, uint32_t modifiers = 0, uint32_t styles = kEverywhere) {
  return {styles, modifiers, KEY_BY_KEYCODE, int32_t(key), ""};
}
// Here the physical key decides; the keycode of 0 is not compared with the event's.
KeyCombination by_scancode(SDL_Scancode sc, uint32_t modifiers = 0) { return {kEverywhere, modifiers, sc, 0, ""}; }

// Each modifier group must be held exactly when the combination asks for it. Either Ctrl key
// satisfies "ctrl k", but an added Shift or Alt refuses it, and GUI counts as a group as well. Num
// Lock and Caps Lock are left out of the comparison, otherwise shortcuts would stop working while
// a lock is on.
TEST(KeyboardShortcut, ModifiersAgreePerGroup) {
  KeyboardShortcut ctrl_k(kEverywhere, "ctrl k", {by_key(SDLK_k, kCtrl)}, [](Application *) {});
  KeyboardShortcut shift_x(kEverywhere, "shift x", {by_key(SDLK_x, kShift)}, [](Application *) {});
  struct Case {
    const KeyboardShortcut &shortcut;
    SDL_Event event;
    bool match;
  };
  const Case cases[] = {
      {ctrl_k, key_down(SDL_SCANCODE_K, SDLK_k, SDL_KMOD_LCTRL), true},
      {ctrl_k, key_down(SDL_SCANCODE_K, SDLK_k, SDL_KMOD_RCTRL | SDL_KMOD_NUM | SDL_KMOD_CAPS), true},
      {ctrl_k, key_down(SDL_SCANCODE_K, SDLK_k, SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT), false},
      {ctrl_k, key_down(SDL_SCANCODE_K, SDLK_k), false},
      {ctrl_k, key_down(SDL_SCANCODE_K, SDLK_k, SDL_KMOD_LCTRL | SDL_KMOD_RALT), false},
      {ctrl_k, key_down(SDL_SCANCODE_K, SDLK_j, SDL_KMOD_LCTRL), false},
      {shift_x, key_down(SDL_SCANCODE_X, SDLK_x, SDL_KMOD_RSHIFT), true},
      {shift_x, key_down(SDL_SCANCODE_X, SDLK_x, SDL_KMOD_LSHIFT | SDL_KMOD_LGUI), false},
  };
  // The arguments 1 and 2 are the workspace and the bindings style. Both masks have all bits set
  // here, so only key and modifiers decide.
  for (const Case &c : cases)
    EXPECT_EQ(c.shortcut.matches_key_down(1, 2, c.event), c.match) << c.shortcut.description << " mod " << c.event.key.mod;
}

// The two events are crossed: each agrees with one shortcut and contradicts the other. A matcher
// that looked at the wrong field, or accepted either one, would fail here.
TEST(KeyboardShortcut, ScancodeFollowsThePhysicalKeyKeycodeTheLayout) {
  KeyboardShortcut physical(kEverywhere, "physical", {by_scancode(SDL_SCANCODE_K)}, [](Application *) {});
  KeyboardShortcut layout(kEverywhere, "layout", {by_key(SDLK_k)}, [](Application *) {});
  // The K key on a layout where it types something else, and 'k' typed by another key.
  const SDL_Event k_key_other_letter = key_down(SDL_SCANCODE_K, SDLK_z);
  const SDL_Event other_key_typing_k = key_down(SDL_SCANCODE_B, SDLK_k);
  EXPECT_TRUE(physical.matches_key_down(1, 2, k_key_other_letter));
  EXPECT_FALSE(physical.matches_key_down(1, 2, other_key_typing_k));
  EXPECT_FALSE(layout.matches_key_down(1, 2, k_key_other_letter));
  EXPECT_TRUE(layout.matches_key_down(1, 2, other_key_typing_k));
}

// develop_only has 2 in both masks. Workspace 2 with style 2 passes, workspace 1 fails as 2 & 1 is
// 0, and style 4 fails as 2 & 4 is 0.
TEST(KeyboardShortcut, StylesContextsAndRepeats) {
  KeyboardShortcut develop_only(2, "develop", {by_key(SDLK_g, 0, 2)}, [](Application *) {});
  KeyboardShortcut repeating(kEverywhere, "repeat", {by_key(SDLK_LEFT)}, [](Application *) {}, true);
  const SDL_Event g = key_down(SDL_SCANCODE_G, SDLK_g);
  EXPECT_TRUE(develop_only.matches_key_down(2, 2, g));
  EXPECT_FALSE(develop_only.matches_key_down(1, 2, g));
  EXPECT_FALSE(develop_only.matches_key_down(2, 4, g));  // another bindings style
  // Holding a key down sends events marked as repeats. They match only when the shortcut was built
  // with true as its last argument, as `repeating` was.
  EXPECT_FALSE(develop_only.matches_key_down(2, 2, key_down(SDL_SCANCODE_G, SDLK_g, 0, true)));
  EXPECT_TRUE(repeating.matches_key_down(4, 4, key_down(SDL_SCANCODE_LEFT, SDLK_LEFT, 0, true)));
}

TEST(KeyCombination, TextMatchesTypedTextOnly) {
  const KeyCombination question{kEverywhere, 0, KEY_BY_KEYCODE, 0, "?"};
  EXPECT_TRUE(question.matches_text(2, text_input("?")));
  EXPECT_FALSE(question.matches_text(2, text_input("??")));
  EXPECT_FALSE(question.matches_text(2, text_input("")));
  EXPECT_FALSE(by_key(SDLK_SLASH).matches_text(2, text_input("?")));
  KeyboardShortcut help(kEverywhere, "help", {question}, [](Application *) {});
  // SDL reports the key press and the text it types as separate events. If the press matched too,
  // one "?" could run the action twice.
  EXPECT_FALSE(help.matches_key_down(1, 2, key_down(SDL_SCANCODE_SLASH, SDLK_SLASH, SDL_KMOD_LSHIFT)));
}

// Ctrl and Alt are spelled out, while Shift and GUI appear as private-use glyphs that need a
// matching icon font. Letters are shown in upper case, and Ctrl comes before Shift.
TEST(KeyboardShortcut, ReadableForm) {
  EXPECT_EQ(KeyboardShortcut::to_string(by_key(SDLK_e, kCtrl | kShift)), "Ctrl+\U000F0636 +E");
  EXPECT_EQ(KeyboardShortcut::to_string(by_key(SDLK_RETURN, kAlt)), "Alt+Return");
  EXPECT_EQ(KeyboardShortcut::to_string(by_key(SDLK_a, SDL_KMOD_GUI)), "\U000F05B3+A");
  // Typed text is put in quotes, which keeps a "+" apart from the plus signs that join modifiers
  // and key.
  EXPECT_EQ(KeyboardShortcut::to_string({kEverywhere, 0, KEY_BY_KEYCODE, 0, "+"}), "\"+\"");
}

// The digit 1 by keycode warns with Ctrl but not alone, not with Alt and not when bound by
// scancode. Ctrl with a letter or an arrow key stays quiet, while Shift+Delete does warn.
TEST(KeyboardShortcut, WarnsOnlyForLayoutDependentCombinations) {
  pm_test::LogCapture log;
  KeyboardShortcut::warn_if_non_portable(by_key('1', kCtrl));
  EXPECT_EQ(log.count("Non-portable keyboard shortcut defined: Ctrl+1"), 1u);
  const KeyCombination quiet[] = {by_key(SDLK_z, kCtrl), by_key(SDLK_UP, kCtrl),      by_key('1', kAlt),
                                  by_key('1'),           by_scancode(SDL_SCANCODE_1, kCtrl), by_key(SDLK_RETURN2, kShift)};
  for (const KeyCombination &c : quiet) KeyboardShortcut::warn_if_non_portable(c);
  // The capture keeps adding up, so a count still at 1 shows that none of the six quiet
  // combinations logged anything.
  EXPECT_EQ(log.count("Non-portable"), 1u);
  KeyboardShortcut::warn_if_non_portable(by_key(SDLK_DELETE, kShift));
  EXPECT_EQ(log.count("Non-portable"), 2u);
}

// The command takes its name from the description, with the blank turned into an underscore, and
// its context from the shortcut's mask.
TEST(KeyboardShortcut, SimpleCommandRunsTheAction) {
  pelmora_test::TestApplication app;
  Application *ran_with = nullptr;
  KeyboardShortcut rejected(1, "toggle rejected", {by_key(SDLK_x)}, [&](Application *a) { ran_with = a; });
  std::unique_ptr<FunctionCommand> cmd = rejected.create_simple_command();
  EXPECT_EQ(cmd->names, std::vector<std::string>{"toggle_rejected"});
  EXPECT_EQ(cmd->context, 1);
  EXPECT_FALSE(cmd->accepts_arguments);
  // The extra word is ignored, not refused, although the command accepts no arguments. The action
  // receives the application passed to execute.
  const CommandResult r = cmd->execute("toggle_rejected whatever", app.app());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.message, "ok");
  EXPECT_TRUE(r.close);
  EXPECT_EQ(ran_with, app.app());
}

// Overrides nothing, so the tests below exercise the base class's own event handling and update
// counting.
struct ShortcutPlugin : Plugin {
  ShortcutPlugin(Application *app, const char *name) : Plugin(app, name) {}
};

// Shortcuts are tried in the order they were added and the first match ends the search, so their
// order decides between the three entries on key 1. The description of the one that ran is posted
// as status, and true tells the caller that the event is used up.
TEST(PluginShortcuts, FirstMatchRunsPostsItsStatusAndConsumes) {
  pm_test::LogCapture log;
  pelmora_test::TestApplication app;
  ShortcutPlugin plugin(app.app(), "RatingBindings");
  std::vector<std::string> ran;
  plugin.shortcuts.push_back(std::make_shared<KeyboardShortcut>(
      2, "develop only", std::initializer_list<KeyCombination>{by_scancode(SDL_SCANCODE_1)},
      [&](Application *) { ran.push_back("develop only"); }));
  plugin.shortcuts.push_back(std::make_shared<KeyboardShortcut>(
      kEverywhere, "set rating to 1", std::initializer_list<KeyCombination>{by_scancode(SDL_SCANCODE_1)},
      [&](Application *) { ran.push_back("rating"); }));
  plugin.shortcuts.push_back(std::make_shared<KeyboardShortcut>(
      kEverywhere, "also 1", std::initializer_list<KeyCombination>{by_scancode(SDL_SCANCODE_1)},
      [&](Application *) { ran.push_back("also"); }));
  plugin.shortcuts.push_back(std::make_shared<KeyboardShortcut>(
      kEverywhere, "help", std::initializer_list<KeyCombination>{{kEverywhere, 0, KEY_BY_KEYCODE, 0, "?"}},
      [&](Application *) { ran.push_back("help"); }));

  // Workspace 1 shuts out "develop only", whose context is 2. The second entry runs, and "also 1"
  // behind it is not reached.
  app.workspace = 1;
  EXPECT_TRUE(plugin.input_event(key_down(SDL_SCANCODE_1, '1')));
  EXPECT_EQ(ran, std::vector<std::string>{"rating"});
  EXPECT_EQ(app.statuses, std::vector<std::string>{"set rating to 1"});
  EXPECT_EQ(log.count("trace Executing keyboard shortcut set rating to 1"), 1u);

  // Now the first entry applies and hides the rating shortcut. Typed text takes the same route,
  // and events without a match return false.
  app.workspace = 2;
  EXPECT_TRUE(plugin.input_event(key_down(SDL_SCANCODE_1, '1')));
  EXPECT_TRUE(plugin.input_event(text_input("?")));
  EXPECT_FALSE(plugin.input_event(text_input("!")));
  EXPECT_FALSE(plugin.input_event(key_down(SDL_SCANCODE_2, '2')));
  // The same key as a release: it must not run the shortcut again after the press.
  SDL_Event up = key_down(SDL_SCANCODE_1, '1');
  up.type = SDL_EVENT_KEY_UP;
  EXPECT_FALSE(plugin.input_event(up));
  EXPECT_EQ(ran, (std::vector<std::string>{"rating", "develop only", "help"}));
}

// A plugin holds at most one request, and the result tells whether the call changed anything. The
// second request from `a` is not counted, so a single end call takes the total from 2 to 1.
TEST(PluginContinuousUpdates, CountOncePerPlugin) {
  pelmora_test::TestApplication app;
  ShortcutPlugin a(app.app(), "a"), b(app.app(), "b");
  EXPECT_TRUE(a.request_continuous_updates());
  EXPECT_FALSE(a.request_continuous_updates());
  EXPECT_TRUE(b.request_continuous_updates());
  EXPECT_EQ(app.animating, 2);
  EXPECT_TRUE(a.end_continuous_updates());
  EXPECT_FALSE(a.end_continuous_updates());
  EXPECT_EQ(app.animating, 1);
}

// Two shortcuts conflict when key and modifiers are equal and both their contexts and their styles
// share a bit. For X, grid (1) meets rating (all bits) and rating meets dev (2), but grid and dev
// do not meet as 1 & 2 is 0. The Y pair is kept apart by styles 1 and 2, which leaves two
// conflicts.
TEST(KeybindingConflicts, EachConflictingPairIsLoggedOnce) {
  pm_test::LogCapture log;
  pelmora_test::TestApplication app;
  ShortcutPlugin grid(app.app(), "GridBindings"), rating(app.app(), "RatingBindings"), dev(app.app(), "DevelopBindings");
  auto add = [](Plugin &p, uint32_t context, KeyCombination c) {
    p.shortcuts.push_back(std::make_shared<KeyboardShortcut>(context, "s", std::initializer_list<KeyCombination>{c},
                                                             [](Application *) {}));
  };
  add(grid, 1, by_key(SDLK_x));
  add(rating, kEverywhere, by_key(SDLK_x));             // conflicts with grid
  add(dev, 2, by_key(SDLK_x));                          // conflicts with rating only
  add(dev, kEverywhere, by_key(SDLK_x, SDL_KMOD_LSHIFT));  // modifiers compare as whole values
  add(grid, 1, by_key(SDLK_x, kShift));
  add(grid, 1, by_key(SDLK_y, 0, 1));
  add(rating, 1, by_key(SDLK_y, 0, 2));                 // other bindings style
  const int conflicts = check_keybinding_conflicts({&grid, &rating, &dev});
  EXPECT_EQ(conflicts, 2);
  EXPECT_EQ(log.count("Conflicting keybindings in: GridBindings and RatingBindings: X"), 1u);
  EXPECT_EQ(log.count("Conflicting keybindings in: RatingBindings and DevelopBindings: X"), 1u);
  // Counting by the common prefix shows that no further pair was logged and none was logged twice.
  EXPECT_EQ(log.count("Conflicting keybindings"), 2u);
}

}  // namespace
