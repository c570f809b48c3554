// The Nikon Huffman row decoder: its code tables, its three forms, the end of a strip, the clamp.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "NefHuffmanEncoder.h"
#include "corvane/common/cpu_features.h"
#include "corvane/datasource/NefHuffman.h"

namespace corvane::ds {
namespace {

std::vector<NefDecoderForm> forms_here() {
  std::vector<NefDecoderForm> forms = {NefDecoderForm::PLAIN};
  if (cpu_feature_mask() & CPU_SSE41) forms.push_back(NefDecoderForm::SSE41);
  if (cpu_feature_mask() & CPU_AVX2) forms.push_back(NefDecoderForm::AVX2);
  return forms;
}

const char *form_name(NefDecoderForm f) {
  switch (f) {
    case NefDecoderForm::PLAIN: return "plain";
    case NefDecoderForm::SSE41: return "sse41";
    case NefDecoderForm::AVX2: return "avx2";
    default: return "auto";
  }
}

// Decodes a strip the way the decompress step does, with one form.
std::vector<uint16_t> decode(int tree, uint32_t split_row, int width, int height, const uint16_t seeds[4],
                             const uint8_t *strip, size_t size, NefDecoderForm form) {
  std::vector<uint16_t> out(size_t(width) * height, 0xBEEF);
  auto s = std::make_unique<NefHuffmanState>();
  s->output = out.data();
  s->width = width;
  s->height = height;
  s->lossless = tree == 2 || tree == 5;
  s->seeds[0][0] = seeds[0];
  s->seeds[0][1] = seeds[1];
  s->seeds[1][0] = seeds[2];
  s->seeds[1][1] = seeds[3];
  EXPECT_TRUE(build_nef_lookup_table(tree, s->table));
  if (split_row > 0) {
    s->split_row = int32_t(split_row);
    EXPECT_TRUE(build_nef_lookup_table(tree + 1, s->split_table));
  }
  nef_start_bit_reader(*s, strip, size);
  nef_decode_image(*s, form);
  return out;
}

// Random codes over `range`, so that every difference length is used.
std::vector<uint16_t> noise(size_t n, uint32_t range, uint32_t seed) {
  std::vector<uint16_t> v(n);
  for (uint16_t &x : v) x = uint16_t((seed = seed * 1664525u + 1013904223u) >> 8) % range;
  return v;
}

// Differences coded by hand: the unshifted symbol of each one's length.
std::vector<uint8_t> strip_of_differences(int tree, const std::vector<int32_t> &diffs) {
  std::vector<nefwrite::Code> codes = nefwrite::canonical_codes(tree);
  std::vector<bool> bits;
  const auto put = [&](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
  };
  for (int32_t d : diffs) {
    const uint32_t m = uint32_t(d < 0 ? -d : d);
    const int len = m == 0 ? 0 : 32 - __builtin_clz(m);
    const auto c = std::find_if(codes.begin(), codes.end(), [&](const nefwrite::Code &k) { return k.symbol == len; });
    put(c->bits, c->length);
    put(uint32_t(d < 0 ? d + (1 << len) - 1 : d), len);
  }
  std::vector<uint8_t> out((bits.size() + 7) / 8 + 8, 0);
  for (size_t i = 0; i < bits.size(); ++i) out[i / 8] |= uint8_t(bits[i] << (7 - i % 8));
  return out;
}

TEST(NefHuffman, LookupTablesHoldTheCanonicalCodesOfEveryTree) {
  for (int tree = 0; tree < 6; ++tree) {
    SCOPED_TRACE(tree);
    NefLookupTable t;
    ASSERT_TRUE(build_nef_lookup_table(tree, t));
    const std::vector<nefwrite::Code> codes = nefwrite::canonical_codes(tree);
    int longest = 0;
    for (const auto &c : codes) longest = std::max<int>(longest, c.length);
    EXPECT_EQ(t.max_length, longest);
    // Every entry belongs to exactly the code its top bits start with: the codes are complete.
    std::vector<int> hits(size_t(1) << t.max_length, 0);
    for (const auto &c : codes) {
      const uint32_t first = uint32_t(c.bits) << (t.max_length - c.length);
      for (uint32_t j = 0; j < (1u << (t.max_length - c.length)); ++j) {
        ++hits[first + j];
        EXPECT_EQ(t.entries[first + j].symbol, c.symbol);
        EXPECT_EQ(t.entries[first + j].length, c.length);
      }
    }
    for (int h : hits) EXPECT_EQ(h, 1);
  }
  NefLookupTable none;
  EXPECT_FALSE(build_nef_lookup_table(6, none));

  // Tree 0 starts 00 -> 5, 010 -> 4, 011 -> 3; its two longest codes both give 0.
  const auto tree0 = nefwrite::canonical_codes(0);
  EXPECT_EQ(tree0[0].bits, 0b00);
  EXPECT_EQ(tree0[0].symbol, 5);
  EXPECT_EQ(tree0[1].bits, 0b010);
  EXPECT_EQ(tree0[1].symbol, 4);
  EXPECT_EQ(tree0[2].bits, 0b011);
  EXPECT_EQ(tree0[2].symbol, 3);
  EXPECT_EQ(tree0[7].symbol, 0);
  EXPECT_EQ(tree0[13].symbol, 0);
  EXPECT_EQ(tree0[13].length, 10);
}

TEST(NefHuffman, TreeTwoGivesPlusAndMinusThirtyOne) {
  // 00 + 11111 and 00 + 00000: symbol 5 twice, for the first two columns of a row.
  const std::vector<uint8_t> strip = {0b00111110, 0b00000000, 0, 0, 0, 0, 0, 0};
  const uint16_t seeds[4] = {100, 7, 0, 0};
  for (NefDecoderForm form : forms_here()) {
    SCOPED_TRACE(form_name(form));
    // Width 3: column 0 +31, column 1 -31, column 2 then decodes zero bits.
    const auto out = decode(2, 0, 3, 1, seeds, strip.data(), strip.size(), form);
    EXPECT_EQ(out[0], 131);
    EXPECT_EQ(out[1], 0);  // 7 - 31 clamps
  }
}

TEST(NefHuffman, AllFormsGiveTheEncodedMosaicAtEveryWidth) {
  struct Case {
    int tree;
    uint32_t split_row;
    int width, height;
    uint32_t range;
  };
  const Case cases[] = {
      {5, 0, 64, 6, 16384}, {5, 0, 1, 5, 16384},  {5, 0, 7, 4, 16384},   {5, 0, 15, 4, 16384},
      {5, 0, 16, 4, 16384}, {5, 0, 17, 4, 16384}, {5, 0, 33, 5, 16384},  {5, 0, 257, 3, 16384},
      {2, 0, 53, 6, 4096},  {0, 0, 40, 6, 4096},  {3, 0, 100, 5, 16384},
      // Shifted symbols after a split: the rows from 3 on use trees 1 and 4.
      {0, 3, 37, 7, 4096},  {3, 3, 48, 7, 16384}, {3, 1, 9, 4, 16384},
  };
  const uint16_t seeds[4] = {2048, 1000, 3000, 500};
  for (const Case &k : cases) {
    SCOPED_TRACE(::testing::Message() << "tree " << k.tree << " split " << k.split_row << " " << k.width << "x"
                                      << k.height);
    const auto wanted = noise(size_t(k.width) * k.height, k.range, uint32_t(k.width * 31 + k.tree));
    const auto strip = nefwrite::encode_strip(k.tree, k.split_row, uint32_t(k.width), uint32_t(k.height),
                                              {seeds[0], seeds[1], seeds[2], seeds[3]}, wanted);
    if (k.split_row == 0) {
      ASSERT_EQ(strip.decoded, wanted);
    }
    for (NefDecoderForm form : forms_here()) {
      SCOPED_TRACE(form_name(form));
      EXPECT_EQ(decode(k.tree, k.split_row, k.width, k.height, seeds, strip.bytes.data(), strip.bytes.size(), form),
                strip.decoded);
    }
  }
}

TEST(NefHuffman, AStripThatEndsEarlyDecodesZeroBitsAndReadsNothingPastIt) {
  const int width = 48, height = 8;
  const uint16_t seeds[4] = {2048, 1000, 3000, 500};
  const auto wanted = noise(size_t(width) * height, 16384, 7);
  const auto full = nefwrite::encode_strip(5, 0, width, height, {2048, 1000, 3000, 500}, wanted);

  // The strip ends right before a page that may not be read.
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  for (size_t cut : {size_t(0), size_t(3), size_t(7), full.bytes.size() / 2 + 1}) {
    SCOPED_TRACE(cut);
    auto *area = static_cast<uint8_t *>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(area + page, page, PROT_NONE), 0);
    uint8_t *strip = area + page - cut;
    std::memcpy(strip, full.bytes.data(), cut);
    // The same bytes followed by plenty of zeros: what an early end must look like.
    std::vector<uint8_t> padded(full.bytes.begin(), full.bytes.begin() + ptrdiff_t(cut));
    padded.resize(full.bytes.size() * 2 + 64, 0);
    const auto expected = decode(5, 0, width, height, seeds, padded.data(), padded.size(), NefDecoderForm::PLAIN);
    for (NefDecoderForm form : forms_here()) {
      SCOPED_TRACE(form_name(form));
      EXPECT_EQ(decode(5, 0, width, height, seeds, strip, cut, form), expected);
    }
    munmap(area, 2 * page);
  }
}

TEST(NefHuffman, SamplesClampWhilePredictorsAndSeedsKeepTheirValues) {
  // Width 4: columns 0 and 2 share one predictor, 1 and 3 the other.
  const std::vector<int32_t> diffs = {
      -15, +10, +7, -5,  // row 0 from seeds 10, 32760: -5 (0), 32770 (32767), 2, 32765
      0, 0, 0, 0,        // row 1 keeps its seeds 20, 30
      0, 0, 1, 1,        // row 2 starts from the low 16 bits of row 0's first predictors
  };
  const auto strip = strip_of_differences(5, diffs);
  const uint16_t seeds[4] = {10, 32760, 20, 30};
  const std::vector<uint16_t> expected = {0, 32767, 2, 32765, 20, 30, 20, 30,
                                          // 65531 (-5 kept as 16 bits) clamps; 32770 too
                                          32767, 32767, 32767, 32767};
  for (NefDecoderForm form : forms_here()) {
    SCOPED_TRACE(form_name(form));
    EXPECT_EQ(decode(5, 0, 4, 3, seeds, strip.data(), strip.size(), form), expected);
  }
  // The same through the vector path proper: 16 columns of which the first four as above.
  std::vector<int32_t> wide(48, 0);
  std::copy(diffs.begin(), diffs.begin() + 4, wide.begin());
  wide[2] = +7;
  const auto strip16 = strip_of_differences(5, wide);
  for (NefDecoderForm form : forms_here()) {
    SCOPED_TRACE(form_name(form));
    const auto out = decode(5, 0, 16, 3, seeds, strip16.data(), strip16.size(), form);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 32767);
    EXPECT_EQ(out[2], 2);      // from -5, not from the clamped 0
    EXPECT_EQ(out[3], 32765);  // from 32770, not from 32767
    EXPECT_EQ(out[32], 32767); // row 2 starts at 65531
  }
}

TEST(NefHuffman, NothingIsDecodedForAnEmptyImage) {
  const uint8_t strip[8] = {};
  const uint16_t seeds[4] = {};
  for (NefDecoderForm form : forms_here()) {
    EXPECT_TRUE(decode(5, 0, 0, 4, seeds, strip, sizeof strip, form).empty());
    EXPECT_TRUE(decode(5, 0, 4, 0, seeds, strip, sizeof strip, form).empty());
  }
}

}  // namespace
}  // namespace corvane::ds
