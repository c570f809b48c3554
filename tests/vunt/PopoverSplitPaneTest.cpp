// The popover split pane: splitter drags within the side pane's limits (and ended by a
// release anywhere), the states collapse, popover, hidden and back, the fit minimum, and a
// replaced pane that the Gui no longer points into.
#include <gtest/gtest.h>

#include "vunt/PopoverSplitPane.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

struct PaneFixture : WidgetFixture {
  PopoverSplitPane *pane;
  Container *side;
  Container *main;
  int changes = 0;
  explicit PaneFixture(int mode = 0) {
    pane = place<PopoverSplitPane>(*root, 0, 0, 600, 300, PopoverSplitPane::HORIZONTAL);
    auto s = std::make_unique<Container>();
    s->min_size_request = {100, 50};
    s->max_size_request = {300, 100000};
    auto m = std::make_unique<Container>();
    m->min_size_request = {150, 50};
    if (mode == 0) {
      side = static_cast<Container *>(pane->set_first(std::move(s)));
      main = static_cast<Container *>(pane->set_second(std::move(m)));
    } else {
      main = static_cast<Container *>(pane->set_first(std::move(m)));
      side = static_cast<Container *>(pane->set_second(std::move(s)));
      pane->set_mode(1);
    }
    pane->on_change = [this] { ++changes; };
    relayout();
  }
  void relayout() { lay_out(*pane, {600, 300}); }
  void click_at(float x, float y) {
    send(button(true, x, y));
    send(button(false, x, y));
    relayout();
  }
};

TEST(PopoverSplitPane, ExpandedPlacementAndTheFitMinimum) {
  PaneFixture f;
  EXPECT_EQ(f.pane->collapse_stroke()->pos.x, 0);
  EXPECT_EQ(f.side->pos.x, 15);
  EXPECT_EQ(f.side->size.x, 200);
  EXPECT_EQ(f.pane->splitter_stroke()->pos.x, 215);
  EXPECT_EQ(f.main->pos.x, 220);
  EXPECT_EQ(f.main->size.x, 380);
  EXPECT_EQ(f.pane->min_size.x, 100 + 150 + 15 + 5);
  f.pane->collapsed = true;
  f.relayout();
  EXPECT_EQ(f.pane->min_size.x, 100 + 150 + 15 + 5);
  EXPECT_EQ(f.main->pos.x, 15);  // the side pane now lies over the main pane
  EXPECT_EQ(f.side->pos.x, 15);
  f.pane->collapsed = false;
  f.pane->side_size = 20;  // below the side pane's minimum: raised at the next layout
  f.relayout();
  EXPECT_EQ(f.pane->side_size, 100);
}

TEST(PopoverSplitPane, SplitterDragStaysWithinLimits) {
  PaneFixture f;
  f.send(motion(217, 150));
  EXPECT_TRUE(f.send(button(true, 217, 150)));
  ASSERT_TRUE(f.pane->splitter_dragging);
  f.system.buttons = SDL_BUTTON_LMASK;
  f.send(motion(267, 150, 50, 0));
  EXPECT_EQ(f.pane->side_size, 250);
  f.send(motion(467, 150, 200, 0));
  EXPECT_EQ(f.pane->side_size, 300);
  f.send(motion(-33, 150, -500, 0));  // outside the pane: still the splitter's
  EXPECT_EQ(f.pane->side_size, 100);
  const int before = f.changes;
  f.system.buttons = 0;
  EXPECT_TRUE(f.send(button(false, -33, 150)));
  EXPECT_FALSE(f.pane->splitter_dragging);
  EXPECT_EQ(f.changes, before);  // the release reports nothing
  EXPECT_EQ(before, 3);
}

TEST(PopoverSplitPane, SideSecondDraggingRightShrinksIt) {
  PaneFixture f(1);
  EXPECT_EQ(f.side->pos.x, 600 - 15 - 200);
  const float splitter = f.pane->splitter_stroke()->pos.x + 2;
  f.send(motion(splitter, 150));
  f.send(button(true, splitter, 150));
  f.system.buttons = SDL_BUTTON_LMASK;
  f.send(motion(splitter + 40, 150, 40, 0));
  EXPECT_EQ(f.pane->side_size, 160);
}

TEST(PopoverSplitPane, CollapsePopoverHideAndShow) {
  PaneFixture f;
  f.click_at(7, 150);  // the collapser
  EXPECT_TRUE(f.pane->collapsed);
  EXPECT_FALSE(f.pane->hidden);
  EXPECT_TRUE(f.side->flags & Component::VISIBLE);
  EXPECT_EQ(f.changes, 1);
  f.send(motion(150, 150));  // on the popover: it stays
  EXPECT_FALSE(f.pane->hidden);
  f.send(motion(300, 150));  // past the splitter into the main pane
  EXPECT_TRUE(f.pane->hidden);
  f.relayout();
  EXPECT_FALSE(f.side->flags & Component::VISIBLE);
  EXPECT_EQ(f.pane->splitter_stroke()->parent, nullptr);
  f.send(motion(7, 150));  // touching the collapser shows it again
  EXPECT_FALSE(f.pane->hidden);
  f.relayout();
  f.click_at(7, 150);  // expanded again
  EXPECT_FALSE(f.pane->collapsed);
  EXPECT_EQ(f.main->pos.x, 220);
}

TEST(PopoverSplitPane, AHiddenSplitterTakesNoPress) {
  PaneFixture f;
  f.pane->hidden = true;
  f.relayout();
  f.send(button(true, 217, 150));
  EXPECT_FALSE(f.pane->splitter_dragging);
  EXPECT_EQ(f.main->pos.x, 15);
}

TEST(PopoverSplitPane, ReplacingAPaneLeavesTheGuiNothingToFollow) {
  PaneFixture f;
  Probe *inner = place<Probe>(*f.main, 10, 10, 50, 50);
  f.send(motion(240, 20));
  ASSERT_EQ(f.gui.hovered, inner);
  f.pane->set_second(std::make_unique<Container>());
  EXPECT_EQ(f.gui.hovered, nullptr);
  EXPECT_FALSE(f.send(motion(241, 21)));  // no use of the old pane
}

}  // namespace
