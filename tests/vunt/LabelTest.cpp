// Labels: names that outlive a new text, wrapping in a narrow column, and the colours the
// theme draws them in.
#include <gtest/gtest.h>

#include <cmath>

#include "vunt/GridLayout.h"
#include "vunt/Label.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Checks labels through measured text and recorded draw commands. width_of measures a string with
// the fixture's UI font, so the expected minimum width follows the font instead of being a fixed
// number. Layout results are read after the passes have run, and colours after a whole frame has
// been drawn.
float width_of(WidgetFixture &f, const char *s, float size = 16) {
  vg::TextConfig cfg;
  cfg.font = f.rec.ui;
  cfg.size = size;
  return vg::measureText(f.rec.ctx, cfg, 0, 0, s);
}

TEST(Label, ShortTextsNameTheLabelAndANewTextKeepsTheName) {
  WidgetFixture f;
  Label exposure("Exposure");
  EXPECT_EQ(exposure.name, "Exposure");
  // This text has 24 characters and no longer serves as the name, so the label falls back to
  // "Label"; the 8 characters of "Exposure" still do.
  Label longer("twenty-five characters..");
  EXPECT_EQ(longer.name, "Label");
  exposure.set_text(f.ctx, std::string(300, 'x'));  // reallocates the text's storage
  // A name that merely pointed into the old text would dangle after the reallocation.
  EXPECT_EQ(exposure.name, "Exposure");
  EXPECT_EQ(exposure.text().size(), 300u);
}

TEST(Label, WrappingGrowsTallerAndStopsAtTheWidestWord) {
  WidgetFixture f;
  auto *column = f.root->emplace<Container>();
  column->pos = {0, 0};
  auto grid = std::make_unique<GridLayout>(1, 1);
  grid->can_grow[0] = grid->can_shrink[0] = true;
  column->layout_object = std::move(grid);
  // Equal minimum and maximum pin the column to 60 units, while the height is left practically
  // free.
  column->max_size_request = {60, 100000};
  column->min_size_request = {60, 0};
  Label *l = column->emplace<Label>("short words and Extraordinarily long");
  l->wrap = true;
  l->margins[1] = 3;
  l->margins[3] = 2;
  // The column is laid out directly, without the Gui, so the test itself has to run passes 0 to 5
  // in order.
  for (int p = 0; p < 6; ++p) column->layout(f.ctx, p);
  const float widest = width_of(f, "Extraordinarily");
  // The 5 is the sum of the two margins set above, 3 + 2.
  EXPECT_EQ(l->min_size.x, std::ceil(widest + 5));
  EXPECT_GE(l->size.x, l->min_size.x);  // never narrower than the widest word
  EXPECT_GT(l->text_layout.line_count, 0);
  const float one_line = std::round(1.2f * 16);
  // One line is round(19.2) = 19 units, so the label must be at least 76 high.
  EXPECT_GE(l->size.y, 4 * one_line);  // four lines at 60 units
  // Without wrapping the natural width is its minimum.
  Label plain("short words");
  f.lay_out(plain);
  EXPECT_EQ(plain.min_size.x, std::ceil(plain.size.x));
}

TEST(Label, ThemeColoursByState) {
  WidgetFixture f;
  f.gui.settings.quality = Settings::Quality::LOW;  // no shadow copy
  Label *l = place<Label>(*f.root, 10, 10, 200, 20, "State");
  f.lay_out(*l, {200, 20});
  struct Case {
    const char *what;
    std::function<void()> set;
    Color expected;
  };
  const Theme &t = f.theme();
  // The cases build on one another, so their order matters: accent first clears muted, but invalid
  // leaves the accent bit set and so also shows that the warning colour wins over it.
  const Case cases[] = {
      {"plain", [] {}, t.text_color},
      {"muted", [&] { l->muted = true; }, t.dimmed_text_color},
      {"accent", [&] { l->muted = false, l->corners |= Component::ACCENT_TEXT; }, t.accent_tints[0]},
      {"invalid", [&] { l->flags |= Component::INVALID; }, t.warning_color},
  };
  for (const Case &c : cases) {
    c.set();
    f.frame();
    Color drawn = 0;
    for (const vg::Command &cmd : f.commands(0, 3))
      if (cmd.type == vg::CommandType::Text) drawn = cmd.color;
    EXPECT_EQ(drawn, c.expected) << c.what;
  }
}

}  // namespace
