// The component tree: tree operations, hit tests, the search under a point, the Gui's roles
// when components leave the tree, and the debug print.
#include <gtest/gtest.h>

#include <cstdio>

#include "vunt/Container.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Covers how components are owned, found and offered events, first on bare containers and then
// inside a Gui. The tree tests rely on containers owning their children through unique_ptr while
// the tests hold raw pointers, so a removed child stays usable only as long as the returned owner
// lives. Probes log the events they see and can be told to consume some of them. The Gui tests
// then check that hovered, focused and dragged let go of components that are detached or deleted.
TEST(ComponentTree, HitTestIsStrictOnEveryEdge) {
  Probe p;
  // Covers x from 10 to 40 and y from 20 to 60. Points lying exactly on one of these four lines
  // miss, while (39.9, 59.9) is still inside.
  p.pos = {10, 20};
  p.size = {30, 40};
  struct Case {
    vec2 point;
    bool hit;
  } cases[] = {{{11, 21}, true},  {{10, 30}, false}, {{40, 30}, false}, {{20, 20}, false},
               {{20, 60}, false}, {{39.9f, 59.9f}, true}, {{9, 30}, false}};
  for (const Case &c : cases) EXPECT_EQ(p.hit_test(c.point), c.hit) << c.point.x << "," << c.point.y;
}

TEST(ComponentTree, InsertAddRemoveReplaceSwap) {
  Container c;
  Component *a = place(c, 0, 0, 1, 1), *b = place(c, 0, 0, 1, 1);
  Component *first = c.insert(0, std::make_unique<Probe>());
  // -1 inserts before the last child, not after it: first, a, b becomes first, a, before_last, b.
  Component *before_last = c.insert(-1, std::make_unique<Probe>());
  ASSERT_EQ(c.children.size(), 4u);
  EXPECT_EQ(c.children[0].get(), first);
  EXPECT_EQ(c.children[1].get(), a);
  EXPECT_EQ(c.children[2].get(), before_last);
  EXPECT_EQ(c.children[3].get(), b);
  EXPECT_EQ(b->parent, &c);

  EXPECT_TRUE(c.swap_children(a, b));
  EXPECT_EQ(c.children[1].get(), b);
  Probe stranger;
  // Both components must be children of this container; otherwise nothing is swapped and the
  // result is false.
  EXPECT_FALSE(c.swap_children(a, &stranger));

  // Ownership passes to out, which keeps a alive for the checks that follow.
  std::unique_ptr<Component> out = c.remove(a);
  ASSERT_EQ(out.get(), a);
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_EQ(c.remove(a), nullptr);  // no longer a child

  auto repl = std::make_unique<Probe>();
  Component *r = repl.get();
  // After the swap and the removal b stands at index 1, and the replacement takes over that same
  // place and the parent link.
  std::unique_ptr<Component> old = c.replace(b, std::move(repl));
  EXPECT_EQ(old.get(), b);
  EXPECT_EQ(old->parent, nullptr);
  EXPECT_EQ(c.children[1].get(), r);
  EXPECT_EQ(r->parent, &c);
  auto spare = std::make_unique<Probe>();
  EXPECT_EQ(c.replace(b, std::move(spare)), nullptr);  // b is gone: the new child stays with the caller

  c.clear();
  EXPECT_TRUE(c.children.empty());
}

TEST(ComponentTree, FindComponentAtSkipsHiddenAndFiltersAndReportsIndex) {
  Container root;
  root.size = {100, 100};
  // below and box cover the same area. The later child lies on top, so box is the one found where
  // inner is not hit.
  Probe *below = place(root, 0, 0, 50, 50);
  Container *box = place<Container>(root, 0, 0, 50, 50);
  Probe *inner = place(*box, 5, 5, 10, 10);
  Probe *hidden = place(root, 0, 0, 50, 50);
  hidden->flags &= ~Component::VISIBLE;
  // Starts at a value no search here would give, so the checks show that it was written.
  int index = 7;
  EXPECT_EQ(root.component_at({7, 7}, &index), inner);  // hidden child passed over, box searched
  // The index is that of root's direct child on the way to the hit: box is child 1, although the
  // component found lies one level deeper.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(root.component_at({30, 30}, &index), box);  // nothing in the box there
  inner->flags |= Component::FOCUSABLE;
  EXPECT_EQ(root.find_focusable_component_at({7, 7}, &index), inner);
  // Nothing focusable at (30, 30), and neither root nor the box is: null, index -1.
  EXPECT_EQ(root.find_focusable_component_at({30, 30}, &index), nullptr);
  EXPECT_EQ(index, -1);
  root.flags |= Component::FOCUSABLE;
  // No child lies at (80, 80), so the search falls back to root itself, now that it is focusable.
  EXPECT_EQ(root.find_focusable_component_at({80, 80}, &index), &root);
  (void)below;
}

TEST(ComponentTree, OverlappingChildrenAreOfferedTopmostFirst) {
  Container root;
  root.size = {100, 100};
  std::vector<std::string> log;
  Probe *low = place(root, 0, 0, 50, 50, &log, "low");
  Probe *high = place(root, 10, 10, 50, 50, &log, "high");
  SDL_Event e = motion(20, 20);
  Event ev;
  ev.sdl = &e;
  ev.local = {20, 20};
  // Nobody consumes the motion, so it is passed on to the lower child as well and the call returns
  // false.
  EXPECT_FALSE(root.handle_event(ev));
  EXPECT_EQ(log, (std::vector<std::string>{"high:motion", "low:motion"}));
  // Each child gets the point in its own coordinates: (20, 20) less its position (10, 10).
  EXPECT_EQ(high->last_local, (vec2{10, 10}));
  high->consume = {"motion"};
  log.clear();
  // Once the upper child consumes the motion, the lower one is not offered it.
  EXPECT_TRUE(root.handle_event(ev));
  EXPECT_EQ(log, (std::vector<std::string>{"high:motion"}));
  (void)low;
}

TEST(ComponentTree, RemovingTheFocusedComponentLeavesTheGuiWithoutFocus) {
  for (bool keep : {false, true}) {
    GuiFixture f;
    Probe *p = place(*f.root, 10, 10, 20, 20);
    p->flags |= Component::FOCUSABLE;
    f.send(button(true, 15, 15));
    f.send(button(false, 15, 15));
    ASSERT_EQ(f.gui.focused, p);
    // out keeps the component alive, so the Gui may go on pointing at it when keep is true.
    // Without keep the focus is dropped during the removal itself.
    std::unique_ptr<Component> out = f.root->remove(p, keep);
    EXPECT_EQ(f.gui.focused, keep ? p : nullptr);
    f.send(motion(200, 200));
    EXPECT_EQ(f.gui.focused, nullptr);  // detached: dropped at the next event
  }
}

// A component deleted while it is hovered, focused and dragged leaves no dangling role,
// whichever way it left (kept state, replaced, or deleted with its parent).
TEST(ComponentTree, DeletedComponentsLeaveNoRoleBehind) {
  enum Way { KEEP_STATE_THEN_DELETE, REPLACE_THEN_DELETE, CLEAR_PARENT };
  for (Way way : {KEEP_STATE_THEN_DELETE, REPLACE_THEN_DELETE, CLEAR_PARENT}) {
    GuiFixture f;
    Container *box = place<Container>(*f.root, 0, 0, 100, 100);
    Probe *p = place(*box, 10, 10, 20, 20);
    p->flags |= Component::FOCUSABLE | Component::DRAGGABLE;
    // The motion makes the probe hovered and the press makes it focused and dragged, so it holds
    // all three roles when it is deleted.
    f.send(motion(15, 15));
    f.send(button(true, 15, 15));
    ASSERT_EQ(f.gui.dragged, p);
    ASSERT_EQ(f.gui.hovered, p);
    // reset deletes the component at once. With its state kept, the removal leaves the roles in
    // place, so it is the deletion that has to clear them.
    if (way == KEEP_STATE_THEN_DELETE) box->remove(p, true).reset();
    if (way == REPLACE_THEN_DELETE) box->replace(p, std::make_unique<Probe>()).reset();
    // Deletes the probe indirectly: root drops the box, and the box takes its child with it.
    if (way == CLEAR_PARENT) f.root->clear();
    EXPECT_EQ(f.gui.hovered, nullptr);
    EXPECT_EQ(f.gui.focused, nullptr);
    EXPECT_EQ(f.gui.dragged, nullptr);
    // Further events would follow any pointer left behind to the deleted probe.
    f.send(motion(16, 16));
    f.send(button(false, 16, 16));
  }
}

TEST(ComponentTree, PrintAlignsMultiByteNames) {
  Container c;
  c.name = "Caf\xc3\xa9";  // five bytes, four code points
  Probe p;
  // Pushes out text still in the buffer, so it cannot land in the captured output and shift the
  // positions.
  fflush(stdout);
  testing::internal::CaptureStdout();
  c.print(0);
  p.print(1);
  const std::string out = testing::internal::GetCapturedStdout();
  // The container prints two lines, its own and the one about its children, so the probe's line
  // starts after the second newline.
  const size_t line2 = out.find('\n', out.find('\n') + 1) + 1;
  const size_t pos1 = out.find("    pos=");
  const size_t pos2 = out.find("    pos=", line2);
  // "Café" is 4 columns and fills 40; the probe line is indented by 4 blanks more.
  EXPECT_EQ(pos1, 41u);
  EXPECT_EQ(pos2 - line2, 44u);
  EXPECT_NE(out.find("  (0 children: stacking)\n"), std::string::npos);
}

TEST(ComponentTree, ShakeAndHighlightNeedAGuiAndKeepItDrawing) {
  Probe loose;
  // Without a Gui there is no clock to count from, so the call leaves shake_until at 0.
  loose.shake(1);
  EXPECT_EQ(loose.shake_until, 0u);
  GuiFixture f;
  Probe *p = place(*f.root, 0, 0, 10, 10);
  f.system.now_ms = 5000;
  p->shake(2);
  // Two shakes last 1000 ms, 500 each. The Gui keeps animating 50 ms beyond the end.
  EXPECT_EQ(p->shake_until, 6000u);
  EXPECT_EQ(f.gui.animate_until, 5000u + 1050u);
  p->highlight(1);
  // One highlight lasts a third of a second, cut to 333 whole milliseconds.
  EXPECT_EQ(p->highlight_until, 5333u);
  // 5500 is halfway through the 1000 ms, hence the 0.5 both in the sine and under the root.
  EXPECT_FLOAT_EQ(p->shake_offset(5500), std::sin(37.699112f * 0.5f) * 15.0f * std::sqrt(0.5f));
}

}  // namespace
