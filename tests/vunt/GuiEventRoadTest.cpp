// The Gui's event road: hover enter and leave, focus and drag with capture, synthetic motion
// before presses, keys with and without keys-first, wheel, popups closing on outside presses
// and Escape, relative-motion remainders, and cursors.
#include <gtest/gtest.h>

#include "vunt/Container.h"
#include "vunt/Gui.h"
#include "vunt/Popup.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

TEST(GuiEventRoad, EventsBeforeARootAreNotConsumed) {
  test_support::FakeWindowSystem system;
  Gui gui(nullptr, system);
  EXPECT_FALSE(gui.handle_event(motion(1, 1)));
}

TEST(GuiEventRoad, HoverSendsLeaveAndEnterOnlyToTheChangedPartOfThePath) {
  GuiFixture f;
  std::vector<std::string> log;
  Container *box = place<Container>(*f.root, 0, 0, 200, 200);
  box->add_listener([&](Event e) {
    if (!e.sdl) log.push_back(e.enter ? "box:enter" : "box:leave");
    return false;
  });
  place(*box, 10, 10, 20, 20, &log, "a");
  place(*box, 50, 10, 20, 20, &log, "b");
  f.send(motion(15, 15));
  EXPECT_EQ(log, (std::vector<std::string>{"box:enter", "a:enter", "a:motion"}));
  log.clear();
  f.send(motion(55, 15));  // to the sibling: the common parent hears nothing
  EXPECT_EQ(log, (std::vector<std::string>{"a:leave", "b:enter", "b:motion"}));
  log.clear();
  SDL_Event leave{};
  leave.type = SDL_EVENT_WINDOW_MOUSE_LEAVE;
  f.send(leave);
  // Then, like every event, it goes through the tree at the last mouse position.
  EXPECT_EQ(log, (std::vector<std::string>{"b:leave", "box:leave", "b:other"}));
  EXPECT_EQ(f.gui.hovered, nullptr);
}

TEST(GuiEventRoad, AnEmptySpotSendsTheRootAnEnterAtEveryMotion) {
  GuiFixture f;
  int enters = 0;
  f.root->add_listener([&](Event e) {
    enters += e.enter;
    return false;
  });
  for (int i = 0; i < 3; ++i) f.send(motion(300 + float(i), 250));
  EXPECT_EQ(enters, 3);
}

TEST(GuiEventRoad, PressesFocusAndDrag) {
  struct Case {
    const char *name;
    uint8_t flags;
    bool focus, drag;
  } cases[] = {
      {"focusable", Component::FOCUSABLE, true, false},
      {"draggable only", Component::DRAGGABLE, false, false},
      {"both", Component::FOCUSABLE | Component::DRAGGABLE, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GuiFixture f;
    Probe *p = place(*f.root, 10, 10, 20, 20);
    p->flags |= c.flags;
    f.send(motion(15, 15));
    f.send(button(true, 15, 15));
    EXPECT_EQ(f.gui.focused == p, c.focus);
    EXPECT_EQ(f.gui.dragged == p, c.drag);
    // A release anywhere ends a drag and goes to what was dragged, consumed.
    const int ups = p->count("up");
    EXPECT_EQ(f.send(button(false, 300, 250)), c.drag);
    EXPECT_EQ(p->count("up") - ups, c.drag ? 1 : 0);
    EXPECT_EQ(f.gui.dragged, nullptr);
  }
}

TEST(GuiEventRoad, AContainerTakesTheDragItStartsFromItsOwnPress) {
  GuiFixture f;
  auto *box = place<Container>(*f.root, 10, 10, 100, 100);
  std::vector<std::string> seen;
  box->add_listener([&](Event e) {
    seen.push_back(e.drag_lost ? "lost" : Probe::describe(e));
    if (!e.sdl || e.sdl->type != SDL_EVENT_MOUSE_BUTTON_DOWN) return e.sdl && e.sdl->type != SDL_EVENT_KEY_DOWN;
    f.gui.start_drag(box);
    return true;
  });
  Probe *other = place(*f.root, 200, 200, 50, 50);
  f.send(button(true, 50, 50));
  ASSERT_EQ(f.gui.dragged, box);
  // Outside the box, over another component: motion and the release still reach the box.
  seen.clear();
  EXPECT_TRUE(f.send(motion(220, 220)));
  EXPECT_TRUE(f.send(button(false, 220, 220)));
  EXPECT_EQ(seen, (std::vector<std::string>{"motion", "up"}));
  EXPECT_EQ(other->count("motion") + other->count("up"), 0);
  EXPECT_EQ(f.gui.dragged, nullptr);
  // A second start ends the first drag as a lost one.
  f.send(button(true, 50, 50));
  seen.clear();
  f.gui.start_drag(other);
  EXPECT_EQ(seen, (std::vector<std::string>{"lost"}));
  EXPECT_EQ(f.gui.dragged, other);
}

TEST(GuiEventRoad, DragMotionGoesToTheDraggedComponentAndRelativeModeKeepsHover) {
  GuiFixture f;
  Probe *d = place(*f.root, 10, 10, 20, 20);
  d->flags |= Component::FOCUSABLE | Component::DRAGGABLE;
  Probe *other = place(*f.root, 100, 100, 20, 20);
  f.send(motion(15, 15));
  f.send(button(true, 15, 15));
  d->consume = {};
  f.system.relative = true;
  EXPECT_FALSE(f.send(motion(105, 105)));  // declined in relative mode: stops here
  EXPECT_EQ(d->count("motion"), 2);
  EXPECT_EQ(other->count("enter"), 0);
  EXPECT_EQ(f.gui.hovered, d);
  d->consume = {"motion"};
  EXPECT_TRUE(f.send(motion(106, 106)));
}

TEST(GuiEventRoad, ALeftPressMovesTheFocusToWhatItHitsOrClearsIt) {
  struct Case {
    const char *name;
    vec2_t at;
    Uint8 which;
    int focused;  // 0 the first probe keeps it, 1 the second takes it, -1 none has it
  } cases[] = {
      {"another focusable component", {115, 15}, SDL_BUTTON_LEFT, 1},
      {"empty space", {200, 250}, SDL_BUTTON_LEFT, -1},
      {"a component that takes no focus", {215, 15}, SDL_BUTTON_LEFT, -1},
      {"a container of no focusable child", {55, 105}, SDL_BUTTON_LEFT, -1},
      {"a popup's empty part", {305, 205}, SDL_BUTTON_LEFT, -1},
      {"the focused component itself", {15, 15}, SDL_BUTTON_LEFT, 0},
      {"a right press", {115, 15}, SDL_BUTTON_RIGHT, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GuiFixture f;
    Probe *first = place(*f.root, 10, 10, 20, 20);
    Probe *second = place(*f.root, 110, 10, 20, 20);
    place(*f.root, 210, 10, 20, 20);
    auto *box = place<Container>(*f.root, 50, 100, 30, 30);
    place(*box, 2, 2, 10, 10);
    f.popup(300, 200, 50, 50);
    first->flags |= Component::FOCUSABLE | Component::KEYS_FIRST;
    second->flags |= Component::FOCUSABLE;
    f.send(button(true, 15, 15));
    f.send(button(false, 15, 15));
    ASSERT_EQ(f.gui.focused, first);
    f.send(button(true, c.at.x, c.at.y, c.which));
    Component *expected = c.focused == 0 ? first : c.focused == 1 ? second : nullptr;
    EXPECT_EQ(f.gui.focused, expected);
    // Keys then reach only what holds the focus.
    f.send(key(SDLK_SPACE));
    EXPECT_EQ(first->count("key"), c.focused == 0 ? 1 : 0);
  }
}

TEST(GuiEventRoad, AClickAtANewPointDeliversMotionFirst) {
  GuiFixture f;
  std::vector<std::string> log;
  place(*f.root, 10, 10, 20, 20, &log, "p");
  f.send(button(true, 15, 15));
  EXPECT_EQ(log, (std::vector<std::string>{"p:enter", "p:motion", "p:down"}));
}

TEST(GuiEventRoad, KeyRouting) {
  struct Case {
    const char *name;
    bool keys_first, under_mouse, popup_declines;
    int focused_sees;
  } cases[] = {
      {"keys first, not under the mouse", true, false, false, 1},
      {"keys first, under the mouse, declining: offered once", true, true, false, 1},
      {"keys first, a popup under the mouse declines", true, false, true, 1},
      {"plain focus: after the tree", false, false, false, 1},
      {"plain focus under a declining popup: never", false, false, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GuiFixture f;
    Probe *p = place(*f.root, 10, 10, 20, 20);
    p->flags |= Component::FOCUSABLE | (c.keys_first ? Component::KEYS_FIRST : 0);
    p->focus();
    f.send(motion(c.under_mouse ? 15 : 200, c.under_mouse ? 15 : 200));
    if (c.popup_declines) f.popup(150, 150, 100, 100, 0);
    f.send(key(SDLK_v));
    EXPECT_EQ(p->count("key"), c.focused_sees);
    f.send(text_input("a"));
    EXPECT_EQ(p->count("text"), c.focused_sees);
  }
}

TEST(GuiEventRoad, WheelGoesToWhatIsUnderTheLastMousePosition) {
  GuiFixture f;
  Probe *p = place(*f.root, 10, 10, 20, 20);
  p->consume = {"wheel"};
  f.send(motion(15, 15));
  SDL_Event w{};
  w.type = SDL_EVENT_MOUSE_WHEEL;
  w.wheel.y = 1;
  EXPECT_TRUE(f.send(w));
  f.send(motion(300, 300));
  EXPECT_FALSE(f.send(w));
}

TEST(GuiEventRoad, PopupStacksCloseOnOutsidePressesAndEscape) {
  // Three popups, only the bottom one closing on outside presses.
  {
    GuiFixture f;
    Probe *r = place(*f.root, 0, 0, 400, 300);
    f.popup(0, 0, 50, 50, Popup::CLOSE_ON_OUTSIDE);
    f.popup(100, 0, 50, 50, 0);
    f.popup(200, 0, 50, 50, 0);
    f.send(button(true, 300, 250));
    EXPECT_TRUE(f.gui.popups.empty());
    EXPECT_EQ(r->count("down"), 1);  // then it reaches the root
  }
  // A press on the middle one that it declines closes only the top one, if that closes.
  for (uint8_t top_flags : {uint8_t(Popup::CLOSE_ON_OUTSIDE), uint8_t(0)}) {
    GuiFixture f;
    f.popup(0, 0, 50, 50, Popup::CLOSE_ON_OUTSIDE);
    f.popup(100, 0, 50, 50, Popup::CLOSE_ON_OUTSIDE);
    f.popup(200, 0, 50, 50, top_flags);
    f.send(button(true, 120, 20));
    EXPECT_EQ(f.gui.popups.size(), top_flags ? 2u : 3u);
  }
  // A press that a lower popup consumes leaves those above it open.
  {
    GuiFixture f;
    Popup *low = f.popup(0, 0, 50, 50, Popup::CLOSE_ON_OUTSIDE);
    Probe *inside = place(*low, 5, 5, 40, 40);
    inside->consume = {"down"};
    f.popup(100, 0, 50, 50, Popup::CLOSE_ON_OUTSIDE);
    f.send(button(true, 20, 20));
    EXPECT_EQ(f.gui.popups.size(), 2u);
  }
  // Escape closes only the top popup, only if it closes on outside presses, and is consumed.
  {
    GuiFixture f;
    f.popup(0, 0, 50, 50, Popup::CLOSE_ON_OUTSIDE);
    f.popup(100, 0, 50, 50, 0);
    EXPECT_FALSE(f.send(key(SDLK_ESCAPE)));
    EXPECT_EQ(f.gui.popups.size(), 2u);
    f.gui.popups.back()->popup_flags = Popup::CLOSE_ON_OUTSIDE;
    EXPECT_TRUE(f.send(key(SDLK_ESCAPE)));
    EXPECT_EQ(f.gui.popups.size(), 1u);
  }
}

// A popup that closes itself from inside its own event handling is deleted only after the
// event has been routed.
TEST(GuiEventRoad, APopupClosingItselfDuringItsEventIsDeletedAfterwards) {
  GuiFixture f;
  Popup *p = f.popup(0, 0, 100, 100, Popup::CLOSE_ON_OUTSIDE);
  bool closed = false;
  p->on_close = [&] { closed = true; };
  Probe *item = place(*p, 10, 10, 50, 50);
  Probe *below = place(*p, 10, 10, 50, 50);  // offered after `item`, from the same loop
  item->add_listener([&](Event e) {
    if (e.sdl && e.sdl->type == SDL_EVENT_MOUSE_BUTTON_DOWN) p->close();
    return false;
  });
  f.send(motion(20, 20));
  f.send(button(true, 20, 20));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(f.gui.popups.empty());
  (void)below;
}

// Each Gui keeps its own remainders: two windows dragged in turn do not share them.
TEST(GuiEventRoad, RelativeMotionRemaindersCarryOver) {
  GuiFixture windows[2];
  std::vector<float> steps[2];
  for (int w = 0; w < 2; ++w) {
    Probe *d = place(*windows[w].root, 0, 0, 400, 300);
    d->flags |= Component::FOCUSABLE | Component::DRAGGABLE;
    d->add_listener([&steps, w](Event e) {
      if (e.sdl && e.sdl->type == SDL_EVENT_MOUSE_MOTION) steps[w].push_back(e.sdl->motion.xrel);
      return true;
    });
    windows[w].send(button(true, 10, 10));
    steps[w].clear();
  }
  for (int i = 0; i < 5; ++i)
    for (GuiFixture &f : windows) f.send(motion(10, 10, 0.4f, 0));
  for (const std::vector<float> &s : steps) EXPECT_EQ(s, (std::vector<float>{0, 0, 1, 0, 1}));
}

TEST(GuiEventRoad, ScaleDividesMouseCoordinates) {
  GuiFixture f;
  f.gui.settings.scale = 2.0f;
  Probe *p = place(*f.root, 10, 10, 20, 20);
  f.send(motion(30, 30));
  EXPECT_EQ(f.gui.hovered, p);
  EXPECT_EQ(f.gui.mouse, (vec2{15, 15}));
  EXPECT_EQ(p->last_local, (vec2{5, 5}));
}

TEST(GuiEventRoad, CursorsFollowUseCountsByPriority) {
  GuiFixture f;
  EXPECT_EQ(f.system.cursors_made, CURSOR_COUNT);
  Probe *a = place(*f.root, 0, 0, 10, 10);
  Probe *b = place(*f.root, 0, 0, 10, 10);
  a->set_cursor(&f.gui.cursors[CURSOR_TEXT]);
  EXPECT_EQ(f.system.current_cursor, f.gui.cursors[CURSOR_TEXT].cursor);
  b->set_cursor(&f.gui.cursors[CURSOR_WAIT]);
  EXPECT_EQ(f.system.current_cursor, f.gui.cursors[CURSOR_WAIT].cursor);  // wait wins
  b->release_cursor();
  EXPECT_EQ(f.system.current_cursor, f.gui.cursors[CURSOR_TEXT].cursor);
  f.root->remove(a).reset();  // releases it in its destructor
  EXPECT_EQ(f.system.current_cursor, f.gui.cursors[CURSOR_DEFAULT].cursor);
}

TEST(GuiEventRoad, AnimatorsStepUntilFinished) {
  GuiFixture f;
  Probe *p = place(*f.root, 0, 0, 10, 10);
  int steps = 0;
  Animator a;
  a.step = [&](Animator &an) {
    ++steps;
    return an.total >= 0.03f;
  };
  f.gui.add_animator(p, a);
  f.gui.redraw_pending = false;
  f.system.now_ns += 20000000;
  f.gui.tick_animators();
  EXPECT_TRUE(f.gui.redraw_pending);
  EXPECT_EQ(f.gui.animators.size(), 1u);
  f.system.now_ns += 20000000;
  f.gui.tick_animators();
  EXPECT_TRUE(f.gui.animators.empty());
  EXPECT_EQ(steps, 2);
  f.gui.add_animator(p, a);
  f.root->remove(p).reset();  // a deleted component takes its animator along
  EXPECT_TRUE(f.gui.animators.empty());
  // One that deletes itself (and another animated one) from inside its step.
  Probe *q = place(*f.root, 0, 0, 10, 10), *r = place(*f.root, 0, 0, 10, 10);
  Animator self;
  self.step = [&](Animator &) {
    f.root->clear();
    return false;
  };
  Animator other;
  other.step = [](Animator &) { return false; };
  f.gui.add_animator(q, self);
  f.gui.add_animator(r, other);
  f.gui.tick_animators();
  EXPECT_TRUE(f.gui.animators.empty());
}

TEST(GuiEventRoad, PixelSizeChangeResizesTheRoot) {
  GuiFixture f;
  f.system.width = 600, f.system.height = 400, f.system.pixel_width = 1200, f.system.pixel_height = 800;
  SDL_Event e{};
  e.type = SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
  f.send(e);
  EXPECT_EQ(f.root->size, (vec2{600, 400}));
  EXPECT_TRUE(f.gui.relayout_pending);
}

}  // namespace
