// The curve editor over a small piecewise-linear curve: grabbing, inserting on the line,
// removal and restoring across a neighbour, the end points' limits, resets by click count,
// ordering without removal, and the mapping and sampling the theme draws with.
#include <gtest/gtest.h>

#include <vector>

#include "line_curve.h"
#include "vunt/CurveEditor.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

struct EditorFixture : WidgetFixture {
  std::shared_ptr<LineCurve> curve;
  CurveEditor *e;
  std::vector<bool> calls;
  explicit EditorFixture(bool cross = true) : curve(std::make_shared<LineCurve>(cross)) {
    e = place<CurveEditor>(*root, 0, 0, 200, 200, curve);
    e->on_change = [this](bool f) { calls.push_back(f); };
  }
  void press(float x, float y, Uint8 clicks = 1) {
    send(motion(x, y));
    send(click(true, x, y, clicks));
  }
  void move(float dx, float dy) { send(motion(gui.mouse.x, gui.mouse.y, dx, dy)); }
  void release() { send(click(false, gui.mouse.x, gui.mouse.y, 1)); }
};

TEST(CurveEditor, GrabsWithinTheRadiusAndInsertsOnTheLine) {
  EditorFixture f;
  f.press(105, 100);  // 5 from the middle point
  EXPECT_EQ(f.e->dragged_point, 1);
  f.release();
  EXPECT_EQ(f.calls, (std::vector<bool>{true}));
  // 5 below the line and far from every point: a new point at the curve's value.
  f.press(150, 55);
  ASSERT_EQ(f.curve->pts.size(), 4u);
  EXPECT_EQ(f.e->dragged_point, 2);
  EXPECT_FLOAT_EQ(f.curve->pts[2].x(), 0.75f);
  EXPECT_FLOAT_EQ(f.curve->pts[2].y(), 0.75f);
  EXPECT_TRUE(f.e->dragging);
  f.release();
  // Away from the line and the points nothing happens, and no drag starts.
  f.press(150, 150);
  EXPECT_EQ(f.curve->pts.size(), 4u);
  EXPECT_FALSE(f.e->dragging);
  f.release();
}

TEST(CurveEditor, CrossingANeighbourRemovesAndComingBackRestores) {
  EditorFixture f;
  f.press(100, 100);
  f.move(300, 0);  // 120 units right: onto the last point's x
  EXPECT_EQ(f.curve->pts.size(), 2u);
  EXPECT_EQ(f.e->dragged_point, -3);
  f.move(-300, 0);
  ASSERT_EQ(f.curve->pts.size(), 3u);
  EXPECT_EQ(f.e->dragged_point, 1);
  EXPECT_NEAR(f.curve->pts[1].x(), 0.5f, 1e-5);
  f.release();
  EXPECT_EQ(f.calls.back(), true);
  EXPECT_EQ(std::count(f.calls.begin(), f.calls.end(), false), 2);
}

TEST(CurveEditor, TheEndsKeepTheirOrder) {
  EditorFixture f;
  f.press(1, 199);  // the first point
  ASSERT_EQ(f.e->dragged_point, 0);
  f.move(500, 0);
  EXPECT_EQ(f.curve->pts[0].x(), 0);
  f.release();
  f.press(199, 1);  // the last point
  ASSERT_EQ(f.e->dragged_point, 2);
  f.move(-500, 0);
  EXPECT_EQ(f.curve->pts[2].x(), 1);
  EXPECT_EQ(f.curve->pts.size(), 3u);
  f.release();
}

TEST(CurveEditor, WithoutRemovalPointsStillStayInOrder) {
  EditorFixture f(false);
  f.press(100, 100);
  f.move(300, 0);
  EXPECT_EQ(f.curve->pts.size(), 3u);
  EXPECT_LT(f.curve->pts[1].x(), f.curve->pts[2].x());
  f.move(-800, 0);
  EXPECT_GT(f.curve->pts[1].x(), f.curve->pts[0].x());
  f.release();
}

TEST(CurveEditor, ClickCountsRemoveResetAndClear) {
  EditorFixture f;
  f.curve->min_count = 3;
  f.press(100, 100, 2);  // at the minimum: nothing removed
  EXPECT_EQ(f.curve->pts.size(), 3u);
  f.release();
  f.curve->min_count = 2;
  f.press(100, 100, 2);
  EXPECT_EQ(f.curve->pts.size(), 2u);
  EXPECT_EQ(f.e->dragged_point, -1);
  f.release();
  f.press(30, 30, 3);  // away from points: three clicks clear
  EXPECT_TRUE(f.curve->pts.empty());
  f.release();
  f.press(30, 30, 2);  // two restore the defaults
  EXPECT_EQ(f.curve->pts.size(), 3u);
  f.release();
  EXPECT_EQ(f.calls.size(), 4u);  // every release reports a final change
}

TEST(CurveEditor, InsertingOnAnExistingXDoesNothing) {
  LineCurve c;
  EXPECT_EQ(c.insert_point({0.5f, 0.2f}), -1);
  EXPECT_EQ(c.insert_point({2, 2}), -1);  // clamped to x = 1, which exists
  EXPECT_EQ(c.insert_point({0.25f, 0.9f}), 1);
  c.max_count = 4;
  EXPECT_EQ(c.insert_point({0.3f, 0.1f}), -1);
  float d = 0;
  EXPECT_EQ(c.nearest_point({0.24f, 0.9f}, &d), 1);
  EXPECT_NEAR(d, 0.0001f, 1e-6);
  LineCurve empty;
  empty.pts.clear();
  EXPECT_EQ(empty.nearest_point({0, 0}, &d), -1);
  EXPECT_EQ(d, 200000);
}

TEST(CurveEditor, MappingAndSampling) {
  WidgetFixture f;
  auto curve = std::make_shared<LineCurve>();
  curve->lo = {-1, 0};
  curve->hi = {1, 2};
  CurveEditor e(curve);
  e.size = {100, 50};
  EXPECT_EQ(e.to_position({0, 1}), (vec2{50, 25}));
  EXPECT_EQ(e.to_curve({150, -10}), (CurvePoint{1, 2}));
  e.draw_function(f.ctx, [](float) { return 0.0f; }, f.ctx.lists[0], 40);
  int points = 0;
  for (const vg::Command &c : f.commands(0, 0))
    if (c.type == vg::CommandType::MoveTo || c.type == vg::CommandType::LineTo) ++points;
  EXPECT_EQ(points, 41);
  std::vector<uint32_t> px(4 * 2);
  e.render_background(4, 2, px.data(), [](float x, float y) { return uint32_t((x + 1) * 100) << 8 | uint32_t(y * 100); });
  EXPECT_EQ(px[0], (uint32_t(25) << 8) | 150u);  // top left: x = -0.75, y = 1.5
  EXPECT_EQ(px[7], (uint32_t(175) << 8) | 50u);  // bottom right: x = 0.75, y = 0.5
}

}  // namespace
