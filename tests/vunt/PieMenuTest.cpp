// The pie menu: which slot a point falls on, toggles and actions through the Gui (an action
// may close the menu's own popup), the drag-and-release choice, and the copy dialog's centre
// item that shakes.
#include <gtest/gtest.h>

#include <cmath>

#include "vunt/PieMenu.h"
#include "vunt/Popup.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

struct PieFixture : WidgetFixture {
  PieMenu *menu;
  Popup *popup;
  std::vector<std::string> ran;
  vec2 centre;
  PieFixture() {
    auto m = std::make_unique<PieMenu>(4, 40, 130);
    menu = m.get();
    for (int i = 0; i < 4; ++i) menu->set_item(i, "Item\n" + std::to_string(i), "", [this, i] { ran.push_back(std::to_string(i)); });
    PieMenu::Item toggle;
    toggle.label = "Toggle";
    toggle.toggle = true;
    menu->set_item(3, toggle);
    gui.set_root_size({800, 600});
    send(motion(400, 300));
    std::unique_ptr<Popup> p = make_pie_menu_popup(std::move(m));
    gui.place_at_mouse(*p);
    popup = gui.add_popup(std::move(p));
    frame();
    centre = popup->pos + menu->pos + menu->centre();
  }
  vec2 at(float angle_deg, float radius) {
    const float a = angle_deg * float(M_PI) / 180;
    return centre + vec2{radius * std::cos(a), radius * std::sin(a)};
  }
};

TEST(PieMenu, SlotsBySectorAndRing) {
  PieMenu m(4, 40, 130);
  const vec2 c = m.centre();
  EXPECT_EQ(m.slot_at(c + vec2{0, -85}), 0);   // straight above
  EXPECT_EQ(m.slot_at(c + vec2{85, 0}), 1);    // to the right
  EXPECT_EQ(m.slot_at(c + vec2{0, 85}), 2);
  EXPECT_EQ(m.slot_at(c + vec2{-85, 0}), 3);
  EXPECT_EQ(m.slot_at(c + vec2{0, -20}), -1);  // the dead centre
  EXPECT_EQ(m.slot_at(c + vec2{0, -140}), -1);
  EXPECT_THROW(m.set_item(4, PieMenu::Item{}), std::out_of_range);
  PieMenu::Item copy;
  copy.label = "Copy!";
  copy.accent = true;
  EXPECT_EQ(m.add_item(copy), 4);
  EXPECT_EQ(m.item_count(), 5);
  EXPECT_EQ(m.slot_at(c), 4);  // beyond the ring: the centre
}

TEST(PieMenu, ActionsRunTogglesFlipAndTheMenuNeverClosesItself) {
  PieFixture f;
  ASSERT_EQ(f.popup->size, (vec2{260, 260}));
  const vec2 right = f.at(0, 85);
  f.send(motion(right.x, right.y));
  EXPECT_EQ(f.menu->hovered_slot, 1);
  f.send(button(true, right.x, right.y));
  EXPECT_TRUE(f.send(button(false, right.x, right.y)));
  EXPECT_EQ(f.ran, (std::vector<std::string>{"1"}));
  EXPECT_EQ(f.gui.popups.size(), 1u);
  const vec2 left = f.at(180, 85);
  f.send(button(true, left.x, left.y));
  f.send(button(false, left.x, left.y));
  EXPECT_TRUE(f.menu->item(3).selected);
  EXPECT_EQ(f.ran.size(), 1u);
  EXPECT_EQ(f.gui.popups.size(), 1u);
}

TEST(PieMenu, AnActionMayCloseItsOwnMenu) {
  PieFixture f;
  f.menu->item(0).action = [&] {
    f.popup->close();  // deletes the menu once the event is done
    f.ran.push_back("closed");
  };
  const vec2 top = f.at(-90, 85);
  f.send(button(true, top.x, top.y));
  f.send(button(false, top.x, top.y));
  EXPECT_EQ(f.ran, (std::vector<std::string>{"closed"}));
  EXPECT_TRUE(f.gui.popups.empty());
}

TEST(PieMenu, RightDragToASlotAndReleaseChoosesIt) {
  PieFixture f;
  // Opened by a right press at the centre: its release there does nothing.
  EXPECT_FALSE(f.send(button(false, f.centre.x, f.centre.y, SDL_BUTTON_RIGHT)));
  EXPECT_TRUE(f.ran.empty());
  const vec2 bottom = f.at(90, 100);
  f.send(motion(bottom.x, bottom.y));
  f.send(button(false, bottom.x, bottom.y, SDL_BUTTON_RIGHT));
  EXPECT_EQ(f.ran, (std::vector<std::string>{"2"}));
  // A press outside the ring closes the menu.
  const vec2 far = f.at(45, 200);
  f.send(button(true, far.x, far.y));
  EXPECT_TRUE(f.gui.popups.empty());
}

TEST(PieMenu, TheCentreItemShakes) {
  PieFixture f;
  PieMenu::Item copy;
  copy.label = "Copy!";
  copy.accent = true;
  const int i = f.menu->add_item(copy);
  f.frame();
  f.menu->item_component(i)->shake(1);
  EXPECT_EQ(f.menu->item_component(i)->shake_until, f.system.now_ms + 500);
  f.send(button(true, f.centre.x, f.centre.y));
  EXPECT_EQ(f.gui.popups.size(), 1u);  // the centre now holds an item: a hit, not outside
}

}  // namespace
