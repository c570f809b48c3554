/*
 * Checks how a filter bank numbers its filters, lays out their weights and reports its size. The
 * header's bucket counts determine the number of filters and the mixed-radix index, and the
 * decomposition must invert that index. Updating the buffers copies the per-filter weights into
 * dense input and guide arrays, which are then read back element by element. Moved banks must
 * still view their own storage.
 */
#include "corvane/pipeline/blade_filter_bank.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "blade_test_util.h"
#include "corvane/pipeline/blade_multiscale_array.h"
#include "corvane/pipeline/blade_technical_overview.h"

namespace {

using namespace corvane::BLADE;

// Every optional bucket is on, which gives 3 * 2 * 3 * 4 * 2 * 5 = 720 filters, so a mistake in
// the stride of one part shows up in the index.
BladeHeader all_options() {
  BladeHeader h;
  h.ifs = 3;
  h.num_orientations = 3;
  h.num_strengths = 2;
  h.num_coherences = 3;
  h.quadruple = true;
  h.use_snr_buckets = true;
  h.num_snrs = 2;
  h.use_soe_buckets = true;
  h.num_soes = 5;
  return h;
}

TEST(BladeFilterIndex, CountFollowsTheEnabledBuckets) {
  BladeHeader defaults;
  BladeHeader quadruple;
  quadruple.quadruple = true;
  BladeHeader snr_off;
  snr_off.num_snrs = 7;  // ignored while disabled
  snr_off.num_soes = 9;
  BladeHeader snr_on = snr_off;
  snr_on.use_snr_buckets = true;
  const struct {
    const char *name;
    BladeHeader header;
    int32_t count;
  } cases[] = {
      {"defaults", defaults, 12},
      {"quadruple", quadruple, 48},
      {"disabled buckets", snr_off, 12},
      {"snr buckets", snr_on, 84},
      {"all options", all_options(), 3 * 2 * 3 * 4 * 2 * 5},
  };
  // A disabled bucket counts as one, whatever its stored count: with only SNR enabled, 12 * 7 =
  // 84, and the 9 SoE buckets stay out. Quadruple multiplies by 4.
  for (const auto &c : cases) EXPECT_EQ(c.header.filter_count(), c.count) << c.name;

  // With everything off the index is o * strengths * coherences + s * coherences + c.
  BladeHeader plain;
  plain.num_strengths = 2;
  plain.num_coherences = 3;
  // Coherence varies fastest here: 4 * 6 + 1 * 3 + 2 = 29.
  EXPECT_EQ(filter_index(plain, {.orientation = 4, .strength = 1, .coherence = 2}), 4 * 6 + 1 * 3 + 2);
  // A disabled part never moves the index, whatever its count.
  EXPECT_EQ(filter_index(snr_off, {.orientation = 1, .snr = 3}), filter_index(snr_off, {.orientation = 1}));
}

TEST(BladeFilterIndex, DecomposeInvertsTheIndexForEveryFilter) {
  const BladeHeader h = all_options();
  for (int32_t i = 0; i < h.filter_count(); ++i) {
    FilterBuckets b;
    const int32_t o = decompose_filter_index(h, i, b.orientation, b.strength, b.coherence, b.quadrant, b.snr, b.soe);
    EXPECT_EQ(o, b.orientation);
    ASSERT_LT(b.orientation, h.num_orientations);
    ASSERT_EQ(filter_index(h, b), i) << i;
  }
  // The quadrant sits between coherence and SNR: one quadrant step skips R x E filters.
  EXPECT_EQ(filter_index(h, {.quadrant = 1}), 2 * 5);
  // A coherence step skips all four quadrants with their SNR and SoE buckets, 4 * 2 * 5 = 40
  // filters.
  EXPECT_EQ(filter_index(h, {.coherence = 1}), 4 * 2 * 5);
  // Orientations divide half a turn evenly, so index 3 of 12 lies at 3/12 of pi.
  EXPECT_FLOAT_EQ(orientation_angle(12, 3), 3.1415927f / 4.0f);

  // A bank without filters (a zero count) decomposes without dividing by zero.
  BladeHeader empty;
  empty.num_coherences = 0;
  FilterBuckets b;
  EXPECT_EQ(decompose_filter_index(empty, 0, b.orientation, b.strength, b.coherence, b.quadrant, b.snr, b.soe), 0);
}

// A filter's 18 weights hold the 3x3 input part first and the 3x3 guide part after it. Tagging
// weight j of filter k with 100 * k + j makes a misplaced value visible: at x = 2, y = 1, k = 1
// the input bank holds 105 and the guide bank 114.
TEST(BladeBuffers, BanksHoldEachFilterAtItsIndex) {
  BLADE_FilterBank bank = blade_test::small_bank();
  for (size_t k = 0; k < bank.filters.size(); ++k)
    for (int j = 0; j < 18; ++j) bank.filters[k].weights[j] = float(100 * k + j);
  bank.update_buffers();
  const halide_buffer_t &in = bank.input_filter_bank;
  ASSERT_EQ(in.dimensions, 3);
  EXPECT_EQ(in.dim[0].extent, 3);
  EXPECT_EQ(in.dim[1].stride, 3);
  EXPECT_EQ(in.dim[2].stride, 9);
  EXPECT_EQ(in.dim[2].extent, 2);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(in.host) % 128, 0u);
  EXPECT_TRUE(bank.input_filter_bank.host_dirty());
  const float *input = bank.input_filter_bank.data();
  const float *guide = bank.guide_filter_bank.data();
  for (int k = 0; k < 2; ++k)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(input[x + 3 * y + 9 * k], float(100 * k + y * 3 + x));
        EXPECT_EQ(guide[x + 3 * y + 9 * k], float(100 * k + 9 + y * 3 + x));
      }
  EXPECT_EQ(bank.tap_weights_buffer.dim[0].extent, 2);
  EXPECT_EQ(bank.tap_weights_buffer.host, reinterpret_cast<uint8_t *>(bank.tap_weights));

  // Same shape again: same memory, only marked changed.
  uint8_t *host = bank.input_filter_bank.host;
  // The flag is cleared first, otherwise the check below would pass on the value left by the first
  // update.
  bank.input_filter_bank.set_host_dirty(false);
  bank.update_buffers();
  EXPECT_EQ(bank.input_filter_bank.host, host);
  EXPECT_TRUE(bank.input_filter_bank.host_dirty());

  // Without a guide part each filter has ifs² weights and the guide bank is empty.
  BladeHeader no_guide = bank.header();
  no_guide.gfs = 0;
  bank.allocate_filters(no_guide);
  // Storage reserves twice the weight count for each filter, so two filters of 9 weights take 36
  // floats.
  EXPECT_EQ(bank.weight_storage.size(), 2u * 2u * 9u);
  bank.update_buffers();
  EXPECT_EQ(bank.guide_filter_bank.host, nullptr);
  EXPECT_EQ(bank.guide_filter_bank.dim[0].extent, 0);
}

TEST(BladeBuffers, MovedBanksViewTheirOwnTapWeights) {
  std::vector<BLADE_FilterBank> banks;
  banks.push_back(blade_test::small_bank());
  banks.push_back(blade_test::small_bank());  // reallocates: the first bank moves
  // Growing to five can move the banks once more, so the checks below also cover repeated moves.
  banks.resize(5);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(banks[i].tap_weights_buffer.host, reinterpret_cast<uint8_t *>(banks[i].tap_weights));
    // With 18 weights and the doubled storage, filter 1 starts 36 floats in. The pointer must lead
    // into the moved bank's own vector.
    EXPECT_EQ(banks[i].filters[1].weights, banks[i].weight_storage.data() + 36);
    EXPECT_EQ(banks[i].input_filter_bank.data()[4 + 9], 2.0f);
  }
  BLADE_Multiscale_FilterBank_Array array;
  array.banks.push_back(blade_test::small_bank());
  EXPECT_TRUE(array.single_bank_mode());
  // The array still holds one bank, so the count alone does not decide the mode: a non-zero
  // training noise also ends it.
  array.banks[0].training_noise = 0.5f;
  EXPECT_FALSE(array.single_bank_mode());
}

// The expected figures follow from the defaults: 180 / 12 = 15 degrees, 12 filters * 49 weights =
// 588 numbers, and 588 * 4 bytes = 2352. Disabled buckets are still listed, with a count of 1.
TEST(BladeOverview, ReportsCountsAndSizes) {
  BladeHeader h;
  h.ifs = 7;
  const std::string text = technical_overview(h);
  EXPECT_THAT(text, testing::StartsWith("Technical overview:\n\tOrientations: 12 with each one spanning 15.00 degrees\n"));
  EXPECT_THAT(text, testing::HasSubstr("\tSNR [disabled]: 1 in range[0.00 -> 0.00]\n"));
  EXPECT_THAT(text, testing::HasSubstr("\tSoE [disabled]: 1 in range[-1.00 -> 1.00]\n"));
  EXPECT_THAT(text, testing::HasSubstr("\tTotal number of filters: 12\n"));
  EXPECT_THAT(text, testing::HasSubstr("\tFilter size: 7x7\n"));
  EXPECT_THAT(text, testing::HasSubstr("\tTotal trainable numbers: 588\n"));
  EXPECT_THAT(text, testing::EndsWith("\tTotal filter bank size: 2352 byte\n"));
}

}  // namespace
