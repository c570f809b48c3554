// The scroller: wheel scrolling with its ends and modifiers, the wheel latch, the bars'
// thumbs and drags, panning, scrolling into view (eased on a fake clock), the content's
// offset in hit search and positions, and the width rules of a fixed axis.
#include <gtest/gtest.h>

#include <cmath>

#include "vunt/Scroller.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Content of a given size whose children keep the places the test gives them.
struct Box : Container {
  void layout(LayoutContext &, int pass) override {
    if (pass == LPASS_FIT_WIDTH) size.x = min_size.x = min_size_request.x;
    if (pass == LPASS_FIT_HEIGHT) size.y = min_size.y = min_size_request.y;
  }
};

struct ScrollFixture : WidgetFixture {
  Scroller *sc;
  Container *content;
  Probe *probe;
  int scrolls = 0;
  explicit ScrollFixture(vec2 content_size = {100, 1000}) {
    sc = place<Scroller>(*root, 0, 0, 100, 100);
    content = sc->emplace<Box>();
    content->min_size_request = content_size;
    probe = place<Probe>(*content, 10, 10, 50, 50);
    sc->on_scroll = [this] { ++scrolls; };
    relayout();
  }
  void relayout() { lay_out(*sc, {100, 100}); }
  bool wheel_at(float dy, float x = 50, float y = 50, Uint64 t = 0) {
    send(motion(x, y));
    return send(wheel(0, dy, t));
  }
};

TEST(Scroller, WheelScrollsWithinTheEnds) {
  ScrollFixture f;
  EXPECT_EQ(f.sc->range(1), 900);
  EXPECT_TRUE(f.wheel_at(-9));  // 90 units down
  EXPECT_NEAR(f.sc->relative.y, 0.1f, 1e-6);
  EXPECT_EQ(f.sc->content_offset(), (vec2{0, -90}));
  EXPECT_EQ(f.scrolls, 1);
  EXPECT_TRUE(f.wheel_at(+20));
  EXPECT_EQ(f.sc->relative.y, 0);
  EXPECT_EQ(f.scrolls, 2);
  EXPECT_TRUE(f.wheel_at(+1));  // at the top: consumed, no callback
  EXPECT_EQ(f.scrolls, 2);
  f.gui.settings.invert_wheel_y = true;
  f.gui.settings.wheel_factor = 2;
  f.wheel_at(+1);
  EXPECT_NEAR(f.sc->snapped.y * 900, 20, 1e-3);
}

TEST(Scroller, SmallContentStillConsumesTheWheel) {
  ScrollFixture f({50, 50});
  EXPECT_TRUE(f.wheel_at(-3));
  EXPECT_EQ(f.scrolls, 0);
  EXPECT_EQ(f.sc->content_offset(), (vec2{0, 0}));
  EXPECT_EQ(f.sc->vertical_bar->preferred_size().x, 0);  // no thumb
}

TEST(Scroller, ModifiedWheelGoesToTheContentUnlessAScrollContinues) {
  ScrollFixture f;
  f.probe->consume = {"wheel"};
  f.system.keys[SDL_SCANCODE_LCTRL] = true;
  EXPECT_TRUE(f.wheel_at(-1, 20, 20));
  EXPECT_EQ(f.probe->count("wheel"), 1);
  EXPECT_EQ(f.scrolls, 0);
  // A scroll gesture that started without Ctrl continues for 150 ms with it.
  f.system.keys.clear();
  f.send(motion(80, 80));  // over the content, not over the probe
  const Uint64 t0 = 5'000'000'000ull;
  EXPECT_TRUE(f.send(wheel(0, -1, t0)));
  EXPECT_EQ(f.scrolls, 1);
  f.system.keys[SDL_SCANCODE_LCTRL] = true;
  EXPECT_TRUE(f.send(wheel(0, -1, t0 + 100'000'000)));
  EXPECT_EQ(f.scrolls, 2);
  EXPECT_FALSE(f.send(wheel(0, -1, t0 + 400'000'000)));  // the latch has run out
  EXPECT_EQ(f.scrolls, 2);
  EXPECT_EQ(f.probe->count("wheel"), 1);
}

TEST(Scroller, ThumbLengths) {
  ScrollFixture f({100, 10000});
  EXPECT_NEAR(f.sc->thumb_lengths().y, 20 + 0.01f * 80, 1e-4);
  EXPECT_EQ(f.sc->thumb_lengths().x, 100);
}

TEST(Scroller, BarPressCentresTheThumbAndTheDragFollowsOutside) {
  ScrollFixture f;
  const float thumb = f.sc->thumb_lengths().y;
  EXPECT_TRUE(f.send(button(true, 96, 60)));  // 4 units from the right edge
  EXPECT_NEAR(f.sc->relative.y, (60 - thumb / 2) / (100 - thumb), 1e-5);
  EXPECT_TRUE(f.sc->vertical_bar->dragging);
  ASSERT_EQ(f.system.captures.size(), 1u);
  EXPECT_TRUE(f.system.captures[0]);
  // The bar is the Gui's dragged component: the drag follows below the scroller too.
  EXPECT_TRUE(f.send(motion(150, 160)));
  EXPECT_EQ(f.sc->relative.y, 1);
  EXPECT_TRUE(f.send(button(false, 150, 160)));
  EXPECT_FALSE(f.sc->vertical_bar->dragging);
  EXPECT_FALSE(f.system.captures.back());
  f.send(motion(96, 10));
  EXPECT_EQ(f.sc->relative.y, 1);  // motion without a drag moves nothing
}

TEST(Scroller, MiddleButtonPans) {
  ScrollFixture f;
  f.send(motion(50, 50));
  f.system.buttons = SDL_BUTTON_MMASK;
  f.send(button(true, 50, 50, SDL_BUTTON_MIDDLE));
  EXPECT_TRUE(f.sc->panning);
  f.send(motion(50, 30, 0, -20));
  EXPECT_NEAR(f.sc->snapped.y * 900, 20, 1e-3);
  f.system.buttons = 0;  // released outside: the next event ends panning
  f.send(motion(50, 20, 0, -10));
  EXPECT_FALSE(f.sc->panning);
  EXPECT_NEAR(f.sc->snapped.y * 900, 20, 1e-3);
}

TEST(Scroller, ScrollIntoViewJumpsOrEases) {
  ScrollFixture f;
  EXPECT_FALSE(f.sc->scroll_to_make_visible({{0, 20}, {10, 80}}, 0));
  EXPECT_EQ(f.scrolls, 0);
  EXPECT_TRUE(f.sc->scroll_to_make_visible({{0, 500}, {10, 550}}, 0));
  EXPECT_NEAR(f.sc->relative.y, 450.0f / 900, 1e-6);
  // Eased over one second: e = 1 - (1 - u)^2.
  f.gui.last_tick = f.system.now_ns;
  EXPECT_TRUE(f.sc->scroll_to_make_visible({{0, 0}, {10, 10}}, 1.0f));
  const float start = 0.5f;
  f.system.advance_ms(500);
  f.gui.tick_animators();
  EXPECT_NEAR(f.sc->relative.y, start * (1 - 0.75f), 1e-4);
  f.system.advance_ms(600);
  f.gui.tick_animators();
  EXPECT_EQ(f.sc->relative.y, 0);
  EXPECT_TRUE(f.gui.animators.empty());
  EXPECT_TRUE(f.sc->scroll_to_make_point_visible({50, 990}, 0));
  EXPECT_EQ(f.sc->relative.y, 1);
}

TEST(Scroller, OffsetAppliesToHitSearchAndPositions) {
  ScrollFixture f;
  f.sc->relative.y = 0.05f;
  f.sc->snap_position();  // 45 units down
  EXPECT_EQ(f.sc->find_component_at({20, 5}, nullptr), f.probe);  // shown at -35..15
  EXPECT_EQ(f.sc->find_component_at({20, 40}, nullptr), f.content);
  EXPECT_EQ(f.probe->get_absolute_position(), (vec2{10, -35}));
  f.send(motion(20, 5));
  EXPECT_EQ(f.gui.hovered, f.probe);
  EXPECT_EQ(f.probe->last_local, (vec2{10, 40}));
}

TEST(Scroller, AFixedAxisTakesTheViewport) {
  WidgetFixture f;
  auto *sc = place<Scroller>(*f.root, 0, 0, 100, 100);
  sc->modes[0] = Scroller::FIXED;
  auto *c = sc->emplace<Box>();
  c->min_size_request = {140, 300};
  for (int p = 0; p < 6; ++p) {
    if (p == 1) sc->size.x = 200;
    if (p == 4) sc->size.y = 100;
    sc->layout(f.ctx, p);
  }
  EXPECT_EQ(c->size.x, 200);
  EXPECT_EQ(sc->min_size.x, 140);
  EXPECT_FALSE(sc->horizontal_bar->flags & Component::VISIBLE);
  EXPECT_EQ(sc->content_offset().x, 0);
}

}  // namespace
