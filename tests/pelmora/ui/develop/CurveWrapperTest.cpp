// The curve wrapper edits the engine curve in place, with the editor's point rules.
#include "pelmora/ui/develop/CurveWrapper.h"

#include <gtest/gtest.h>

#include "corvane/curves/HorizontalCurve.h"
#include "corvane/curves/UnitCurve.h"

namespace pelmora::ui {
namespace {

// Checks that the wrapper and the engine curve share one set of points. Edits through the wrapper
// show up in the engine curve, and changes made to that curve directly show up in a function the
// wrapper handed out earlier. Most tests start from these four ordered points, where the
// neighbours limit how far a point can be dragged.
std::shared_ptr<corvane::curves::HorizontalCurve> hue_curve() {
  auto c = std::make_shared<corvane::curves::HorizontalCurve>(0.0f);
  c->m_min = {0, -0.5f};
  c->m_max = {1, 0.5f};
  c->m_max_points = 16;
  c->m_ordered = true;
  c->m_points = {{0.1f, 0}, {0.3f, 0}, {0.5f, 0}, {0.7f, 0}};
  c->m_default_points = corvane::curves::HorizontalCurve::flat_control_points(0.0f);
  return c;
}

TEST(CurveWrapper, PointsLiveInTheEngineCurve) {
  auto engine = hue_curve();
  CurveWrapper w(engine);
  engine->m_dirty = false;
  EXPECT_EQ(w.add_point({0.3f, 0.2f}), -1);  // an existing x
  EXPECT_EQ(w.add_point({0.9f, 3.0f}), 4);   // stored clamped into the domain
  EXPECT_EQ(engine->m_points[4], (corvane::curves::Point{0.9f, 0.5f}));
  EXPECT_TRUE(engine->m_dirty);
  w.reset(false);
  EXPECT_EQ(engine->m_points.size(), 8u);
  w.reset(true);
  EXPECT_TRUE(engine->m_points.empty());
}

TEST(CurveWrapper, DraggedAcrossANeighbourIsTakenOutAndComesBack) {
  auto engine = hue_curve();
  CurveWrapper w(engine);
  int index = w.move_point(1, {0.6f, 0.1f});  // past 0.5: removed
  // A negative result stands for the removed point and must be passed to the next move_point call,
  // which puts the point back once it fits.
  EXPECT_EQ(index, -1 - 2);
  EXPECT_EQ(engine->m_points.size(), 3u);
  index = w.move_point(index, {0.8f, 0.1f});  // still outside its old neighbours
  EXPECT_EQ(index, -3);
  index = w.move_point(index, {0.2f, 0.1f});  // back between 0.1 and 0.5
  EXPECT_EQ(index, 1);
  EXPECT_EQ(engine->m_points.size(), 4u);
  EXPECT_EQ(engine->m_points[1], (corvane::curves::Point{0.2f, 0.1f}));
}

TEST(CurveWrapper, EndsNeverPassTheirNeighbours) {
  auto engine = hue_curve();
  CurveWrapper w(engine);
  // Unlike an inner point, an end is not removed: 0.4 lies past the neighbour at 0.3, so the move
  // is refused and the index kept.
  EXPECT_EQ(w.move_point(0, {0.4f, 0}), 0);
  EXPECT_EQ(w.move_point(3, {0.4f, 0}), 3);
  EXPECT_EQ(engine->m_points.size(), 4u);
  EXPECT_FLOAT_EQ(engine->m_points[0].x(), 0.1f);
  EXPECT_FLOAT_EQ(engine->m_points[3].x(), 0.7f);
}

TEST(CurveWrapper, NearestPointOfAnEmptyCurve) {
  auto engine = hue_curve();
  engine->m_points.clear();
  CurveWrapper w(engine);
  float d = 0;
  // Even with no point to find, the distance is written: 200000 replaces the initial 0.
  EXPECT_EQ(w.nearest_point({0.5f, 0}, &d), -1);
  EXPECT_EQ(d, 200000.0f);
}

TEST(CurveWrapper, FunctionsEvaluateTheEngineCurveAsItIsNow) {
  auto engine = std::make_shared<corvane::curves::UnitCurve>();
  CurveWrapper w(engine);
  auto f = w.create_function();
  EXPECT_NEAR(f(0.5f), 0.5f, 1e-5f);
  // f was made before this change, and the points are written past the wrapper, so the dirty flag
  // is raised by hand.
  engine->m_points = {{0, 0}, {0.5f, 0.8f}, {1, 1}};
  engine->m_dirty = true;
  EXPECT_NEAR(f(0.5f), 0.8f, 1e-5f);
  EXPECT_NEAR(w.create_default_function()(0.25f), 0.25f, 1e-6f);
}

}  // namespace
}  // namespace pelmora::ui
