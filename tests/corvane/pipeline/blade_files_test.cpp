/*
 * Checks that banks, arrays of banks and checkpoints survive being saved and loaded, and that
 * damaged or unfit files are refused with an exact message. The usual path is to save a small bank
 * to a temporary file or write one by hand, change its bytes, load it and compare the result and
 * the captured output. The layout test fixes the byte offsets that the cases on damaged arrays
 * rely on, so a change of the format has to be carried through both. Output is captured right
 * around the call under test, because the loader prints its errors as well as returning them.
 */
#include "corvane/pipeline/blade_files.h"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <vector>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "blade_synth.h"
#include "blade_test_util.h"
#include "corvane/pipeline/blade_writer.h"

namespace {

using namespace corvane::BLADE;
using blade_test::get;
using blade_test::put;
using blade_test::read_bytes;
using blade_test::temp_path;
using blade_test::write_bytes;

// The tap count is asserted rather than expected because it bounds the loop over the weights; a
// mismatch leaves this helper only, and the calling test goes on. Floats are compared exactly,
// since the file stores them as they are in memory.
void expect_same_header(const BladeHeader &a, const BladeHeader &b) {
  EXPECT_EQ(a.ifs, b.ifs);
  EXPECT_EQ(a.gfs, b.gfs);
  ASSERT_EQ(a.taps, b.taps);
  for (int t = 0; t < a.taps; ++t) EXPECT_EQ(a.tap_weights[t], b.tap_weights[t]);
  EXPECT_EQ(a.num_orientations, b.num_orientations);
  EXPECT_EQ(a.num_strengths, b.num_strengths);
  EXPECT_EQ(a.min_strength, b.min_strength);
  EXPECT_EQ(a.max_strength, b.max_strength);
  EXPECT_EQ(a.num_coherences, b.num_coherences);
  EXPECT_EQ(a.min_coherence, b.min_coherence);
  EXPECT_EQ(a.max_coherence, b.max_coherence);
  EXPECT_EQ(a.use_snr_buckets, b.use_snr_buckets);
  EXPECT_EQ(a.num_snrs, b.num_snrs);
  EXPECT_EQ(a.min_snr, b.min_snr);
  EXPECT_EQ(a.max_snr, b.max_snr);
  EXPECT_EQ(a.training_noise, b.training_noise);
  EXPECT_EQ(a.use_soe_buckets, b.use_soe_buckets);
  EXPECT_EQ(a.num_soes, b.num_soes);
  EXPECT_EQ(a.max_soe, b.max_soe);
  EXPECT_EQ(a.quadruple, b.quadruple);
}

void expect_same_bank(const BLADE_FilterBank &written, const BLADE_FilterBank &read) {
  expect_same_header(written.header(), read.header());
  EXPECT_EQ(written.weight_storage, read.weight_storage);
  ASSERT_EQ(written.filters.size(), read.filters.size());
  // The residual variance is a double in memory but a 4-byte float in the file, so the written
  // value is narrowed before the exact comparison.
  for (size_t k = 0; k < read.filters.size(); ++k)
    EXPECT_EQ(read.filters[k].residual_variance, double(float(written.filters[k].residual_variance)));
  // The loader builds the pipelines' buffers too.
  ASSERT_NE(read.input_filter_bank.host, nullptr);
  EXPECT_EQ(read.input_filter_bank.dim[2].extent, int(read.filters.size()));
}

TEST(BladeRoundTrip, BankAndArrayComeBackAsWritten) {
  BLADE_FilterBank bank = blade_test::small_bank();
  bank.use_snr_buckets = false;  // still stored, and still ignored by N
  bank.num_snrs = 7;
  bank.min_snr = -2.5f;
  bank.use_soe_buckets = false;
  bank.num_soes = 9;
  bank.max_soe = 3.0f;
  const auto bank_path = temp_path("bank.blade");
  ASSERT_TRUE(save_filter_bank(bank_path, bank));
  BLADE_FilterBank read;
  ASSERT_TRUE(load_filter_bank(bank_path, read));
  expect_same_bank(bank, read);
  // With both switches off, the counts of 7 and 9 do not enter the filter count; counted, they
  // would turn 2 into 126.
  EXPECT_EQ(read.filters.size(), 2u);

  pm::blade_synth::SynthParams params;
  params.orientations = 2;
  params.levels = 3;
  params.training_noise = 4.0f;
  params.final_noise = 0.75f;
  const BLADE_Multiscale_FilterBank_Array array = pm::blade_synth::make_array(params);
  const auto array_path = temp_path("array.blade");
  ASSERT_TRUE(save_filter_bank_array(array_path, array));
  BLADE_Multiscale_FilterBank_Array read_array;
  ASSERT_TRUE(load_filter_bank_array(array_path, read_array));
  EXPECT_EQ(read_array.final_lod_noise_level, 0.75f);
  ASSERT_EQ(read_array.banks.size(), 3u);
  for (size_t i = 0; i < 3; ++i) expect_same_bank(array.banks[i], read_array.banks[i]);
  // The third bank's 1.0 is a quarter of the 4.0 asked for above, so the training noise is stored
  // per bank, apart from the array's final level of 0.75.
  EXPECT_EQ(read_array.banks[2].training_noise, 1.0f);
}

TEST(BladeRoundTrip, ZeroBanksLoadAsAnEmptyList) {
  BLADE_Multiscale_FilterBank_Array empty;
  empty.final_lod_noise_level = 2.0f;
  const auto path = temp_path("empty.blade");
  ASSERT_TRUE(save_filter_bank_array(path, empty));
  BLADE_Multiscale_FilterBank_Array read;
  read.banks.resize(2);  // replaced, not appended to
  ASSERT_TRUE(load_filter_bank_array(path, read));
  EXPECT_TRUE(read.banks.empty());
  EXPECT_EQ(read.final_lod_noise_level, 2.0f);
}

TEST(BladeRoundTrip, CheckpointKeepsCountsAndSums) {
  BLADE_Checkpoint checkpoint;
  BladeHeader h = blade_test::small_bank().header();
  // Without a guide a filter has only its 3x3 input weights, which gives the 9 used for the
  // accumulator count.
  h.gfs = 0;
  h.training_noise = 0.5f;
  checkpoint.initialize(h);
  // 55 is 10 · 11 / 2, the entries of one triangle of a symmetric 10x10 matrix, one row more than
  // the 9 weights.
  const int m = int(BLADE_Checkpoint::accumulator_count(9));
  ASSERT_EQ(m, 55);
  ASSERT_EQ(checkpoint.accumulators.dim[0].extent, m);
  ASSERT_EQ(checkpoint.accumulators.dim[1].extent, 2);
  // The value needs more than 32 bits, so a counter cut to 32 would not come back equal.
  checkpoint.progress_counter = 123456789012ull;
  for (int j = 0; j < 2; ++j) {
    checkpoint.sample_counts.data()[j] = 1000u + unsigned(j);
    // The smallest term is lost in a float: 54.001000000001 comes back equal only if the sums stay
    // doubles all the way. The share from j tells the two filters apart.
    for (int k = 0; k < m; ++k) checkpoint.accumulators.data()[j * m + k] = k + 0.001 * j + 1e-12;
  }
  const auto path = temp_path("checkpoint.blade");
  ASSERT_TRUE(save_checkpoint(path, checkpoint));

  BLADE_Checkpoint read;
  read.initialize(h);  // same configuration, so verification passes
  ASSERT_TRUE(load_checkpoint(path, read, true));
  expect_same_header(checkpoint.header(), read.header());
  EXPECT_EQ(read.progress_counter, 123456789012ull);
  EXPECT_EQ(read.sample_counts.data()[1], 1001u);
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < m; ++k)
      EXPECT_EQ(read.accumulators.data()[j * m + k], checkpoint.accumulators.data()[j * m + k]);
}

// The array file of ifs 3, gfs 3, two taps and two orientations is 517 bytes:
// 361 bytes of values, then a trailer of 32 symbols.
TEST(BladeLayout, ArrayFileBytesAreWhereReadersExpectThem) {
  BLADE_Multiscale_FilterBank_Array array;
  array.final_lod_noise_level = 1.5f;
  array.banks.push_back(blade_test::small_bank());
  const auto path = temp_path("golden.blade");
  ASSERT_TRUE(save_filter_bank_array(path, array));
  const std::vector<uint8_t> b = read_bytes(path);
  // The values end at 69 + 2 · 148 = 365, since a filter takes 18 weights, 18 variances and a
  // residual variance of 4 bytes each. The trailer adds 8 + 4 + 4 + 32 · 4 + 8 = 152 bytes, which
  // makes 517.
  ASSERT_EQ(b.size(), 517u);
  EXPECT_EQ(get<uint32_t>(b, 0), 365u);
  EXPECT_EQ(get<uint32_t>(b, 4), 0xB1ADEu);
  EXPECT_EQ(b[8], 0xFA);
  EXPECT_EQ(get<uint32_t>(b, 9), 5u);
  EXPECT_EQ(get<float>(b, 13), 1.5f);
  EXPECT_EQ(b[17], 1);  // bank count
  EXPECT_EQ(b[18], 3);  // ifs
  EXPECT_EQ(b[19], 3);  // gfs
  EXPECT_EQ(b[20], 2);  // taps
  EXPECT_EQ(get<float>(b, 21), 0.5f);
  EXPECT_EQ(b[29], 2);  // orientations
  // First filter: centre input weight 1, at header end 18 + 51.
  EXPECT_EQ(get<float>(b, 69 + 4 * 4), 1.0f);
  EXPECT_EQ(get<uint64_t>(b, 365), ~uint64_t(0));
  EXPECT_EQ(get<uint32_t>(b, 373), 361u);  // B = T - 4
  EXPECT_EQ(get<uint32_t>(b, 377), 32u);
  // A symbol holds an element size, a tag and a count. These six belong to the magic, the kind,
  // the version, the final noise level, the bank count and the ifs.
  const BladeSymbol expected_start[] = {{4, 3, 1}, {1, 3, 1}, {4, 3, 1}, {4, 4, 1}, {1, 3, 1}, {1, 3, 1}};
  for (size_t i = 0; i < std::size(expected_start); ++i)
    EXPECT_EQ(get<BladeSymbol>(b, 381 + 4 * i), expected_start[i]) << "symbol " << i;
  // Of the 26 symbols before this one, 5 cover the start of the file and 21 the bank header. Each
  // filter then takes 3, for two arrays of 18 floats and one single float, so 26 + 2 · 3 = 32.
  EXPECT_EQ(get<BladeSymbol>(b, 381 + 4 * 26), (BladeSymbol{4, 12, 18}));
  EXPECT_EQ(get<BladeSymbol>(b, 381 + 4 * 28), (BladeSymbol{4, 4, 1}));
  EXPECT_EQ(get<uint64_t>(b, 509), ~uint64_t(0));
}

// A file of the golden kind, changed by `mutate`, loaded as an array; offsets
// are those of the layout test above (T = 365, symbols from 381).
struct CorruptCase {
  // The name becomes the end of the test's name through the generator passed below, so it may hold
  // only letters, digits and underscores and must not repeat.
  const char *name;
  std::function<void(std::vector<uint8_t> &)> mutate;
  // The exact text, line ends included, expected both on standard output and as the reason in the
  // returned error.
  const char *output;
};

void PrintTo(const CorruptCase &c, std::ostream *os) { *os << c.name; }

class BladeCorruptArray : public testing::TestWithParam<CorruptCase> {};

TEST_P(BladeCorruptArray, RefusedWithTheLibraryMessage) {
  BLADE_Multiscale_FilterBank_Array array;
  array.final_lod_noise_level = 1.5f;
  array.banks.push_back(blade_test::small_bank());
  const auto path = temp_path("corrupt.blade");
  ASSERT_TRUE(save_filter_bank_array(path, array));
  std::vector<uint8_t> bytes = read_bytes(path);
  GetParam().mutate(bytes);
  write_bytes(path, bytes);

  BLADE_Multiscale_FilterBank_Array target;
  // The file holds 1.5, so a loader that wrote to its target before the last check had passed
  // would overwrite this 9 and give itself away.
  target.final_lod_noise_level = 9.0f;
  testing::internal::CaptureStdout();
  const corvane::Result<void> r = load_filter_bank_array(path, target);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(r);
  EXPECT_STREQ(r.error().category, "blade");
  EXPECT_EQ(r.error().reason, GetParam().output);
  EXPECT_EQ(printed, GetParam().output);
  EXPECT_EQ(target.final_lod_noise_level, 9.0f);  // nothing half-loaded
  EXPECT_TRUE(target.banks.empty());
}

// Symbol 26, at 381 + 104 = 485, is the first weight array, {4, 12, 18}; three cases change one
// part of it each. Numbers are stored lowest byte first, so clearing byte 365 drops the lowest
// eight bits of the opening marker and yields 2^64 - 256, while byte 516 is the highest of the end
// marker and leaves 2^56 - 1. The offset 3735928493 is 0xDEADBEAD taken as the position of the
// trailer.
INSTANTIATE_TEST_SUITE_P(
    Cases, BladeCorruptArray,
    testing::Values(
        CorruptCase{"magic", [](auto &b) { put<uint32_t>(b, 4, 0xB1ADF); },
                    "ERROR: File read error: Not a BLADE file.\n"},
        CorruptCase{"kind", [](auto &b) { b[8] = 0xFB; }, "ERROR: File read error: Not a blade FilterBankArray.\n"},
        CorruptCase{"version", [](auto &b) { put<uint32_t>(b, 9, 4); },
                    "ERROR: File read error: Not the correct version of FilterBankArray.\n"},
        CorruptCase{"symbol_size", [](auto &b) { b[381 + 4 * 26] = 8; },
                    "ERROR: Expected two values to be equal. Actual=8 and expected=4\n"
                    "    : Structure mismatch symbol size\n"},
        CorruptCase{"symbol_tag", [](auto &b) { b[381 + 4 * 26 + 1] = 4; },
                    "ERROR: Expected two values to be equal. Actual=4 and expected=12\n"
                    "    : Structure mismatch symbol tag\n"},
        CorruptCase{"symbol_count", [](auto &b) { put<uint16_t>(b, 381 + 4 * 26 + 2, 17); },
                    "ERROR: Expected two values to be equal. Actual=17 and expected=18\n"
                    "    : Structure mismatch symbol count\n"},
        CorruptCase{"placeholder", [](auto &b) { put<uint32_t>(b, 0, 0xDEADBEAD); },
                    "ERROR: EOF reached when attempting to read 8 bytes at offset 3735928493.\n"},
        CorruptCase{"structure_marker", [](auto &b) { b[365] = 0; },
                    "ERROR: Expected two values to be equal. Actual=18446744073709551360 and "
                    "expected=18446744073709551615\n    : Structure marker not found\n"},
        CorruptCase{"end_marker", [](auto &b) { b[516] = 0; },
                    "ERROR: Expected two values to be equal. Actual=72057594037927935 and "
                    "expected=18446744073709551615\n    : End-of-structure marker not found\n"},
        CorruptCase{"truncated", [](auto &b) { b.resize(300); },
                    "ERROR: EOF reached when attempting to read 8 bytes at offset 365.\n"},
        CorruptCase{"symbol_list_past_end", [](auto &b) { put<uint32_t>(b, 377, 1000000000); },
                    "ERROR: EOF reached when attempting to read 4000000000 bytes at offset 381.\n"},
        CorruptCase{"values_before_trailer",  // 4 unread bytes between the values and the trailer
                    [](auto &b) {
                      // The trailer moves to 369 and the first field is set to match, so its
                      // markers are still found; the values end at 365 as before, which leaves the
                      // reader 4 bytes short of the trailer.
                      b.insert(b.begin() + 365, 4, 0);
                      put<uint32_t>(b, 0, 369);
                    },
                    "ERROR: Expected two values to be equal. Actual=365 and expected=369\n"
                    "    : File read position does not reach structure info\n"},
        CorruptCase{"too_many_taps", [](auto &b) { b[20] = 17; },
                    "ERROR: File read error: Number of taps 17 exceeds 16.\n"}),
    [](const testing::TestParamInfo<CorruptCase> &info) { return info.param.name; });

// Hand-made files: a header with two filters and a chosen number of filter records.
void write_bank_file(const std::filesystem::path &path, uint8_t kind, size_t filters,
                     const std::function<void(BladeWriter &)> &after = {},
                     const std::function<void(BLADE_FilterBank &)> &edit_header = {}) {
  // The header comes from a bank of two filters unless edit_header changes it, while the number of
  // records is chosen separately, so the two can be made to disagree.
  BLADE_FilterBank bank = blade_test::small_bank();
  if (edit_header) edit_header(bank);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  BladeWriter w(out);
  w.write_u32(k_blade_magic);
  w.write_u8(kind);
  w.write_u32(k_blade_version);
  w.write_filter_bank_header(bank.header());
  // Each record repeats the first filter: 18 weights (9 for the input, 9 for the guide), as many
  // variances and one residual variance, which makes three symbols.
  for (size_t k = 0; k < filters; ++k) {
    w.write_f32_array(bank.filters[0].weights, 18);
    w.write_f32_array(bank.filters[0].weight_variances, 18);
    w.write_f32(0.5f);
  }
  // Extra values have to go in before the structure is closed, because closing writes the trailer
  // that lists them.
  if (after) after(w);
  w.close_structure();
}

TEST(BladeCorruptBank, FilterRecordsMustMatchTheHeader) {
  // Magic, kind, version and header take 3 + 21 symbols and each filter 3. A header of two filters
  // asks for 30: one record supplies only 27, three supply 33.
  const struct {
    size_t filters;
    const char *output;
  } cases[] = {
      {1, "ERROR: File read error: Reading too many symbols.\n"},
      {3, "ERROR: Expected two values to be equal. Actual=30 and expected=33\n    : Did not read all symbols\n"},
  };
  for (const auto &c : cases) {
    const auto path = temp_path("bank.blade");
    write_bank_file(path, k_kind_filter_bank, c.filters);
    BLADE_FilterBank bank;
    testing::internal::CaptureStdout();
    const auto r = load_filter_bank(path, bank);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(r) << c.filters;
    EXPECT_EQ(r.error().reason, c.output);
    EXPECT_TRUE(bank.filters.empty());
  }
  // A file made the same way with the right number of records loads, so the refusals above come
  // from the count alone.
  const auto path = temp_path("bank.blade");
  write_bank_file(path, k_kind_filter_bank, 2);
  BLADE_FilterBank bank;
  EXPECT_TRUE(load_filter_bank(path, bank));
}

TEST(BladeCorruptBank, WrongKindMissingFileAndShortArray) {
  const auto array_path = temp_path("array.blade");
  ASSERT_TRUE(save_filter_bank_array(array_path, BLADE_Multiscale_FilterBank_Array{}));
  BLADE_FilterBank bank;
  testing::internal::CaptureStdout();
  auto r = load_filter_bank(array_path, bank);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: File read error: Not a blade FilterBank.\n");
  ASSERT_FALSE(r);

  const auto missing = temp_path("missing.blade");
  testing::internal::CaptureStdout();
  r = load_filter_bank(missing, bank);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "File not found: " + missing.string() + "\n");
  ASSERT_FALSE(r);

  // The symbols promise a filter that the file does not hold: its second array
  // runs off the end of the (short) trailer.
  const auto path = temp_path("short.blade");
  BLADE_FilterBank small = blade_test::small_bank();
  {
    // The inner block closes the stream, and so flushes it, before the bytes are read back.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    BladeWriter w(out);
    w.write_u32(k_blade_magic);
    w.write_u8(k_kind_filter_bank);
    w.write_u32(k_blade_version);
    w.write_filter_bank_header(small.header());
    w.close_structure();
  }
  std::vector<uint8_t> bytes = read_bytes(path);
  const uint32_t trailer = get<uint32_t>(bytes, 0);
  // The symbol count lies behind the 8-byte marker and the 4-byte length of the values; the list
  // starts 4 bytes further, at trailer + 16.
  uint32_t symbols = get<uint32_t>(bytes, trailer + 12);
  std::vector<uint8_t> extra;
  for (BladeSymbol s : {BladeSymbol{4, 12, 18}, BladeSymbol{4, 12, 18}, BladeSymbol{4, 4, 1}}) {
    extra.resize(extra.size() + 4);
    std::memcpy(extra.data() + extra.size() - 4, &s, 4);
  }
  bytes.insert(bytes.begin() + trailer + 16 + 4 * symbols, extra.begin(), extra.end());
  put<uint32_t>(bytes, trailer + 12, symbols + 3);
  write_bytes(path, bytes);
  testing::internal::CaptureStdout();
  r = load_filter_bank(path, bank);
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(r);
  // The values end at 64 with no filter behind them, so the first array of 72 bytes is read from
  // the trailer itself. The second starts at 64 + 72 = 136 and would need to reach 208, but the
  // file has only 64 + 8 + 8 + 27 · 4 + 8 = 196 bytes.
  EXPECT_EQ(r.error().reason, "ERROR: EOF reached when attempting to read array of 18 times 4 bytes at offset " +
                                  std::to_string(trailer + 72) + ".\n");
}

TEST(BladeCorruptBank, DisagreeingByteCountIsAccepted) {
  const auto path = temp_path("bank.blade");
  ASSERT_TRUE(save_filter_bank(path, blade_test::small_bank()));
  std::vector<uint8_t> bytes = read_bytes(path);
  // This overwrites the length of the values, kept 8 bytes into the trailer; a wrong length there
  // does not make the loader refuse the file.
  put<uint32_t>(bytes, get<uint32_t>(bytes, 0) + 8, 7);
  write_bytes(path, bytes);
  BLADE_FilterBank bank;
  EXPECT_TRUE(load_filter_bank(path, bank));
}

TEST(BladeCheckpointChecks, RefusedFilesAndVerification) {
  BladeHeader h = blade_test::small_bank().header();
  BLADE_Checkpoint saved;
  saved.initialize(h);
  const auto path = temp_path("checkpoint.blade");
  ASSERT_TRUE(save_checkpoint(path, saved));

  // Each entry alters the checkpoint in memory, not the file, so Actual is the checkpoint's value
  // and expected the one from the file.
  const struct {
    const char *name;
    std::function<void(BLADE_Checkpoint &)> configure;
    const char *output;
  } verify_cases[] = {
      {"ifs", [](BLADE_Checkpoint &c) { c.ifs = 5; },
       "ERROR: Expected two values to be equal. Actual=5 and expected=3\n    : Filter size in checkpoint differs\n"},
      {"taps", [](BLADE_Checkpoint &c) { c.taps = 1; },
       "ERROR: Expected two values to be equal. Actual=1 and expected=2\n"
       "    : Number of taps in checkpoint differs\n"},
      {"tap_weight", [](BLADE_Checkpoint &c) { c.tap_weights[1] = 0.25f; },
       "ERROR: Expected two values to be equal. Actual=0.250000 and expected=0.500000\n"
       "    : Tap weights differ in checkpoint file\n"},
      {"noise", [](BLADE_Checkpoint &c) { c.training_noise = 2.0f; },
       "ERROR: Expected two values to be equal. Actual=2.000000 and expected=0.000000\n"
       "    : Noise level for training mismatches.\n"},
  };
  for (const auto &c : verify_cases) {
    BLADE_Checkpoint target;
    target.initialize(h);
    // The change comes after initialize, so only the one field disagrees with the file.
    c.configure(target);
    testing::internal::CaptureStdout();
    const auto r = load_checkpoint(path, target, true);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().reason, c.output) << c.name;
  }
  // Without verification the file's configuration replaces the checkpoint's.
  BLADE_Checkpoint other;
  other.ifs = 5;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(load_checkpoint(path, other, false));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loaded checkpoint: " + path.string() + "\n");
  EXPECT_EQ(other.ifs, 3);
  EXPECT_EQ(other.sample_counts.dim[0].extent, 2);

  const auto bank_path = temp_path("bank.blade");
  ASSERT_TRUE(save_filter_bank(bank_path, blade_test::small_bank()));
  const auto wrong_count = temp_path("count.blade");
  write_bank_file(wrong_count, k_kind_checkpoint, 0, [](BladeWriter &w) {
    w.write_u64(0);
    // The header stands for 2 filters, but the count written here says 3.
    w.write_u32(3);
  });
  // Counts whose products would overflow the size check and the 32-bit buffers.
  const auto huge_count = temp_path("huge.blade");
  write_bank_file(
      huge_count, k_kind_checkpoint, 0,
      [](BladeWriter &w) {
        w.write_u64(0);
        // 255 · 255 · 255 is 16581375 and matches the header set below, so it is the upper limit
        // of 65536 that refuses the file and not the comparison of counts.
        w.write_u32(255u * 255u * 255u);
      },
      [](BLADE_FilterBank &b) {
        b.num_orientations = b.num_strengths = b.num_coherences = 255;
        b.use_snr_buckets = b.use_soe_buckets = false;
        b.quadruple = false;
      });
  std::vector<uint8_t> old_version = read_bytes(path);
  put<uint32_t>(old_version, 9, 4);
  const auto version_path = temp_path("version.blade");
  write_bytes(version_path, old_version);
  const struct {
    std::filesystem::path path;
    const char *output;
  } file_cases[] = {
      {bank_path, "ERROR: File read error: Not a BLADE checkpoint.\n"},
      {version_path, "ERROR: File read error: BLADE checkpoint version mismatch.\n"},
      {wrong_count, "ERROR: File read error: Number of filters mismatch..\n"},
      {huge_count, "ERROR: File read error: Number of filters 16581375 exceeds 65536.\n"},
  };
  for (const auto &c : file_cases) {
    BLADE_Checkpoint target;
    testing::internal::CaptureStdout();
    const auto r = load_checkpoint(c.path, target, false);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().reason, c.output);
  }
}

TEST(BladeSave, RefusesWhatTheFormatCannotHoldAndReportsWriteFailures) {
  const struct {
    const char *name;
    std::function<void(BLADE_FilterBank &)> change;
  } cases[] = {
      {"count above a byte", [](BLADE_FilterBank &b) { b.num_strengths = 256; }},
      {"negative count", [](BLADE_FilterBank &b) { b.num_coherences = -1; }},
      {"more than 16 taps", [](BLADE_FilterBank &b) { b.taps = 17; }},
      {"filters not matching the header", [](BLADE_FilterBank &b) { b.filters.pop_back(); }},
  };
  for (const auto &c : cases) {
    BLADE_FilterBank bank = blade_test::small_bank();
    c.change(bank);
    const auto path = temp_path("refused.blade");
    testing::internal::CaptureStdout();
    const auto r = save_filter_bank(path, bank);
    // Saving reports through the result alone, without printing, and a refused bank must not leave
    // a file behind.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_FALSE(r) << c.name;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
  }
  testing::internal::CaptureStdout();
  // The directory does not exist, so the file cannot be opened; this too stays silent and comes
  // back as an error.
  const auto r = save_filter_bank(temp_path("no-such-dir") / "bank.blade", blade_test::small_bank());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_FALSE(r);
  EXPECT_STREQ(r.error().category, "blade");

  // Only the filter size is set; without initialize the counts and sums have not been sized for
  // it.
  BLADE_Checkpoint unsized;
  unsized.ifs = 3;
  EXPECT_FALSE(save_checkpoint(temp_path("c.blade"), unsized));
}

TEST(BladeInstalledBank, TheEngineBankLoads) {
  const std::filesystem::path path = std::filesystem::path(PM_SOURCE_DIR) / "res/corvane" /
                                     "phase5_ms_denoise_sfb_ifs7_gfs3_2taps_quadruple_snrbuckets_soebucket.blade";
  ASSERT_TRUE(std::filesystem::exists(path)) << "the trained bank is committed: " << path;
  BLADE_Multiscale_FilterBank_Array array;
  ASSERT_TRUE(load_filter_bank_array(path, array));
  ASSERT_EQ(array.banks.size(), 1u);
  const BLADE_FilterBank &bank = array.banks[0];
  EXPECT_TRUE(array.single_bank_mode());
  EXPECT_EQ(bank.ifs, 7);
  EXPECT_EQ(bank.gfs, 3);
  EXPECT_EQ(bank.taps, 2);
  EXPECT_TRUE(bank.quadruple && bank.use_snr_buckets && bank.use_soe_buckets);
  EXPECT_EQ(bank.filters.size(), size_t(bank.filter_count()));
  // A denoiser keeps the brightness: a typical filter's weights sum to about 1.
  std::vector<float> sums;
  // 58 is 7 · 7 input weights plus 3 · 3 guide weights, the sizes checked above.
  for (const auto &f : bank.filters) sums.push_back(std::accumulate(f.weights, f.weights + 58, 0.0f));
  // nth_element puts the median in its place without a full sort, and a few filters with unusual
  // sums cannot move it much.
  std::nth_element(sums.begin(), sums.begin() + sums.size() / 2, sums.end());
  EXPECT_NEAR(sums[sums.size() / 2], 1.0f, 0.02f);
}

}  // namespace
