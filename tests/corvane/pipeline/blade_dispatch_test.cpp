// The bank's pipeline dispatch: one member per option combination, trace lines,
// and unsupported configurations refused with their message.
#include <algorithm>

#include <unistd.h>

#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include "blade_synth.h"
#include "corvane/pipeline/blade_filter_bank.h"
#include "pipelines/denoise_entry_points.h"
#include "support/log_capture.h"

namespace {

using corvane::BLADE::BLADE_FilterBank;
using Image = corvane::HalideBuffer<uint16_t, 3>;
using Index = corvane::HalideBuffer<uint16_t, 2>;

// The planes lie one after another, so pixel (x, y) of channel c sits at (c * h + y) * w + x. A
// 40x30 image stays below 27000, while at 512x256 the sum passes 65535 and wraps in the cast; the
// test with that size checks only coordinates.
Image ramp(int w, int h) {
  Image img(w, h, 3);
  img.allocate_host();
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.data()[(c * h + y) * w + x] = uint16_t(10000 + 300 * x + 170 * y + ((x * y) % 7) * 50);
  return img;
}

BLADE_FilterBank bank(bool quadruple, int snrs, int soes) {
  pm::blade_synth::SynthParams p;
  p.quadruple = quadruple;
  p.snrs = snrs;
  p.soes = soes;
  return pm::blade_synth::make_bank(p, 0);
}

TEST(BladeDispatch, EveryOptionCombinationRunsItsMember) {
  using Member = decltype(&corvane_blade_multiscale_filter_selection_2taps);
  // Each row pairs the options of a bank with the pipeline that must serve them. SoE buckets
  // without quadruple are absent because that combination is refused, as a later test checks.
  struct Case {
    bool quadruple;
    int snrs, soes;
    Member member;
  };
  const Case cases[] = {
      {false, 0, 0, corvane_blade_multiscale_filter_selection_2taps},
      {true, 0, 0, corvane_blade_multiscale_filter_selection_2taps_quadruple},
      {false, 2, 0, corvane_blade_multiscale_filter_selection_2taps_snrbuckets},
      {true, 2, 0, corvane_blade_multiscale_filter_selection_2taps_quadruple_snrbuckets},
      {true, 0, 2, corvane_blade_multiscale_filter_selection_2taps_quadruple_soebuckets},
      {true, 2, 2, corvane_blade_multiscale_filter_selection_2taps_quadruple_snrbuckets_soebuckets},
  };
  // The guide has half the input's width and height, as the coarser level of a pyramid does.
  Image in = ramp(40, 30), guide = ramp(20, 15);
  for (const Case &c : cases) {
    BLADE_FilterBank b = bank(c.quadruple, c.snrs, c.soes);
    Index got(40, 30), want(40, 30);
    got.allocate_host();
    want.allocate_host();
    ASSERT_EQ(b.multiscale_filter_selection(in.raw(), guide.raw(), 0.02f, got.raw()), 0);
    // The direct call takes its ranges and counts from the same bank, so the two outputs can
    // differ only if the dispatch picks another pipeline or passes other arguments.
    ASSERT_EQ(c.member(in.raw(), guide.raw(), b.tap_weights_buffer.raw(), b.num_orientations, b.num_strengths,
                       b.min_strength, b.max_strength, b.num_coherences, b.min_coherence, b.max_coherence, b.num_snrs,
                       b.min_snr, b.max_snr, b.num_soes, b.max_soe, 0.02f, want.raw()),
              0);
    // 1200 is 40 · 30, the whole index image. A failure prints the options run together, such as
    // 122 for quadruple with two buckets of both kinds.
    EXPECT_TRUE(std::equal(got.data(), got.data() + 1200, want.data())) << c.quadruple << c.snrs << c.soes;
  }
}

TEST(BladeDispatch, TraceLinesShowEachBuffersPlace) {
  BLADE_FilterBank b = bank(true, 2, 2);
  Image in = ramp(512, 256), guide = ramp(256, 128);
  Index index(512, 256);
  index.allocate_host();
  // The crop keeps its place in the full image: its x range still starts at 256, which is what the
  // second trace line must show.
  Image tile = in.cropped({Image::Range{256, 256}, Image::Range{0, 256}, Image::Range{0, 3}});
  // The trace lines are written during the two calls below, so the capture at trace level must be
  // in place first.
  pm_test::LogCapture log(*spdlog::default_logger(), spdlog::level::trace);
  // This fills the index image that the inference then reads, so the order of the two calls
  // matters.
  ASSERT_EQ(b.multiscale_filter_selection(in.raw(), guide.raw(), 0.02f, index.raw()), 0);
  Image result(256, 256, 3);
  result.allocate_host();
  // Moving only the minimum makes the buffer stand for x from 256 to 511, the same pixels as the
  // tile, without touching its memory.
  result.dim[0].min = 256;
  ASSERT_EQ(b.multiscale_inference(tile.raw(), guide.raw(), index.raw(), result.raw()), 0);
  EXPECT_TRUE(log.contains("MS-blade[filter-selection]: input(0,0+512,256), guide(0,0+256,128), output(0,0+512,256)"));
  EXPECT_TRUE(log.contains("MS-blade[inference]: input(256,0+256,256), guide(0,0+256,128), fib(0,0+512,256), output(256,0+256,256)"));
}

TEST(BladeDispatch, UnsupportedConfigurationsAreRefusedWithTheirMessage) {
  Image in = ramp(16, 16), guide = ramp(8, 8), out(16, 16, 3);
  out.allocate_host();
  Index index(16, 16);
  index.allocate_host();
  std::fill_n(index.data(), 256, uint16_t(0));
  pm_test::LogCapture log(*spdlog::default_logger(), spdlog::level::trace);
  BLADE_FilterBank even = bank(true, 2, 2);
  // Only the field changes and the weights stay as built; the dispatch goes by the field, as fs=4
  // in the message shows.
  even.ifs = 4;
  EXPECT_EQ(even.inference(in.raw(), index.raw(), out.raw()), corvane::BLADE::k_unsupported_configuration);
  EXPECT_TRUE(log.contains("BLADE inference configuration not supported: fs=4"));
  BLADE_FilterBank wide_guide = bank(true, 2, 2);
  wide_guide.gfs = 5;
  EXPECT_EQ(wide_guide.multiscale_inference(in.raw(), guide.raw(), index.raw(), out.raw()),
            corvane::BLADE::k_unsupported_configuration);
  EXPECT_TRUE(log.contains("Multiscale BLADE inference configuration not supported: ifs=7 gfs=5 "));
  BLADE_FilterBank three_taps = bank(false, 0, 0);
  three_taps.taps = 3;
  EXPECT_EQ(three_taps.multiscale_filter_selection(in.raw(), guide.raw(), 0.1f, index.raw()),
            corvane::BLADE::k_unsupported_configuration);
  EXPECT_TRUE(log.contains("Multiscale BLADE filter selection configuration not supported: taps=3 quadruple=false"));
  // SoE buckets without quadrants have no pipeline: refused, and said so.
  BLADE_FilterBank soe_only = bank(false, 2, 2);
  EXPECT_EQ(soe_only.multiscale_filter_selection(in.raw(), guide.raw(), 0.1f, index.raw()),
            corvane::BLADE::k_unsupported_configuration);
  EXPECT_TRUE(log.contains("soe buckets need quadruple"));
  EXPECT_EQ(three_taps.filter_selection(in.raw(), index.raw()), corvane::BLADE::k_unsupported_configuration);
  EXPECT_TRUE(log.contains("BLADE filter selection configuration not supported: fs=7 taps=3"));
}

TEST(BladeDispatchDeath, FusedKernelsAreNotCompiled) {
  // The statement runs in a child process, so pointing standard output at standard error there
  // leaves the test program's own output alone.
  BLADE_FilterBank b = bank(true, 2, 2);
  // The message goes to standard output; the death test reads standard error.
  EXPECT_DEATH(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        b.inference_fused();
      },
      "BLADE Fused inference kernels not compiled.");
}

}  // namespace
