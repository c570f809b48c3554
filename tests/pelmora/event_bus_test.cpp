/*
 * Drives an event bus with plugins that record their calls, then compares the record with the
 * expected one. A test gives its probes a mask of event groups and input kinds, hands them to
 * set_plugins, then fires hooks or SDL events. All probes of a test write to the fixture's one
 * vector, so the order between plugins is checked along with the calls themselves. Masks can also
 * change later, through subscribe and unsubscribe.
 */
#include "pelmora/event_bus.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_application.h"

namespace {

using namespace pelmora;

SDL_Event event_of(Uint32 type) {
  // SDL_Event is a union, so the whole of it is zeroed before the type is set; no handler then
  // reads indeterminate bytes.
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  return e;
}

// Records what reaches it into a log shared by all probes.
struct Probe : Plugin {
  Probe(Application *app, const char *name, uint64_t mask, std::vector<std::string> &log, bool consume = false)
      : Plugin(app, name), log(log), consume(consume) {
    // The mask is in place before a test hands the probe to set_plugins.
    event_mask = mask;
  }
  bool input_event(const SDL_Event &e) override {
    log.push_back(std::string(name) + ":input:" + std::to_string(e.type));
    // The return value tells the bus whether to stop offering the event; the entry is logged
    // either way.
    return consume;
  }
  void e_app_quit_requested() override { log.push_back(std::string(name) + ":quit"); }
  void e_grid_selection_changed(int i) override { log.push_back(std::string(name) + ":grid:" + std::to_string(i)); }
  void e_workspace_switched(int a, int b) override {
    log.push_back(std::string(name) + ":switched:" + std::to_string(a) + ">" + std::to_string(b));
  }
  void e_edit_adjusted(EditRef edit, uint64_t groups, bool final) override {
    log.push_back(std::string(name) + ":adjusted:" + std::to_string(groups) + (final ? ":final" : ""));
  }
  // A reference to the fixture's vector, which outlives the probes because they are locals of the
  // test body.
  std::vector<std::string> &log;
  bool consume;
};

class EventBusTest : public ::testing::Test {
 protected:
  // Must stay above the bus: members are initialised in order of declaration, and the bus is built
  // from this application.
  pelmora_test::TestApplication app;
  EventBus bus{app.app()};
  std::vector<std::string> log;
};

TEST_F(EventBusTest, HooksReachTheirGroupInCreationOrder) {
  Probe a(app.app(), "a", EVENT_GROUP_APP | EVENT_GROUP_GRID, log);
  Probe b(app.app(), "b", EVENT_GROUP_APP, log);
  Probe c(app.app(), "c", EVENT_GROUP_WORKSPACE | EVENT_GROUP_EDIT, log);
  bus.set_plugins({&a, &b, &c});
  bus.e_app_quit_requested();
  bus.e_grid_selection_changed(7);
  bus.e_workspace_switched(1, 2);
  bus.e_edit_adjusted(nullptr, 0x80, true);
  bus.e_develop_next_photo();  // nobody listens
  // Both listeners of the application group come first, in the order given to set_plugins. The
  // groups value 0x80 is logged in decimal as 128, and the develop hook leaves no entry.
  EXPECT_EQ(log, (std::vector<std::string>{"a:quit", "b:quit", "a:grid:7", "c:switched:1>2", "c:adjusted:128:final"}));
  EXPECT_EQ(bus.all_plugins.size(), 3u);
}

TEST_F(EventBusTest, InputKindsFollowTheEventType) {
  struct Case {
    Uint32 type;
    uint64_t kind;
  };
  const Case cases[] = {
      {SDL_EVENT_KEY_DOWN, EVENT_INPUT_KEYBOARD},       {SDL_EVENT_KEY_UP, EVENT_INPUT_KEYBOARD},
      {SDL_EVENT_TEXT_INPUT, EVENT_INPUT_KEYBOARD},     {SDL_EVENT_KEYMAP_CHANGED, EVENT_INPUT_KEYBOARD},
      {SDL_EVENT_TEXT_EDITING, EVENT_INPUT_OTHER},      {SDL_EVENT_MOUSE_MOTION, EVENT_INPUT_MOUSE},
      {SDL_EVENT_MOUSE_WHEEL, EVENT_INPUT_MOUSE},       {SDL_EVENT_GAMEPAD_AXIS_MOTION, EVENT_INPUT_GAMEPAD},
      {SDL_EVENT_GAMEPAD_REMAPPED, EVENT_INPUT_GAMEPAD}, {SDL_EVENT_WINDOW_FOCUS_GAINED, EVENT_INPUT_OTHER},
      {SDL_EVENT_DROP_FILE, EVENT_INPUT_OTHER},         {SDL_EVENT_QUIT, EVENT_INPUT_OTHER},
  };
  // The streamed type names the failing row, as EXPECT lets the loop go on.
  for (const Case &c : cases) EXPECT_EQ(EventBus::input_kind(c.type), c.kind) << c.type;
}

TEST_F(EventBusTest, InputGoesToListenersOfItsKindUntilConsumed) {
  Probe keys_mouse(app.app(), "km", EVENT_INPUT_KEYBOARD | EVENT_INPUT_MOUSE, log);
  Probe eater(app.app(), "eater", EVENT_INPUT_KEYBOARD, log, true);
  Probe late(app.app(), "late", EVENT_INPUT_KEYBOARD | EVENT_INPUT_GAMEPAD, log);
  Probe deaf(app.app(), "deaf", 0, log);
  bus.set_plugins({&keys_mouse, &eater, &late, &deaf});

  // km sees the key and passes it on, then eater consumes it, so late is not asked although it
  // listens for keys.
  EXPECT_TRUE(bus.input_event(event_of(SDL_EVENT_KEY_DOWN)));
  EXPECT_FALSE(bus.input_event(event_of(SDL_EVENT_MOUSE_MOTION)));
  EXPECT_FALSE(bus.input_event(event_of(SDL_EVENT_GAMEPAD_BUTTON_DOWN)));
  // Text editing counts as another kind of input, which no probe here listens for.
  EXPECT_FALSE(bus.input_event(event_of(SDL_EVENT_TEXT_EDITING)));
  // The numbers are SDL's event types in decimal: 768 is key down (0x300), 1024 mouse motion
  // (0x400) and 1617 gamepad button down (0x651).
  EXPECT_EQ(log, (std::vector<std::string>{"km:input:768", "eater:input:768", "km:input:1024", "late:input:1617"}));
}

TEST_F(EventBusTest, InputLayersSplitTheOffers) {
  Probe before(app.app(), "before", EVENT_INPUT_KEYBOARD, log);
  Probe after(app.app(), "after", EVENT_INPUT_KEYBOARD, log);
  // A probe on layer 1 is offered events before the UI; the other keeps its default layer and is
  // served by input_event. Each call therefore reaches one probe, though both listen for keys.
  before.input_layer = 1;
  bus.set_plugins({&before, &after});
  bus.input_event_before_ui(event_of(SDL_EVENT_KEY_DOWN));
  bus.input_event(event_of(SDL_EVENT_KEY_UP));
  EXPECT_EQ(log, (std::vector<std::string>{"before:input:768", "after:input:769"}));
}

TEST_F(EventBusTest, SuppressCountBlocksEverything) {
  Probe p(app.app(), "p", EVENT_GROUP_APP | EVENT_INPUT_KEYBOARD, log, true);
  p.input_layer = 0;
  bus.set_plugins({&p});
  // A counter, so blocks can nest; delivery resumes below once it is back at 0.
  bus.suppress_count++;
  bus.e_app_quit_requested();
  // The probe would consume the key, so false shows that it was not asked.
  EXPECT_FALSE(bus.input_event(event_of(SDL_EVENT_KEY_DOWN)));
  EXPECT_FALSE(bus.input_event_before_ui(event_of(SDL_EVENT_KEY_DOWN)));
  EXPECT_TRUE(log.empty());
  bus.suppress_count--;
  bus.e_app_quit_requested();
  EXPECT_EQ(log, std::vector<std::string>{"p:quit"});
}

TEST_F(EventBusTest, SubscribeTakesOneBitAndNeverTwice) {
  Probe p(app.app(), "p", 0, log);
  Probe q(app.app(), "q", EVENT_GROUP_APP, log);
  bus.set_plugins({&q, &p});
  bus.subscribe(&p, EVENT_GROUP_APP);
  bus.subscribe(&p, EVENT_GROUP_APP);
  bus.subscribe(&p, EVENT_GROUP_APP | EVENT_GROUP_GRID);  // two bits: ignored
  bus.subscribe(&p, 0x100);                                // no such group
  bus.e_app_quit_requested();
  bus.e_grid_selection_changed(1);
  // One entry for p despite two subscriptions, and no grid entry: the two-bit mask was dropped as
  // a whole, not applied in part.
  EXPECT_EQ(log, (std::vector<std::string>{"q:quit", "p:quit"}));

  log.clear();
  bus.unsubscribe(&q, EVENT_GROUP_APP);
  // Removing a listener that is already gone changes nothing, and p keeps its place.
  bus.unsubscribe(&q, EVENT_GROUP_APP);
  bus.e_app_quit_requested();
  EXPECT_EQ(log, std::vector<std::string>{"p:quit"});
}

}  // namespace
