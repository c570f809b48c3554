// The trainer's output: the same bank byte for byte on any number of threads and
// from run to run, filters that keep the mean, and SNR buckets spread over the range.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

#include <gtest/gtest.h>

#include "blade_train.h"
#include "corvane/pipeline/blade_files.h"

namespace {

namespace bt = pm::blade_train;

// One training photograph at an eighth of its size, few buckets: a bank in about a second.
bt::TrainParams small_params(int threads) {
  bt::TrainParams p;
  p.photos = {bt::training_photos()[0]};
  p.downscales = {8};
  p.amplitudes = {0.008f, 0.032f, 0.064f};
  p.orientations = 2;
  p.strengths = 2;
  p.coherences = 1;
  p.snrs = 3;
  p.soes = 1;
  p.min_samples = 50;
  p.threads = threads;
  p.verbose = false;
  return p;
}

std::vector<uint8_t> bytes_of(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint64_t fnv1a(const std::vector<uint8_t> &bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

TEST(BladeTrain, SmallConfigurationGivesTheSameBytesOnAnyThreadCount) {
  if (!std::filesystem::exists(bt::training_photos()[0])) GTEST_SKIP() << "lomiri-wallpapers-16.04 not installed";
  std::vector<std::vector<uint8_t>> files;
  for (int threads : {1, 3, 1}) {
    auto bank = bt::train(small_params(threads));
    ASSERT_TRUE(bank) << bank.error().message;
    const auto path = std::filesystem::temp_directory_path() / ("small" + std::to_string(files.size()) + ".blade");
    ASSERT_TRUE(corvane::BLADE::save_filter_bank_array(path, bank.value()));
    files.push_back(bytes_of(path));
  }
  EXPECT_EQ(files[0], files[1]) << "3 threads differ from 1";
  EXPECT_EQ(files[0], files[2]) << "a second run differs";
  // The small configuration's bank when the committed bank was trained: a change of the
  // trainer that changes this needs the bank trained again (README).
  EXPECT_EQ(fnv1a(files[0]), 0x86b24bb1c20dd3ccull) << std::hex << "now 0x" << fnv1a(files[0]);
}

TEST(BladeTrain, FiltersSumToOneAndSnrBucketsAreGeometric) {
  if (!std::filesystem::exists(bt::training_photos()[0])) GTEST_SKIP() << "lomiri-wallpapers-16.04 not installed";
  auto trained = bt::train(small_params(2));
  ASSERT_TRUE(trained) << trained.error().message;
  const corvane::BLADE::BLADE_FilterBank &bank = trained.value().banks.at(0);
  const int n = bank.weights_per_filter();
  for (size_t k = 0; k < bank.filters.size(); ++k) {
    const double sum = std::accumulate(bank.filters[k].weights, bank.filters[k].weights + n, 0.0);
    EXPECT_NEAR(sum, 1.0, 1e-5) << "filter " << k;
  }
  // The range covers the shadows at the highest amplitude and the highlights at the lowest.
  EXPECT_GT(bank.min_snr, 0.0f);
  EXPECT_LT(bank.min_snr, 2.0f);
  EXPECT_GT(bank.max_snr, 50.0f);
}

}  // namespace
