// Buttons, radio groups and check boxes: clicks and their callbacks, group membership and
// lifetimes, sizes from the theme's paddings, and the icon cache.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vunt/Button.h"
#include "vunt/ButtonGroup.h"
#include "vunt/Checkbox.h"
#include "vunt/Icons.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Drives buttons and check boxes with synthetic mouse events and looks at their state, callbacks
// and sizes. This fixture puts three buttons in a row into one shared group, with the first
// selected, and records the index of each button whose callback runs. The callbacks hold a pointer
// to the fixture, so it must stay where it was built. Other tests place single widgets and call
// layout or run a frame before they read sizes or icons.
struct GroupFixture : WidgetFixture {
  std::shared_ptr<ButtonGroup> group = std::make_shared<ButtonGroup>();
  std::vector<Button *> buttons;
  std::vector<int> clicks;
  GroupFixture() {
    for (int i = 0; i < 3; ++i) {
      Button *b = place<Button>(*root, 10 + 60.0f * float(i), 10, 50, 20, "B" + std::to_string(i));
      b->on_click = [this, i] { clicks.push_back(i); };
      group->add(b);
      buttons.push_back(b);
    }
    group->select_index(0);
  }
  void click_on(int i) {
    // The buttons begin at x = 10, 70 and 130 and are 50 wide, so 20 + 60 * i falls ten units
    // inside button i.
    send(button(true, 20 + 60.0f * float(i), 20));
    send(button(false, 20 + 60.0f * float(i), 20));
  }
};

TEST(ButtonGroup, RadioSemantics) {
  GroupFixture f;
  f.click_on(0);  // already selected: nothing, no callback
  EXPECT_EQ(f.group->selected_index(), 0);
  EXPECT_TRUE(f.clicks.empty());
  f.click_on(2);
  EXPECT_EQ(f.group->selected_index(), 2);
  EXPECT_FALSE(f.buttons[0]->selected);
  // The selection made in the fixture's constructor left no entry here: only a click runs the
  // callback, not select_index.
  EXPECT_EQ(f.clicks, (std::vector<int>{2}));
  // Two selected at once: the later one clicked only unselects itself.
  f.buttons[1]->selected = true;
  f.clicks.clear();
  f.click_on(2);
  EXPECT_FALSE(f.buttons[2]->selected);
  EXPECT_TRUE(f.buttons[1]->selected);
  EXPECT_EQ(f.clicks, (std::vector<int>{2}));
  f.group->select(f.buttons[0]);
  EXPECT_EQ(f.group->selected_button(), f.buttons[0]);
  f.group->select_index(7);  // out of range: nothing selected, nothing read out of bounds
  EXPECT_EQ(f.group->selected_index(), -1);
}

TEST(ButtonGroup, MembershipAndLifetimes) {
  WidgetFixture f;
  ButtonGroup unowned;
  Button b("x");
  // A group has to be owned by a shared_ptr before it takes members. The refusal must come before
  // any change: the list stays empty and the button stays a push button.
  EXPECT_THROW(unowned.add(&b), std::bad_weak_ptr);
  EXPECT_TRUE(unowned.buttons.empty());
  EXPECT_EQ(b.kind, Button::PUSH);
  auto group = std::make_shared<ButtonGroup>();
  std::weak_ptr<ButtonGroup> weak = group;
  {
    auto first = std::make_unique<Button>("1");
    auto second = std::make_unique<Button>("2");
    group->add(first.get());
    group->add(second.get());
    EXPECT_EQ(first->kind, Button::TOGGLE);
    group.reset();  // the members keep it alive
    ASSERT_FALSE(weak.expired());
    // Members own the group, while the group keeps plain pointers to them. A button that is
    // destroyed must therefore take itself off the list, or the next click would reach a dead one.
    first.reset();
    EXPECT_EQ(weak.lock()->buttons, (std::vector<Button *>{second.get()}));
    second->click();  // the remaining member still works with the group
    EXPECT_TRUE(second->selected);
  }
  EXPECT_TRUE(weak.expired());
}

TEST(Button, PushAndToggleClicks) {
  WidgetFixture f;
  int n = 0;
  Button *push = place<Button>(*f.root, 10, 10, 50, 20, "Push");
  push->on_click = [&] { ++n; };
  Button *toggle = place<Button>(*f.root, 80, 10, 50, 20, "Toggle");
  toggle->kind = Button::TOGGLE;
  EXPECT_FALSE(f.send(button(true, 20, 20)));  // a press is left to the Gui's pressed look
  EXPECT_TRUE(f.send(button(false, 20, 20)));
  EXPECT_FALSE(f.send(button(false, 20, 20, SDL_BUTTON_RIGHT)));
  // Only the left release counted; neither the press nor the right button ran the callback.
  EXPECT_EQ(n, 1);
  f.send(button(false, 90, 20));  // a release alone is a click
  EXPECT_TRUE(toggle->selected);
  f.send(button(false, 90, 20));
  EXPECT_FALSE(toggle->selected);
}

TEST(Button, SizesFromThePaddings) {
  WidgetFixture f;
  const float P = f.theme().button_padding[0], Q = f.theme().button_padding[1];
  Button empty;
  empty.layout(f.ctx, 0);
  EXPECT_EQ(empty.size.x, 3 * P);
  EXPECT_EQ(empty.size.y, Q);
  Button caption("Ok"), with_icon("\U000F0056", "Ok");
  caption.layout(f.ctx, 0);
  with_icon.layout(f.ctx, 0);
  // Both buttons have the same caption, so its width and the paddings cancel out and the
  // difference is what the icon adds.
  EXPECT_EQ(with_icon.size.x - caption.size.x, f.theme().text_size(2) + 2);
  f.lay_out(caption);
  EXPECT_EQ(caption.size.y, 2 * Q + 16);
}

TEST(Button, ChangingTheIconResolvesItAgain) {
  WidgetFixture f;
  Button *b = place<Button>(*f.root, 10, 10, 80, 28, "\3mouse\2", "Mouse");
  f.lay_out(*b, {80, 28});
  f.frame();
  EXPECT_EQ(b->icon_kind, ICON_MOUSE);
  // The kind found for the old icon is kept with the button, so the test draws another frame
  // before expecting the new one.
  b->icon = "\3key-up(K)\2";
  f.frame();
  EXPECT_EQ(b->icon_kind, ICON_KEY_UP);
}

TEST(Checkbox, TogglesOnAnyReleaseAndSizesItself) {
  WidgetFixture f;
  std::vector<bool> changes;
  Checkbox *c = place<Checkbox>(*f.root, 10, 10, 100, 20, "Ok");
  c->on_change = [&](bool v) { changes.push_back(v); };
  // Unlike a button, a check box consumes the press too, but reports no change until a release.
  // The right button's release then turns it off again.
  EXPECT_TRUE(f.send(button(true, 20, 20)));
  EXPECT_TRUE(f.send(button(false, 20, 20)));
  EXPECT_TRUE(f.send(button(false, 20, 20, SDL_BUTTON_RIGHT)));
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  EXPECT_EQ(c->name, "Ok");
  c->label = "A much longer label than before";  // the name keeps its own text
  EXPECT_EQ(c->name, "Ok");
  Checkbox ok("Ok");
  ok.layout(f.ctx, 0);
  vg::TextConfig cfg;
  cfg.font = f.rec.ui;
  cfg.size = 16;
  // The width is the text measured with the same font and size, plus 28. The float comparison
  // allows for rounding in the sum.
  EXPECT_FLOAT_EQ(ok.size.x, vg::measureText(f.rec.ctx, cfg, 0, 0, "Ok") + 16 + 12);
  EXPECT_EQ(ok.size.y, 16);
  EXPECT_EQ(Checkbox().name, "Checkbox");
}

}  // namespace
