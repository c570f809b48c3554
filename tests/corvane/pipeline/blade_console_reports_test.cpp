// Console reports of banks and checkpoints: colour scales, heat maps, filter tables and the console table.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "blade_synth.h"
#include "corvane/pipeline/blade_console_reports.h"

namespace {

using namespace corvane::BLADE;

// Colours hold red in the lowest byte, green in the next and blue in the third, so 0x0000FF is
// pure red.
int r(Colour c) { return int(c & 0xFF); }
int g(Colour c) { return int((c >> 8) & 0xFF); }
int b(Colour c) { return int((c >> 16) & 0xFF); }

TEST(BladeConsoleReports, ColourScalesTakeTheRootOfTheMixedChannel) {
  auto scale = minmax_color_scale(false, rgb(0, 0, 0), rgb(255, 0, 0));
  EXPECT_EQ(r(scale(1.0f, 0.0f, 1.0f)), 255);
  EXPECT_EQ(r(scale(0.25f, 0.0f, 1.0f)), 127);  // √(255 · 63.75)
  EXPECT_EQ(r(scale(0.0f, 0.0f, 1.0f)), 0);
  // A range of one value has no position: the low end, never NaN colours.
  EXPECT_EQ(r(scale(3.0f, 3.0f, 3.0f)), 0);
  auto anchor = anchor_colorscale(1.0f, true);
  // The root is cut to an integer, not rounded: 255 · 143 is 36465, whose root of about 190.96
  // becomes 190.
  EXPECT_EQ(g(anchor(1.0f, 0.0f, 2.0f)), int(std::sqrt(255.0f * 143.0f)));
  EXPECT_EQ(b(anchor(2.0f, 0.0f, 2.0f)), 255);
  auto unit = extended_unit_colorscale();
  EXPECT_EQ(r(unit(1.0f, -1.0f, 3.0f)), 255);
  EXPECT_EQ(r(unit(-1.0f, -1.0f, 3.0f)), 255);
  EXPECT_EQ(b(unit(3.0f, -1.0f, 3.0f)), 255);
}

TEST(BladeConsoleReports, VisibleWidthSkipsEscapesAndContinuationBytes) {
  // The two block characters of three UTF-8 bytes each count as one column apiece and the two
  // escape sequences as none; with the letters a and b that makes 4.
  const std::string text = "\x1b[38;2;1;2;3m██\x1b[0mab";
  EXPECT_EQ(visible_width(text.data(), text.size()), 4);
}

TEST(BladeConsoleReports, TableColumnsSideBySideAndBoundedText) {
  // Each cell is padded to 6 characters and closed by a space, a bar and a space. The newline
  // after cd opens a third, empty line, and the shorter column is filled with blanks to keep the
  // rows level.
  ConsoleTable table(2, 6);
  table.printf(0, "ab\ncd\n");
  table.printf(1, "xyz\n");
  testing::internal::CaptureStdout();
  table.print_columns();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ab     | xyz    | \ncd     |        | \n       |        | \n");
  // Text beyond a column's 16384 bytes is dropped, never written past it.
  ConsoleTable full(1, 10);
  // The loop offers 25000 bytes, of which at most 3276 whole lines of 5 bytes fit. A printed row
  // takes 14 bytes (10 of cell, 3 of separator, a newline), so output below 70000 bytes shows that
  // rows were dropped.
  for (int i = 0; i < 5000; ++i) full.printf(0, "abcd\n");
  testing::internal::CaptureStdout();
  full.print_columns();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(out.size(), size_t(5000 * 14));
}

TEST(BladeConsoleReports, BankReportShowsSumsInColourAndEveryBucket) {
  pm::blade_synth::SynthParams p;
  p.orientations = 2;
  p.snrs = 0;  // off: the snr legend row shows 0 everywhere
  BLADE_FilterBank bank = pm::blade_synth::make_bank(p, 0);
  bank.filters[0].weights[0] += 0.015f;  // sums to 1.015: green
  bank.filters[1].weights[0] += 0.03f;   // 1.03: red
  testing::internal::CaptureStdout();
  print_filter_bank(bank);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Filter Bank risidual variance:"), std::string::npos);
  EXPECT_NE(out.find("Filter Bank sum secondary weights:"), std::string::npos);
  EXPECT_NE(out.find("Sum: \x1b[32m1.015"), std::string::npos);
  EXPECT_NE(out.find("Sum: \x1b[31m1.03"), std::string::npos);
  EXPECT_NE(out.find("Max filter amplitude:"), std::string::npos);

  BLADE_Checkpoint checkpoint;
  BladeHeader h = bank.header();
  // A count of 1 leaves index 0 as the only legend entry; the search below also pins the red
  // escape before it and the reset after it.
  h.num_snrs = 1;
  checkpoint.initialize(h);
  testing::internal::CaptureStdout();
  print_checkpoint_stats(checkpoint);
  const std::string stats = testing::internal::GetCapturedStdout();
  EXPECT_NE(stats.find("snr\x1b[31m0\x1b[0m"), std::string::npos);
  EXPECT_NE(stats.find("Number of samples per coherence & strength:"), std::string::npos);
}

}  // namespace
