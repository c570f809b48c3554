// Popups: placement against the window and anchors, clamping, closing order, hit tests, and
// which of the toolkit's popups dim the window.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/vg/command.h"
#include "vunt/Combobox.h"
#include "vunt/Dialog.h"
#include "vunt/PieMenu.h"
#include "vunt/Popup.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Opens popups over a 400 by 300 window and checks where they land, in what order they close and
// who receives a press. open() hands the popup to the Gui and returns a plain pointer, which must
// not be used once that popup has closed. Positions are valid only after relayout(), unless a test
// sets them itself. The layout here runs without drawing; the dimming test uses a WidgetFixture
// instead, because it reads recorded commands.
struct PopupFixture : GuiFixture {
  DrawContext ctx{nullptr};
  Popup *open(vec2 size, Component *anchor = nullptr) {
    auto p = std::make_unique<Popup>(anchor);
    p->set_roundness(0);  // no padding: the popup is as large as it asks
    p->min_size_request = p->max_size_request = size;
    return gui.add_popup(std::move(p));
  }
  void relayout() {
    gui.set_root_size({400, 300});
    gui.relayout_pending = true;
    gui.layout(ctx);
  }
};

TEST(Popup, PlacementAgainstTheWindowAndAnchors) {
  {
    PopupFixture f;
    Popup *p = f.open({100, 50});
    f.relayout();
    EXPECT_EQ(p->pos, (vec2{0, 0}));  // pivot 50/50 at target 0/0: clamped into the window
  }
  {
    PopupFixture f;
    Popup *p = f.open({100, 50});
    p->placement.target_x = p->placement.target_y = 50;
    f.relayout();
    // Half the window is (200, 150); the pivot takes off half the popup, (50, 25).
    EXPECT_EQ(p->pos, (vec2{150, 125}));
  }
  {
    PopupFixture f;
    f.root->layout_object = std::make_unique<FixedLayout>();
    Probe *anchor = place(*f.root, 350, 20, 40, 20);
    Popup *p = f.open({100, 50}, anchor);
    f.relayout();
    // Beside the anchor the popup would start at 350 + 40 = 390 and end at 490, so it moves back
    // to 400 - 100 = 300.
    EXPECT_EQ(p->pos, (vec2{300, 20}));  // pushed left to the window's right edge
  }
  {
    PopupFixture f;
    Popup *p = f.open({100, 900});
    p->max_size_request = {100, 900};
    f.relayout();
    // Even a minimum of 900 gives way to the window's height.
    EXPECT_EQ(p->size.y, 300);
    EXPECT_EQ(p->pos.y, 0);
  }
}

TEST(Popup, AnAnchorDeletedWhileOpenLeavesThePopupOnTheWindow) {
  PopupFixture f;
  f.root->layout_object = std::make_unique<FixedLayout>();
  Probe *anchor = place(*f.root, 100, 20, 40, 20);
  Popup *p = f.open({100, 50}, anchor);
  f.relayout();
  EXPECT_EQ(p->pos, (vec2{140, 20}));
  // remove() hands back ownership, and reset() destroys the anchor at once, while the popup is
  // still open.
  f.root->remove(anchor).reset();
  EXPECT_EQ(p->anchor, nullptr);
  f.relayout();
  EXPECT_EQ(p->pos, (vec2{300, 0}));  // target 100 % of the window, clamped
}

TEST(Popup, ClosingTheMiddleOneClosesTheTopOneFirst) {
  PopupFixture f;
  std::vector<std::string> closed;
  Popup *bottom = f.open({10, 10});
  Popup *middle = f.open({10, 10});
  Popup *top = f.open({10, 10});
  bottom->on_close = [&] { closed.push_back("bottom"); };
  middle->on_close = [&] { closed.push_back("middle"); };
  top->on_close = [&] { closed.push_back("top"); };
  // Popups above the closed one go with it, topmost first; afterwards only bottom may still be
  // used.
  middle->close();
  EXPECT_EQ(closed, (std::vector<std::string>{"top", "middle"}));
  ASSERT_EQ(f.gui.popups.size(), 1u);
  EXPECT_EQ(f.gui.popups[0].get(), bottom);
  Probe stranger;
  f.gui.close_popup(nullptr);  // not on the stack: closes all
  EXPECT_TRUE(f.gui.popups.empty());
}

TEST(Popup, HitTestsAreInclusiveAndMayCountChildrenOnly) {
  PopupFixture f;
  Popup *p = f.open({100, 100});
  // Position and size are set by hand, so no layout is needed. The far edge, 10 + 100 = 110, still
  // hits and 111 misses.
  p->pos = {10, 10};
  p->size = {100, 100};
  EXPECT_TRUE(p->hit_test({10, 10}));
  EXPECT_TRUE(p->hit_test({110, 110}));
  EXPECT_FALSE(p->hit_test({111, 50}));
  p->popup_flags |= Popup::CHILDREN_HIT_ONLY;
  EXPECT_FALSE(p->hit_test({50, 50}));
  place(*p, 20, 20, 30, 30);
  // The child's place is relative to the popup, so in the window it covers 30 to 60 on both axes.
  EXPECT_TRUE(p->hit_test({45, 45}));
  // A press on its padding goes below and closes it.
  Probe *below = place(*f.root, 0, 0, 400, 300);
  // The point (15, 15) lies inside the popup but outside its child, so with CHILDREN_HIT_ONLY it
  // counts as a press outside.
  f.send(button(true, 15, 15));
  EXPECT_TRUE(f.gui.popups.empty());
  EXPECT_EQ(below->count("down"), 1);
}

TEST(Popup, PlaceAtMouseTruncates) {
  PopupFixture f;
  f.gui.set_root_size({200, 100});
  f.gui.mouse = {199.9f, 50};
  Popup::Placement pl;
  place_at_mouse(pl, f.gui);
  // The target is a whole percentage of the window: 199.9 of 200 is 99.95 and is cut to 99, not
  // rounded to 100.
  EXPECT_EQ(pl.target_x, 99);
  EXPECT_EQ(pl.target_y, 50);
}

// Only the modal dialog dims what lies below it; a combo box's list and a pie menu do not.
TEST(Popup, OfTheToolkitsPopupsOnlyTheDialogDimsTheWindow) {
  struct Case {
    const char *name;
    std::function<std::unique_ptr<Popup>(Combobox &)> make;
    bool dims;
  };
  const Case cases[] = {
      {"combo box list", [](Combobox &box) { return make_combobox_popup(box); }, false},
      {"pie menu", [](Combobox &) { return make_pie_menu_popup(std::make_unique<PieMenu>(4, 40, 130)); }, false},
      {"dialog",
       [](Combobox &) {
         DialogSpec spec;
         spec.message = "Delete?";
         spec.button_count = 1;
         return build_dialog(std::move(spec)).popup;
       },
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case keeps one popup's dimming out of the next case's commands.
    WidgetFixture f;
    Combobox *box = place<Combobox>(*f.root, 20, 20, 120, 24);
    box->add_item("Linear");
    f.gui.add_popup(c.make(*box));
    f.frame();
    const std::vector<vg::Command> &below = f.commands(1, 0);
    const bool dimmed = std::any_of(below.begin(), below.end(), [&](const vg::Command &cmd) {
      // Dimming is recognised by a fill in the theme's dim colour, so both the type and the colour
      // have to match.
      return cmd.type == vg::CommandType::FillColor && cmd.color == f.theme().dim_color;
    });
    EXPECT_EQ(dimmed, c.dims);
  }
}

}  // namespace
