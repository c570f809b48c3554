// Relative dragging with a fake window system: relative mode on and off, steps with
// sensitivity, warping back only after a drag that moved, and the pointer given back by each
// dragged widget when its drag is cut short.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "line_curve.h"
#include "vunt/ChromaticityPicker.h"
#include "vunt/ColorWheel.h"
#include "vunt/CurveEditor.h"
#include "vunt/RelativeDragging.h"
#include "vunt/Slider.h"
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

// Each widget that drags with the pointer hidden, in a popup, dragged and then cut short: the
// popup closed by Escape (the widget goes with it), the widget deleted outright, or the window
// losing the focus. The pointer comes back, the Gui drags nothing, the widget reports the value
// it reached as final when it still can, and after a focus loss plain motion changes nothing.
TEST(RelativeDragging, EveryWidgetGivesThePointerBackWhenItsDragIsCutShort) {
  using Reports = std::vector<bool>;  // the final flag of each report
  struct Widget {
    const char *name;
    std::function<Component *(Container &, Reports &)> make;
  };
  const Widget widgets[] = {
      {"slider",
       [](Container &p, Reports &r) {
         Slider *s = place<Slider>(p, 10, 10, 200, 26);
         s->min = 0, s->max = 100, s->value = 50;
         s->on_change = [&r](bool final, float) { r.push_back(final); };
         return s;
       }},
      {"colour wheel",
       [](Container &p, Reports &r) {
         ColorWheel *w = place<ColorWheel>(p, 10, 10, 100, 100);
         w->on_change = [&r](bool final, float, float) { r.push_back(final); };
         return w;
       }},
      {"chromaticity picker",
       [](Container &p, Reports &r) {
         ChromaticityPicker *c = place<ChromaticityPicker>(p, 10, 10, 200, 200);
         c->on_change = [&r](bool final) { r.push_back(final); };
         return c;
       }},
      {"curve editor",
       [](Container &p, Reports &r) {
         // The middle point of the line lies at the editor's centre.
         CurveEditor *e = place<CurveEditor>(p, 10, 10, 200, 200, std::make_shared<LineCurve>());
         e->on_change = [&r](bool final) { r.push_back(final); };
         return e;
       }},
  };
  enum Cut { ESCAPE_CLOSES_THE_POPUP, DELETED, FOCUS_LOST };
  for (const Widget &w : widgets)
    for (Cut cut : {ESCAPE_CLOSES_THE_POPUP, DELETED, FOCUS_LOST}) {
      SCOPED_TRACE(std::string(w.name) + (cut == ESCAPE_CLOSES_THE_POPUP ? ", Escape" : cut == DELETED ? ", deleted"
                                                                                                         : ", focus lost"));
      WidgetFixture f;
      Popup *popup = f.popup(20, 20, 300, 300);
      Reports reports;
      Component *c = w.make(*popup, reports);
      auto *drag = dynamic_cast<RelativeDragging *>(c);
      ASSERT_NE(drag, nullptr);
      const vec2_t centre = popup->pos + c->pos + c->size * 0.5f;
      f.send(motion(centre.x, centre.y));
      f.send(click(true, centre.x, centre.y, 1));
      ASSERT_TRUE(drag->dragging);
      ASSERT_TRUE(f.system.relative);
      ASSERT_EQ(f.gui.dragged, c);
      f.send(motion(centre.x, centre.y, 12, -8));
      ASSERT_EQ(reports, Reports{false});

      if (cut == ESCAPE_CLOSES_THE_POPUP) f.send(key(SDLK_ESCAPE));
      if (cut == DELETED) popup->children.clear();
      if (cut == FOCUS_LOST) {
        SDL_Event lost{};
        lost.type = SDL_EVENT_WINDOW_FOCUS_LOST;
        f.send(lost);
      }
      EXPECT_FALSE(f.system.relative);
      EXPECT_EQ(f.gui.dragged, nullptr);
      EXPECT_TRUE(f.system.warps.empty());  // the pointer stays where the user left it
      // Nothing can tell a widget deleted outright; the others commit what they reached.
      EXPECT_EQ(reports, cut == DELETED ? Reports{false} : (Reports{false, true}));
      if (cut == ESCAPE_CLOSES_THE_POPUP) {
        EXPECT_TRUE(f.gui.popups.empty());
      }
      if (cut != FOCUS_LOST) continue;
      EXPECT_FALSE(drag->dragging);
      // Back in the window with no button held, motion moves nothing.
      f.send(motion(centre.x, centre.y, 30, 5));
      EXPECT_EQ(reports, (Reports{false, true}));
      EXPECT_FALSE(f.system.relative);
    }
}

}  // namespace
