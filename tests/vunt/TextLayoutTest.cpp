// Text layout with the real UI fonts: runs, icon escapes, invalid UTF-8, wrapping with tabs,
// justification and alignment.
#include <gtest/gtest.h>

#include <cmath>

#include "vunt/Icons.h"
#include "vunt/TextLayout.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Lays out short strings with the UI font and compares the runs with widths taken straight from
// the vector library or with arithmetic on the font size. Each test fills the runs with layout
// before reading them. The wrapping, justification and alignment tests then set a width and call
// measure with 2; the last two call it again with 5, which moves the runs to their final places.
class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!rec.fonts_present()) GTEST_SKIP() << "fonts missing: run scripts/setup.sh";
    ctx.theme = &theme;
  }
  TextLayout make(const std::string &text, float size = 16) {
    TextLayout t;
    t.text = text;
    t.font = rec.ui;
    t.font_size = size;
    return t;
  }
  float measure(const std::string &s, float size = 16) {
    vg::TextConfig cfg;
    cfg.font = rec.ui;
    cfg.size = size;
    return vg::measureText(rec.ctx, cfg, 0, 0, s.data(), s.data() + s.size());
  }
  RecordingVg rec;
  Theme theme;
  // Built from rec.ctx, so rec has to stay declared above it: members are initialised in
  // declaration order.
  DrawContext ctx{rec.ctx};
};

TEST_F(TextLayoutTest, WordsAreRunsSeparatedBySpaces) {
  TextLayout t = make("Hello  world\nagain");
  const float h = t.layout(ctx);
  ASSERT_EQ(t.runs.size(), 3u);
  const float W = std::ceil(0.3f * 16);
  EXPECT_FLOAT_EQ(t.runs[0].width, measure("Hello"));
  EXPECT_FLOAT_EQ(t.runs[1].x, measure("Hello") + 2 * W);
  EXPECT_EQ(t.runs[2].x, 0);
  // The baseline lies round(14.4) = 14 below the top of its line and a line is 16 high, which puts
  // the second one at 30.
  EXPECT_EQ(t.runs[2].y, 16 + std::round(0.9f * 16));
  EXPECT_EQ(t.line_count, 2);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(t.natural_width, std::ceil(measure("Hello") + 2 * W + measure("world")));
  EXPECT_GT(t.runs[0].height, 10);
}

TEST_F(TextLayoutTest, IconEscapesBecomeIconRuns) {
  TextLayout t = make("a\x03key-up(Ctrl )\x02 b");
  t.layout(ctx);
  ASSERT_EQ(t.runs.size(), 3u);
  EXPECT_EQ(t.runs[1].icon, ICON_UNRESOLVED);
  EXPECT_EQ(std::string(t.text, t.runs[1].offset, t.runs[1].length), "key-up(Ctrl )");
  const float W = std::ceil(0.3f * 16), I = 16;
  EXPECT_FLOAT_EQ(t.runs[1].width, icon_width("key-up(Ctrl )", I) + 0.75f * W);
  // 16 + 16.32 = 32.32 rounds up to 33; the run adds 0.75 * 5 = 3.75, 36.75 in all.
  EXPECT_FLOAT_EQ(icon_width("key-up(Ctrl )", I), std::ceil(16 + 0.34f * 16 * 3));
  // Drawing resolves the kind and keeps it.
  t.draw(ctx, 0, 0);
  EXPECT_NE(t.runs[1].icon, ICON_UNRESOLVED);
  EXPECT_NE(t.runs[1].icon, 0);
}

TEST_F(TextLayoutTest, InvalidUtf8IsReportedAndSkippedByteByByte) {
  for (const char *text : {"a\x80z", "ab\xE2", "\xF0\x9F", "x\xC3"}) {
    TextLayout t = make(text);
    testing::internal::CaptureStdout();
    t.layout(ctx);
    const std::string out = testing::internal::GetCapturedStdout();
    // The byte is printed in binary, and a byte from 0x80 up begins with 1, so this prefix fits
    // the bad bytes of all four strings.
    EXPECT_NE(out.find("Invalid UTF-8 byte: 1"), std::string::npos) << text;
    ASSERT_EQ(t.runs.size(), 1u);
    EXPECT_EQ(t.runs[0].length, std::string(text).size());
  }
  TextLayout t = make("a\x80z");
  testing::internal::CaptureStdout();
  t.layout(ctx);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid UTF-8 byte: 10000000\n");
  TextLayout ok = make("caf\xC3\xA9 \xF0\xB0\x8F\x8C");  // é and U+F03CC
  testing::internal::CaptureStdout();
  ok.layout(ctx);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_GT(ok.runs[1].width, 10);  // the icon font's glyph, through the fallback
}

TEST_F(TextLayoutTest, WrapWithTabsAndOverWideWords) {
  TextLayout t = make("ab\tcd");
  t.space_width = 5;
  t.layout(ctx);
  // The first word must end before the tab stop at 8 * 5 = 40 for the second to begin there.
  ASSERT_LT(t.runs[0].width, 35);
  t.width = 1000;
  t.measure(ctx, 2);
  EXPECT_EQ(t.runs[1].x, 40);
  EXPECT_EQ(t.runs[1].line, 0);

  TextLayout w = make("extraordinarily long");
  w.layout(ctx);
  w.width = 10;
  w.measure(ctx, 2);
  // The word is wider than 10 but already starts its line, so it stays there instead of leaving an
  // empty line above.
  EXPECT_EQ(w.runs[0].line, 0);
  EXPECT_EQ(w.runs[0].x, 0);
  EXPECT_EQ(w.runs[1].line, 1);
  EXPECT_EQ(w.height, 32);
}

TEST_F(TextLayoutTest, JustifyLeavesTheLastLineAndNewlineLinesAlone) {
  TextLayout t = make("aa bb cc dd\nee ff gg hh ii");
  t.justify = true;
  t.layout(ctx);
  const float W = std::round(0.3f * 16);
  // The extra 1 leaves justification something to spread, yet is too little for a fourth word.
  t.width = measure("aa") + measure("bb") + measure("cc") + 2 * W + 1;  // three words a line
  t.measure(ctx, 2);
  std::vector<float> before;
  for (auto &r : t.runs) before.push_back(r.x);
  t.measure(ctx, 5);
  // Line 0 ("aa bb cc") is justified: its last word ends at the right edge.
  const auto &r = t.runs;
  ASSERT_EQ(r[2].line, 0);
  EXPECT_NEAR(r[2].x + r[2].width, t.width, 1e-3);
  // Line 1 ("dd") ends with a newline; the last line ("ii"...) is not justified either.
  EXPECT_EQ(r[3].x, before[3]);
  EXPECT_EQ(r.back().x, before.back());
}

TEST_F(TextLayoutTest, AlignmentMovesRunsByTheFreeSpace) {
  // The low two bits place the text vertically (1 centre, 3 bottom), the next two horizontally (1
  // centre, 2 right).
  for (uint32_t align : {uint32_t(1 << 2), uint32_t(2 << 2), uint32_t(3), uint32_t(1)}) {
    TextLayout t = make("word");
    t.align = align;
    t.layout(ctx);
    t.width = 200;
    t.height = 100;
    t.measure(ctx, 2);
    // The height is an output too: the wrapping test reads 32 from it without setting it. So 100
    // is put back for the second pass to have free space.
    t.height = 100;
    t.measure(ctx, 5);
    const float G = 200 - t.runs[0].width, F = 100 - 16;
    const float base = std::round(0.9f * 16);
    const uint32_t h = (align >> 2) & 3, v = align & 3;
    EXPECT_NEAR(t.runs[0].x, h == 1 ? G / 2 : h == 2 ? G : 0, 1e-3) << align;
    EXPECT_NEAR(t.runs[0].y, base + (v == 3 ? F : v == 1 ? F / 2 : 0), 1e-3) << align;
  }
}

}  // namespace
