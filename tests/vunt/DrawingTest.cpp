// Drawing into recording command lists: layers of popups, dimming, viewport culling, the
// highlight ring, shaking, debug outlines and the order of submission.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/vg/command.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Draws a Gui into a recording context and reads the commands back by layer and list. The root
// draws in layer 0 and popups in the layers above it; the tests find dimming in list 0, the
// probes' marks in list 1, and highlight rings and debug outlines in list 4. A frame is begun,
// then drawn, and only end_frame submits the lists. Time comes from the fixture's fake clock,
// which a test sets before the frame, so rings and shakes have exact expected values.
class DrawProbe : public Component {
 public:
  void layout(LayoutContext &, int) override {}
  void draw(DrawContext &ctx) override {
    ++draws;
    // Copied during the draw, so a test can check the clipping once the frame is over.
    viewport = {viewport_min, viewport_max};
    // A mark on list 1 so tests can see where it drew.
    vg::clBeginPath(ctx.vg, ctx.lists[1]);
    vg::clRect(ctx.vg, ctx.lists[1], pos.x, pos.y, size.x, size.y);
    vg::clFillPath(ctx.vg, ctx.lists[1], 0xFF00FF00u, vg::FillFlags::Convex);
  }
  int draws = 0;
  std::pair<vec2, vec2> viewport;
};

struct DrawFixture : GuiFixture {
  // Must stay above ctx, which is initialised from rec.ctx: members are built in the order they
  // are declared.
  RecordingVg rec;
  DrawContext ctx{rec.ctx};
  // The tests expect the coordinates they placed children at to come back in the commands, so the
  // root must not arrange them itself.
  DrawFixture() { root->layout_object = std::make_unique<FixedLayout>(); }
  const std::vector<vg::Command> &commands(int layer, int list) {
    return *vg::getCommands(rec.ctx, ctx.layers[layer].lists[list]);
  }
  int count(int layer, int list, vg::CommandType type) {
    int n = 0;
    for (const vg::Command &c : commands(layer, list)) n += c.type == type;
    return n;
  }
  // Does not submit anything; a test that looks at submission calls end_frame itself.
  void frame() {
    ctx.begin_frame();
    gui.draw(ctx);
  }
};

TEST(Drawing, PopupsDrawInLayersWithDimming) {
  DrawFixture f;
  // Popup i draws in layer i + 1, up to layer 4: the first in 1, the third (i == 2) in 3, the
  // fourth and fifth both in 4.
  for (int i = 0; i < 5; ++i) {
    Popup *p = f.popup(0, 0, 10, 10);
    p->set_roundness(0);
    p->decoration = 0;  // no shadow: list 0 then holds only the dimming
    p->min_size_request = {10, 10};
    p->emplace<DrawProbe>();
    if (i == 2) p->popup_flags |= Popup::NO_DIM;
  }
  f.frame();
  EXPECT_EQ(f.count(0, 0, vg::CommandType::FillColor), 0);  // the root's layer has no dimming
  EXPECT_EQ(f.count(1, 0, vg::CommandType::Rect), 1);       // first popup: dim rectangle
  EXPECT_EQ(f.count(3, 0, vg::CommandType::Rect), 0);       // third popup: NO_DIM
  EXPECT_EQ(f.count(4, 0, vg::CommandType::Rect), 2);       // fourth and fifth share layer 4
  EXPECT_EQ(f.count(4, 1, vg::CommandType::FillColor), 2);
  // The dim rectangle covers the window, in the theme's dim colour.
  const auto &dim = f.commands(1, 0);
  auto rect = std::find_if(dim.begin(), dim.end(), [](const vg::Command &c) { return c.type == vg::CommandType::Rect; });
  ASSERT_NE(rect, dim.end());
  EXPECT_EQ(rect->f[2], 400);
  EXPECT_EQ(rect->f[3], 300);
  // The shared layer ends with the depth of the fifth popup, the last one drawn into it.
  EXPECT_EQ(f.ctx.layers[4].depth, 5);
}

TEST(Drawing, ChildrenTouchingTheViewportEdgeAreNotDrawn) {
  DrawFixture f;
  // The root is 400 wide: this one spans 390 to 410 and shows 10 of its width, while the next
  // starts at 400 and shows nothing.
  DrawProbe *inside = place<DrawProbe>(*f.root, 390, 10, 20, 20);
  DrawProbe *touching = place<DrawProbe>(*f.root, 400, 10, 20, 20);
  f.frame();
  EXPECT_EQ(inside->draws, 1);
  EXPECT_EQ(touching->draws, 0);
  EXPECT_EQ(inside->viewport.first, (vec2{0, 0}));
  // The viewport is in the probe's own coordinates: 400 - 390 = 10 wide, and the full 20 high.
  EXPECT_EQ(inside->viewport.second, (vec2{10, 20}));  // clipped to the root
}

TEST(Drawing, HighlightRingGrowsAndFades) {
  DrawFixture f;
  DrawProbe *p = place<DrawProbe>(*f.root, 50, 60, 20, 10);
  p->set_roundness(1);
  f.system.now_ms = 10000;
  p->highlight_until = 10100;  // s = 0.1: fraction of 9.7 is 0.7, the ring 14 out
  f.frame();
  const auto &ring = f.commands(0, 4);
  auto rr = std::find_if(ring.begin(), ring.end(),
                         [](const vg::Command &c) { return c.type == vg::CommandType::RoundedRect; });
  ASSERT_NE(rr, ring.end());
  EXPECT_NEAR(rr->f[0], 50 - 14, 1e-3);
  EXPECT_NEAR(rr->f[1], 60 - 14, 1e-3);
  // The ring grows by 14 on both sides, 20 + 2 * 14 = 48, and its corner radius by the same 14.
  EXPECT_NEAR(rr->f[2], 20 + 28, 1e-3);
  EXPECT_NEAR(rr->f[4], 3 + 14, 1e-3);
  auto stroke = std::find_if(ring.begin(), ring.end(),
                             [](const vg::Command &c) { return c.type == vg::CommandType::StrokeColor; });
  ASSERT_NE(stroke, ring.end());
  EXPECT_EQ(stroke->flags, 16u);
  EXPECT_EQ(stroke->f[0], 2.0f);
  // The opacity is 1 minus the square of the fraction: 1 - 0.7 * 0.7 = 0.51, so an alpha of 130.
  EXPECT_EQ(vg::color_a(stroke->color), uint8_t(std::lround(255 * (1 - 0.49))));
}

TEST(Drawing, ShakingTranslatesTheChild) {
  DrawFixture f;
  DrawProbe *p = place<DrawProbe>(*f.root, 10, 10, 20, 20);
  f.system.now_ms = 10000;
  p->shake_until = 10250;
  f.frame();
  const auto &cmds = f.commands(0, 1);
  // Seconds of shaking left: 10250 - 10000 ms. The swing dies down with its square root, here to
  // 15 * 0.5 = 7.5.
  const float r = 0.25f;
  bool found = false;
  for (size_t i = 0; i + 1 < cmds.size(); ++i)
    if (cmds[i].type == vg::CommandType::PushState && cmds[i + 1].type == vg::CommandType::TransformTranslate) {
      EXPECT_NEAR(cmds[i + 1].f[0], std::sin(37.699112f * r) * 15 * std::sqrt(r), 1e-4);
      found = true;
    }
  // Without this the test would pass when no translation was recorded at all.
  EXPECT_TRUE(found);
}

TEST(Drawing, DebugOutlinesUseTheirColours) {
  DrawFixture f;
  place<DrawProbe>(*f.root, 10, 10, 20, 20);
  f.gui.settings.debug_draw = 2;
  f.frame();
  std::vector<uint32_t> colors;
  for (const vg::Command &c : f.commands(0, 4))
    if (c.type == vg::CommandType::StrokeColor) colors.push_back(c.color);
  // Compared in drawing order, so a change in the order of the outlines fails here too.
  EXPECT_EQ(colors, (std::vector<uint32_t>{0x3300ff00u, 0x26ff00ffu, 0x330000ffu}));
}

TEST(Drawing, EndFrameSubmitsLayerByLayer) {
  DrawFixture f;
  f.frame();
  f.gui.end_frame(f.ctx, 3);
  const auto &submitted = vg::recordedLists(f.rec.ctx);
  ASSERT_EQ(submitted.size(), 25u);
  // Layer 2, list 3 is expected at 2 * 5 + 3 = 13. Whole layers follow one another, which puts
  // popups over what lies below, and layers without a popup are submitted too.
  for (int l = 0; l < 5; ++l)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(submitted[size_t(l * 5 + i)].list, f.ctx.layers[l].lists[i]);
}

}  // namespace
