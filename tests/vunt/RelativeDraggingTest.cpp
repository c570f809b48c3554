// Relative dragging with a fake window system: relative mode on and off, steps with
// sensitivity, and warping back only after a drag that moved.
#include <gtest/gtest.h>

#include "vunt/RelativeDragging.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

TEST(RelativeDragging, StepsAndWarpsBackOnlyWhenMoved) {
  GuiFixture f;
  f.gui.settings.scale = 2.0f;
  Container *box = place<Container>(*f.root, 100, 50, 200, 200);
  Probe *p = place(*box, 10, 20, 50, 50);
  RelativeDragging drag;
  drag.sensitivity = 0.5f;

  drag.start_drag(*p, {5, 5});
  EXPECT_TRUE(f.system.relative);
  drag.stop_drag(*p, {7, 7});
  EXPECT_FALSE(f.system.relative);
  EXPECT_TRUE(f.system.warps.empty());  // never moved: no warp

  drag.start_drag(*p, {5, 5});
  SDL_Event m = motion(0, 0, 4, -2);
  Event e;
  e.sdl = &m;
  const vec2 step = drag.drag_motion(e);
  EXPECT_EQ(step, (vec2{2, -1}));
  EXPECT_EQ(drag.position, (vec2{7, 4}));
  EXPECT_EQ(drag.raw_position, (vec2{7, 4}));
  EXPECT_TRUE(drag.moved);
  SDL_Event k = key(SDLK_a);
  e.sdl = &k;
  EXPECT_EQ(drag.drag_motion(e), (vec2{0, 0}));
  drag.stop_drag(*p, {7, 4});
  ASSERT_EQ(f.system.warps.size(), 1u);
  EXPECT_EQ(f.system.warps[0].x, (100 + 10 + 7) * 2.0f);
  EXPECT_EQ(f.system.warps[0].y, (50 + 20 + 4) * 2.0f);
  EXPECT_FALSE(f.system.relative);
  drag.stop_drag(*p, {0, 0});  // not dragging: nothing
  EXPECT_EQ(f.system.relative_calls.size(), 4u);
}

}  // namespace
