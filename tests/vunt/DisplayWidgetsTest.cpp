// The small display widgets: rating size and the star under a click, the progress ring,
// the statistic's cached width, the image's aspect and placeholders, the rerender indicator.
#include <gtest/gtest.h>

#include <cmath>

#include "vunt/Image.h"
#include "vunt/Rating.h"
#include "vunt/RerenderIndicator.h"
#include "vunt/Statistic.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Lays the display widgets out, draws them and sends clicks to one of them, then checks their
// public fields and the vector commands that a frame recorded. The commands are read back from
// layer 0, list 1, so a test must call f.frame() before it reads them; the helper here counts
// those of one type. Each test builds its own fixture, so nothing carries over to the next.
int count(const std::vector<vg::Command> &cmds, vg::CommandType type) {
  int n = 0;
  for (const vg::Command &c : cmds) n += c.type == type;
  return n;
}

TEST(Rating, SizeAndTheStarUnderAClick) {
  WidgetFixture f;
  Rating *r = place<Rating>(*f.root, 0, 0, 0, 0, 5);
  r->layout(f.ctx, 0);
  EXPECT_EQ(r->size, (vec2{96, 16}));
  std::vector<int> rated;
  r->on_rate = [&](int n) { rated.push_back(n); };
  r->size.x = 120;  // a cell wider than the stars: x = 99 lies on it
  // Stars are 16 wide with gaps of 4 (5 * 16 + 4 * 4 = 96), so one starts every 20: 19 still
  // belongs to star 1, 20 begins star 2, and 99, past the last star's edge, counts as 5.
  for (float x : {19.0f, 20.0f, 99.0f}) {
    f.send(button(true, x, 8));
    EXPECT_TRUE(f.send(button(false, x, 8)));
  }
  EXPECT_EQ(rated, (std::vector<int>{1, 2, 5}));
  EXPECT_EQ(r->rating, 0);  // the owner sets it
  r->rejected = true;
  r->layout(f.ctx, 0);
  EXPECT_EQ(r->size, (vec2{16, 16}));
  // The spacing of the stars decides, not the narrower size: 30 / 20 rounds down to 1, which is
  // star 2.
  EXPECT_EQ(r->star_at(30), 2);
}

TEST(Rating, FilledStarsAreLargerAndFilled) {
  WidgetFixture f;
  Rating *r = place<Rating>(*f.root, 0, 0, 96, 16, 2, 5);
  f.frame();
  const auto &cmds = f.commands(0, 1);
  EXPECT_EQ(count(cmds, vg::CommandType::FillColor), 2);
  std::vector<float> widths;
  for (const vg::Command &c : cmds)
    if (c.type == vg::CommandType::StrokeColor) widths.push_back(c.f[0]);
  EXPECT_EQ(widths, (std::vector<float>{1, 1, 0.8f, 0.8f, 0.8f}));
  // The first point of a filled star is 8 above its centre, of a hollow one 6.4.
  std::vector<float> tops;
  for (const vg::Command &c : cmds)
    if (c.type == vg::CommandType::MoveTo) tops.push_back(c.f[1]);
  // Each star starts with one MoveTo, filled ones first, so index 0 is a filled star and index 2
  // the first hollow one.
  ASSERT_EQ(tops.size(), 5u);
  EXPECT_NEAR(tops[0], 0, 1e-4);
  EXPECT_NEAR(tops[2], 8 - 6.4f, 1e-4);
  (void)r;
}

TEST(Statistic, RingFractionsAndCachedWidth) {
  WidgetFixture f;
  struct Case {
    float fraction;
    int remaining_circles, remaining_arcs, filled_circles, filled_arcs;
  };
  // The extremes draw one full circle, all remaining or all filled; the fraction in between draws
  // two arcs.
  for (Case c : {Case{0, 1, 0, 0, 0}, Case{0.5f, 0, 1, 0, 1}, Case{1, 0, 0, 1, 0}}) {
    // Without this the widgets of earlier cases would still be drawn and add to the counts.
    f.root->clear();
    Statistic *s = place<Statistic>(*f.root, 0, 0, 14, 14, "", int(Statistic::RING));
    s->fraction = c.fraction;
    f.frame();
    const auto &cmds = f.commands(0, 1);
    EXPECT_EQ(count(cmds, vg::CommandType::Circle), c.remaining_circles + c.filled_circles) << c.fraction;
    EXPECT_EQ(count(cmds, vg::CommandType::Arc), c.remaining_arcs + c.filled_arcs) << c.fraction;
    for (const vg::Command &cmd : cmds)
      if (cmd.type == vg::CommandType::Arc && cmd.flags == uint32_t(vg::Winding::CW)) {
        EXPECT_NEAR(cmd.f[3], -M_PI / 2, 1e-5);  // from the top
        // For 0.5 this is 0.25 * 2 * pi = pi / 2, the bottom: half a turn from the top.
        EXPECT_NEAR(cmd.f[4], (c.fraction - 0.25) * 2 * M_PI, 1e-5);
      }
  }
  Statistic text("12", int(Statistic::CUBE));
  text.layout(f.ctx, 0);
  const float w = text.size.x;
  text.text = "12345678";
  text.layout(f.ctx, 0);
  EXPECT_EQ(text.size.x, w);  // measured once
  // Colour modes follow the fraction.
  text.color_mode = Statistic::RED_TO_GREEN;
  text.fraction = 1;
  EXPECT_EQ(text.current_color(f.ctx), hsl_to_rgba(0.4f, 0.7f, 0.5f, 1));
}

TEST(Image, AspectAndPlaceholders) {
  WidgetFixture f;
  Image img;
  img.set_image_handle(3, 400, 300, false);
  img.layout(f.ctx, 0);
  EXPECT_EQ(img.size.x, 400);
  EXPECT_EQ(img.min_size.x, 400);
  img.size.x = 200;
  img.layout(f.ctx, 2);
  // Pass 0 took the width from the image; pass 2 fits the height to the width now in force: 200 *
  // 300 / 400 = 150.
  EXPECT_EQ(img.size.y, 150);
  Image missing;  // width 0: a placeholder's height, not a division by zero
  missing.layout(f.ctx, 0);
  missing.size.x = 120;
  missing.layout(f.ctx, 2);
  EXPECT_EQ(missing.size.y, 10);
  missing.shrinkable = true;
  missing.layout(f.ctx, 0);
  EXPECT_EQ(missing.min_size, (vec2{0, 0}));
  // A new size asks for a relayout.
  Image *in_tree = place<Image>(*f.root, 0, 0, 100, 100);
  f.gui.relayout_pending = false;
  in_tree->set_image_handle(1, 10, 10, false);
  EXPECT_TRUE(f.gui.relayout_pending);
  f.gui.relayout_pending = false;
  // Another handle of the same 10 by 10 changes no measure, so no relayout is asked for.
  in_tree->set_image_handle(2, 10, 10, false);
  EXPECT_FALSE(f.gui.relayout_pending);
}

TEST(RerenderIndicator, CountsAndChangesColourEveryDraw) {
  WidgetFixture f;
  RerenderIndicator *r = place<RerenderIndicator>(*f.root, 0, 0, 80, 16);
  std::vector<Color> colors;
  for (int i = 0; i < 2; ++i) {
    // Each frame starts its lists afresh, so two frames give two colours. The text shows the count
    // before the draw raises it: 0, then 1, which leaves 2 in the counter.
    f.frame();
    for (const vg::Command &c : f.commands(0, 1))
      if (c.type == vg::CommandType::FillColor) colors.push_back(c.color);
    EXPECT_EQ(f.texts().back(), std::to_string(i));
  }
  EXPECT_EQ(colors, (std::vector<Color>{0xff4c4cffu, 0xff4cff4cu}));
  EXPECT_EQ(r->counter, 2u);
}

}  // namespace
