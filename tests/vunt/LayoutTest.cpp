// Layout passes: the grid's worked examples (weights, growing, spans, overflowing children,
// aspect), stacking with padding, the layout report and the callbacks after a layout.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "vunt/GridLayout.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Records which passes reached it; asks for a natural size.
class LayoutProbe : public Component {
 public:
  explicit LayoutProbe(vec2 natural = {0, 0}) {
    name = "LayoutProbe";
    size_request = natural;
  }
  // Does no layout of its own, so the size and position read afterwards are those the parent's
  // layout gave it.
  void layout(LayoutContext &, int pass) override { passes.push_back(pass); }
  void draw(DrawContext &) override {}
  std::vector<int> passes;
};

// Runs the Gui's layout with a DrawContext built on a null pointer, so its tests stay with
// components that neither draw nor measure text.
struct LayoutFixture : GuiFixture {
  DrawContext ctx{nullptr};
  GridLayout *grid(Container &c, int cols, int rows) {
    c.layout_object = std::make_unique<GridLayout>(cols, rows);
    // The container owns the grid; this pointer is good only until layout_object is replaced.
    return static_cast<GridLayout *>(c.layout_object.get());
  }
  void run(vec2 root_size) {
    f_root_size(root_size);
    // Marks the layout as due by hand, so run() does not depend on the root size having changed.
    gui.relayout_pending = true;
    gui.layout(ctx);
  }
  void f_root_size(vec2 s) { gui.set_root_size(s); }
};

TEST(Layout, GridGrowsColumnsByWeightWithCompensatedRounding) {
  LayoutFixture f;
  GridLayout *g = f.grid(*f.root, 2, 1);
  g->set_col_weight(1, 3);
  g->can_grow[0] = true;
  LayoutProbe *a = f.root->emplace<LayoutProbe>(vec2{50, 10});
  LayoutProbe *b = f.root->emplace<LayoutProbe>(vec2{50, 10});
  f.run({110, 10});
  // The natural widths take 100 of 110, and weights 1 and 3 split the other 10 into 2.5 and 7.5.
  // 52.5 rounds to 53, and the half unit gained is taken from the next column: 57.5 becomes 57.
  // Rounded separately they would be 53 and 58, one unit too wide.
  EXPECT_EQ(g->cols[0].size, 53);
  EXPECT_EQ(g->cols[1].size, 57);
  EXPECT_EQ(a->size.x, 53);
  EXPECT_EQ(b->pos.x, 53);
  EXPECT_EQ(b->size.x, 57);
}

TEST(Layout, GridWithoutGrowKeepsNaturalWidthsAndSaysSo) {
  LayoutFixture f;
  GridLayout *g = f.grid(*f.root, 2, 1);
  f.root->emplace<LayoutProbe>(vec2{50, 10});
  f.root->emplace<LayoutProbe>(vec2{50, 10});
  f.gui.settings.debug_layout = 3;
  // The report goes to standard output, so the capture has to start before the layout runs.
  testing::internal::CaptureStdout();
  f.run({110, 10});
  const std::string out = testing::internal::GetCapturedStdout();
  // Neither can_grow nor can_shrink is set, so the 10 spare units stay unused.
  EXPECT_EQ(g->cols[0].size, 50);
  EXPECT_EQ(g->cols[1].size, 50);
  EXPECT_NE(out.find("Not allowed to grow/shrink.\n"), std::string::npos);
  EXPECT_NE(out.find("After layout pass 1 LPASS_GROW_SHRINK_WIDTH:\n"), std::string::npos);
}

TEST(Layout, MinAboveMaxIsReportedAtTheDefaultLevel) {
  LayoutFixture f;
  f.root->name = "Container";
  Container *inner = f.root->emplace<Container>();
  inner->name = "Grid";
  f.grid(*inner, 1, 1);
  LayoutProbe *p = inner->emplace<LayoutProbe>();
  p->min_size_request = {30, 0};
  p->max_size_request = {20, 100};
  testing::internal::CaptureStdout();
  f.run({100, 100});
  const std::string out = testing::internal::GetCapturedStdout();
  // The whole output is compared, so any further line printed at this level fails the test. The
  // path names the faulty container first and then its parent, hence the two names set above.
  EXPECT_EQ(out,
            "[\x1b[31mLayoutError\x1b[0m @ GROW_SHRINK_WIDTH] (\x1b[33mGrid \x1b[0m< Container ): "
            "GridLayout col 0 has min_size=30.000000 > max_size=20.000000\n");
}

TEST(Layout, GridWithoutTracksLeavesChildrenAlone) {
  LayoutFixture f;
  // With zero columns there is no cell, even though there are two rows: no pass reaches the child
  // and its position stays.
  f.grid(*f.root, 0, 2);
  LayoutProbe *p = f.root->emplace<LayoutProbe>(vec2{10, 10});
  p->pos = {7, 7};
  f.run({100, 100});
  EXPECT_TRUE(p->passes.empty());
  EXPECT_EQ(p->pos, (vec2{7, 7}));
}

TEST(Layout, ChildrenBeyondTheGridAreNeitherSizedNorPlaced) {
  LayoutFixture f;
  f.grid(*f.root, 2, 2);
  std::vector<LayoutProbe *> kids;
  // Six children meet four cells; index 3 is the last one with a cell and gets all six passes.
  for (int i = 0; i < 6; ++i) kids.push_back(f.root->emplace<LayoutProbe>(vec2{10, 10}));
  f.run({100, 100});
  EXPECT_EQ(kids[3]->passes, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(kids[4]->passes, (std::vector<int>{0, 2, 3}));  // the fifth: fit and wrap passes
  EXPECT_EQ(kids[5]->passes, (std::vector<int>{2}));        // the sixth: only the wrap pass
}

TEST(Layout, SpanWithoutSplitSpansSizesNoTrackButGetsBoth) {
  LayoutFixture f;
  GridLayout *g = f.grid(*f.root, 2, 2);
  g->col_gap = 4;
  g->add_cell(0, 0, 2, 1);
  LayoutProbe *wide = f.root->emplace<LayoutProbe>(vec2{200, 10});
  f.root->children.push_back(nullptr);  // the place the span covers
  f.root->emplace<LayoutProbe>(vec2{30, 10});
  f.root->emplace<LayoutProbe>(vec2{40, 10});
  f.run({300, 100});
  // The columns take their widths from the second row, 30 and 40. The spanning child's wish for
  // 200 widens neither; it is given 30 + 4 + 40 = 74, the gap included.
  EXPECT_EQ(g->cols[0].size, 30);
  EXPECT_EQ(g->cols[1].size, 40);
  EXPECT_EQ(wide->size.x, 74);
}

TEST(Layout, AspectFitsTheLargestBoxCentred) {
  LayoutFixture f;
  GridLayout *g = f.grid(*f.root, 1, 1);
  g->can_grow[0] = g->can_grow[1] = true;
  LayoutProbe *p = f.root->emplace<LayoutProbe>(vec2{100, 100});
  p->aspect = 2;
  f.run({100, 100});
  // At aspect 2 the full width of 100 allows a height of 50; the 50 left over is split evenly, so
  // y is 25.
  EXPECT_EQ(p->size, (vec2{100, 50}));
  EXPECT_EQ(p->pos, (vec2{0, 25}));
}

TEST(Layout, StackingPadsByRoundness) {
  LayoutFixture f;
  f.gui.theme->spacing_unit = 4;
  f.root->set_roundness(2);
  LayoutProbe *p = f.root->emplace<LayoutProbe>();
  f.run({100, 80});
  // The padding is spacing unit times roundness, 4 * 2 = 8 on each side, which leaves 100 - 16 =
  // 84 by 80 - 16 = 64.
  EXPECT_EQ(p->pos, (vec2{8, 8}));
  EXPECT_EQ(p->size, (vec2{84, 64}));
}

TEST(Layout, CallbacksAddedByCallbacksRunInTheSameLayoutThenOnLayout) {
  LayoutFixture f;
  std::vector<int> order;
  f.gui.post_layout_callbacks.push_back([&] {
    order.push_back(1);
    // This grows the vector while its callbacks are being run and may move its elements, so the
    // code running them must not rely on an iterator or reference across a call.
    f.gui.post_layout_callbacks.push_back([&] { order.push_back(2); });
  });
  f.gui.on_layout = [&] { order.push_back(3); };
  f.run({10, 10});
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(f.gui.post_layout_callbacks.empty());
  f.run({20, 20});
  // The second layout adds just a 3: the queued callbacks ran once and were dropped, while
  // on_layout stays.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 3}));
}

TEST(Layout, WeightSettersRefuseBadIndicesAndWeights) {
  GridLayout g(2, 2);
  auto what = [](auto f) {
    try {
      f();
    } catch (const std::out_of_range &e) {
      return std::string(e.what());
    }
    // An empty result means nothing was thrown, so a setter that accepts a bad value fails the
    // comparison.
    return std::string();
  };
  EXPECT_EQ(what([&] { g.set_col_weight(2, 1); }), "col");
  EXPECT_EQ(what([&] { g.set_row_weight(-1, 1); }), "row");
  EXPECT_EQ(what([&] { g.set_col_weight(0, -1); }), "weight");
  // The cell starts in column 1 and spans both rows; removing that column must take the cell with
  // it.
  g.add_cell(1, 0, 1, 2);
  g.remove_col(1);
  EXPECT_TRUE(g.cells.empty());
  EXPECT_EQ(g.n_cols, 1);
}

}  // namespace

namespace {

// Tracks that cannot take room (all of natural size 0) end the resolve with a report and
// finite sizes, in a bounded number of steps.
TEST(Layout, AResolveThatCannotConvergeEndsWithFiniteSizes) {
  LayoutFixture f;
  GridLayout *g = f.grid(*f.root, 3, 1);
  g->can_grow[0] = g->can_shrink[0] = true;
  for (int i = 0; i < 3; ++i) f.root->emplace<LayoutProbe>();
  testing::internal::CaptureStdout();
  f.run({300, 10});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("can not resolve cols sizes"), std::string::npos);
  // Sharing room in proportion to sizes that sum to 0 would divide by zero; a resulting NaN or
  // infinity shows up here.
  for (const auto &t : g->cols) EXPECT_TRUE(std::isfinite(t.size) && std::isfinite(t.pos));
}

}  // namespace
