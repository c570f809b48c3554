// The input visualiser: what merges into one label and what starts a new one, the label
// texts with their prefixes and counts, and the fading.
#include "pelmora/plugins/ui/UserInputVisualizer.h"

#include <gtest/gtest.h>

#include "window_fixture.h"

namespace {

using pelmora::plugins::ui::InputLabel;
using pelmora::plugins::ui::UserInputVisualizer;
using pelmora_test::WindowFixture;

// Feeds hand-made SDL events to the plugin and compares the labels it gives back, newest first,
// with the expected texts and fades. SDL timestamps are in nanoseconds, so the helpers take
// milliseconds and multiply by this factor. The current time is passed to take_labels as an
// argument, so fading is tested without waiting. Recording must be on before events are sent,
// which the fixture's constructor sees to. take_labels also drops expired records, so a test has
// to ask for times in rising order.
constexpr uint64_t k_ms = 1000000;

// The repeat flag stays false, so a held key is imitated by several equal key-down events, and
// merging cannot rest on that flag.
SDL_Event key(SDL_Keycode k, Uint16 mod, uint64_t t_ms) {
  SDL_Event e{};
  e.type = SDL_EVENT_KEY_DOWN;
  e.key.key = k;
  e.key.mod = mod;
  e.key.down = true;
  e.common.timestamp = t_ms * k_ms;
  return e;
}
// SDL's mouse button events have no modifier field, which is why the shift-click test sets the
// keyboard state on the fixture's system instead.
SDL_Event press(Uint8 button, uint64_t t_ms) {
  SDL_Event e{};
  e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
  e.button.button = button;
  e.button.down = true;
  e.common.timestamp = t_ms * k_ms;
  return e;
}
SDL_Event wheel(float y, uint64_t t_ms) {
  SDL_Event e{};
  e.type = SDL_EVENT_MOUSE_WHEEL;
  e.wheel.y = y;
  e.common.timestamp = t_ms * k_ms;
  return e;
}

struct VisualizerFixture : WindowFixture {
  VisualizerFixture() : plugin(app()) { plugin.ui_show_user_input.set(true); }
  std::vector<std::string> texts(uint64_t now_ms) {
    std::vector<std::string> out;
    for (const InputLabel &l : plugin.take_labels(now_ms * k_ms)) out.push_back(l.text);
    return out;
  }
  UserInputVisualizer plugin;
};

TEST(UserInputVisualizer, MergesOnlyWithTheNewestLabel) {
  struct Case {
    const char *what;
    std::vector<SDL_Event> events;
    std::vector<std::string> newest_first;
  };
  // Equal neighbours merge into a count, but scrolls add up: 1 and 1.5 give 2.5, and the turn to
  // -1 starts a new label. A modifier pressed alone shows just its own name, without its own
  // prefix, although its bit is set in mod.
  const Case cases[] = {
      {"a held key", {key(SDLK_a, 0, 0), key(SDLK_a, 0, 30), key(SDLK_a, 0, 60)}, {"A (x3)"}},
      {"A, B, A", {key(SDLK_a, 0, 0), key(SDLK_b, 0, 10), key(SDLK_a, 0, 20)}, {"A", "B", "A"}},
      {"the same key with other modifiers", {key(SDLK_a, 0, 0), key(SDLK_a, SDL_KMOD_LCTRL, 10)}, {"Ctrl-A", "A"}},
      {"three scrolls up", {wheel(1, 0), wheel(1, 10), wheel(1, 20)}, {"Scroll 3.0"}},
      {"reversing the scroll", {wheel(1, 0), wheel(1.5f, 10), wheel(-1, 20)}, {"Scroll -1.0", "Scroll 2.5"}},
      {"a double click", {press(1, 0), press(1, 10)}, {"Button Left (x2)"}},
      {"buttons by name or number", {press(2, 0), press(3, 10), press(5, 20)},
       {"Button 5", "Button Right", "Button Middle"}},
      {"a modifier key alone", {key(SDLK_LSHIFT, SDL_KMOD_LSHIFT, 0), key(SDLK_RGUI, SDL_KMOD_RGUI, 10)},
       {"Right Meta", "Left Shift"}},
      {"every prefix in its order",
       {key(SDLK_x, SDL_KMOD_RSHIFT | SDL_KMOD_LCTRL | SDL_KMOD_RALT | SDL_KMOD_LGUI, 0)},
       {"Shift-Ctrl-Alt-Win-X"}},
  };
  for (const Case &c : cases) {
    // A new fixture for each row keeps the records of one row from merging with the next.
    VisualizerFixture f;
    // Returning false leaves the event unconsumed, so showing input does not take it away from
    // others.
    for (const SDL_Event &e : c.events) EXPECT_FALSE(f.plugin.input_event(e));
    EXPECT_EQ(f.texts(100), c.newest_first) << c.what;
  }
}

TEST(UserInputVisualizer, ShiftClickTakesTheKeyboardState) {
  VisualizerFixture f;
  f.system.mods = SDL_KMOD_LSHIFT;
  f.plugin.input_event(press(1, 0));
  EXPECT_EQ(f.texts(10), std::vector<std::string>{"Shift-Button Left"});
}

TEST(UserInputVisualizer, NothingIsRecordedWhileOff) {
  VisualizerFixture f;
  f.plugin.ui_show_user_input.set(false);
  f.plugin.input_event(key(SDLK_a, 0, 0));
  EXPECT_TRUE(f.plugin.m_records.empty());
}

TEST(UserInputVisualizer, LabelsFadeOutWithinTwoAndAHalfSeconds) {
  VisualizerFixture f;
  f.plugin.input_event(key(SDLK_a, 0, 0));
  f.plugin.input_event(key(SDLK_b, 0, 1000));
  struct Step {
    uint64_t now_ms;
    std::vector<float> fades;  // newest first
  };
  // The fade is 2.5 minus the age in seconds, at most 1, and the newest label's is multiplied by
  // 1.5. At 2000 ms the older label is 2.0 s old and has 0.5. At 2600 ms the newer one is 1.6 s
  // old and has 0.9 times 1.5.
  const Step steps[] = {
      {1000, {1.5f, 1.0f}},
      {1500, {1.5f, 1.0f}},
      {2000, {1.5f, 0.5f}},
      {2600, {1.5f * 0.9f}},  // the older one is gone after 2.5 s
      {3400, {1.5f * 0.1f}},
      {3600, {}},
  };
  for (const Step &s : steps) {
    std::vector<float> fades;
    for (const InputLabel &l : f.plugin.take_labels(s.now_ms * k_ms)) fades.push_back(l.fade);
    // Stops on a different count, because the loop below indexes both lists by the same position.
    ASSERT_EQ(fades.size(), s.fades.size()) << s.now_ms;
    for (size_t i = 0; i < fades.size(); ++i) EXPECT_NEAR(fades[i], s.fades[i], 1e-4) << s.now_ms;
  }
  EXPECT_TRUE(f.plugin.m_records.empty());
}

TEST(UserInputVisualizer, KeepsRedrawingWhileLabelsAreShownThenStops) {
  VisualizerFixture f;
  f.plugin.input_event(key(SDLK_a, 0, 0));
  EXPECT_EQ(f.plugin.continuous_updates, 1);
  // Cleared by hand, so that only the following update can have requested the redraw.
  f.gui().redraw_pending = false;
  f.plugin.update(0.1f);
  EXPECT_TRUE(f.gui().redraw_pending);  // the fade moves on
  f.plugin.m_records.clear();
  // With no records left, update must take back the count raised by the key press, or the
  // interface would go on redrawing with nothing to show.
  f.plugin.update(0.1f);
  EXPECT_EQ(f.plugin.continuous_updates, 0);
}

}  // namespace
