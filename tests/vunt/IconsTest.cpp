// The icon painters: widths of named icons and key caps, kinds resolved once and reused,
// unknown names as key caps, and the strokes of the star and the expander.
#include <gtest/gtest.h>

#include <cmath>

#include "vunt/Icons.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Checks the painters by the vector commands they record, not by pixels. A WidgetFixture supplies
// the context and the command lists; a painter writes into a list and the test reads it back with
// commands(). A list keeps growing until it is reset, so a test that counts or compares single
// drawings has to reset it before each one.
TEST(Icons, Widths) {
  struct Case {
    const char *name;
    float width;
  };
  // At size 16 a one-letter cap stays 16 wide, while a longer legend widens it: Alt gives 27. The
  // name with no icon of its own is measured as a legend too, giving 49.
  for (Case c : {Case{"mouse", 16}, Case{"key-up(E)", 16}, Case{"key-up(Alt)", 27}, Case{"key-down(Ctrl )", 33},
                 Case{"rotate horizon", 16}, Case{"unknown", 49}})
    EXPECT_FLOAT_EQ(icon_width(c.name, 16), c.width) << c.name;
}

TEST(Icons, KindsResolveOnceAndReplayTheSame) {
  WidgetFixture f;
  IconBox box;
  box.cx = box.cy = 20;
  box.w = box.h = 16;
  box.font_size = 16;
  struct Case {
    const char *name;
    uint8_t kind;
  };
  for (Case c : {Case{"mouse", ICON_MOUSE}, Case{"lclick", ICON_LCLICK}, Case{"scroll", ICON_SCROLL},
                 Case{"move hor", ICON_MOVE_HOR}, Case{"key-up(A)", ICON_KEY_UP}, Case{"key-down(A)", ICON_KEY_DOWN},
                 Case{"no such icon", ICON_UNKNOWN}}) {
    vg::resetCommandList(f.rec.ctx, f.ctx.lists[0]);
    const uint8_t k = draw_icon(f.ctx, f.ctx.lists[0], box, c.name);
    EXPECT_EQ(k, c.kind) << c.name;
    const size_t first = f.commands(0, 0).size();
    // Without this, two empty drawings would pass as an equal replay below.
    EXPECT_GT(first, 0u);
    vg::resetCommandList(f.rec.ctx, f.ctx.lists[0]);
    // Passing back the kind from the first call must give the same kind and as many commands as
    // resolving the name did.
    EXPECT_EQ(draw_icon(f.ctx, f.ctx.lists[0], box, c.name, k), k);
    EXPECT_EQ(f.commands(0, 0).size(), first) << c.name;
  }
  // A pressed key differs from a raised one; an unknown name shows itself on a key cap.
  auto draw = [&](const char *name) {
    vg::resetCommandList(f.rec.ctx, f.ctx.lists[0]);
    draw_icon(f.ctx, f.ctx.lists[0], box, name);
    std::vector<vg::CommandType> types;
    for (const vg::Command &c : f.commands(0, 0)) types.push_back(c.type);
    return types;
  };
  // Only command types are compared, so the two caps must differ in what they record; a mere shift
  // or another colour would not count.
  EXPECT_NE(draw("key-down(A)"), draw("key-up(A)"));
  draw("no such icon");
  const std::string *text = vg::getCommandText(f.rec.ctx, f.ctx.lists[0]);
  EXPECT_NE(text->find("no such icon"), std::string::npos);
}

TEST(Icons, StarsAndExpander) {
  WidgetFixture f;
  IconSpec spec;
  spec.centre = {10, 10};
  spec.size = {16, 16};
  spec.a = 0xFF111111u, spec.b = 0xFF222222u;
  draw_star_icon(f.rec.ctx, f.ctx.lists[0], spec, true);
  // The list is not reset between the stars, so the widths come out in drawing order, 1 then 0.8,
  // and the single fill is counted over both.
  draw_star_icon(f.rec.ctx, f.ctx.lists[0], spec, false);
  std::vector<float> widths;
  int fills = 0;
  for (const vg::Command &c : f.commands(0, 0)) {
    if (c.type == vg::CommandType::StrokeColor) widths.push_back(c.f[0]);
    if (c.type == vg::CommandType::FillColor) {
      ++fills;
      EXPECT_EQ(c.color, spec.b);
    }
  }
  EXPECT_EQ(widths, (std::vector<float>{1, 0.8f}));
  EXPECT_EQ(fills, 1);
  auto bars = [&](float openness) {
    vg::resetCommandList(f.rec.ctx, f.ctx.lists[1]);
    draw_expander_icon(f.rec.ctx, f.ctx.lists[1], spec, openness);
    int moves = 0;
    // Each separate bar starts with its own MoveTo, so counting them counts bars: two for the
    // plus, one for the minus.
    for (const vg::Command &c : f.commands(0, 1)) moves += c.type == vg::CommandType::MoveTo;
    return moves;
  };
  EXPECT_EQ(bars(0), 2);  // a plus sign
  EXPECT_EQ(bars(1), 1);  // a minus sign
}

}  // namespace
