// The trained bank the engine loads really denoises: on photographs held back
// from its training, with simulated sensor noise at a low, a medium and a high
// ISO, it raises the PSNR over the noisy input and over the synthetic bank; on
// flat fields it keeps the mean and cleans the shadows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "blade_synth.h"
#include "blade_train.h"
#include "corvane/pipeline/blade_files.h"

namespace {

namespace bt = pm::blade_train;

const corvane::BLADE::BLADE_Multiscale_FilterBank_Array &trained_bank() {
  static const corvane::BLADE::BLADE_Multiscale_FilterBank_Array array = [] {
    corvane::BLADE::BLADE_Multiscale_FilterBank_Array a;
    const std::filesystem::path path = std::filesystem::path(PM_SOURCE_DIR) / "res/corvane" /
                                       "phase5_ms_denoise_sfb_ifs7_gfs3_2taps_quadruple_snrbuckets_soebucket.blade";
    EXPECT_TRUE(corvane::BLADE::load_filter_bank_array(path, a)) << path;
    return a;
  }();
  return array;
}

// Sensor noise like ISO 800, 3200 and 12800: each quadrupling of the gain doubles the amplitude.
constexpr float kIso800 = 0.016f, kIso3200 = 0.032f, kIso12800 = 0.064f;

bt::Image flat_field(int w, int h, float level) {
  bt::Image img(w, h, 3);
  img.allocate_host();
  std::fill_n(img.data(), size_t(w) * h * 3, uint16_t(std::lround(level * 65535.0f)));
  return img;
}

struct FlatResult {
  double mean_in[3], mean_out[3];
  double noise_in, noise_out;  // root mean square difference from the clean level
};

// Denoises a noisy flat field with every level the engine would use for the amplitude.
FlatResult denoise_flat(float level, float amplitude, uint32_t seed) {
  const int w = 512, h = 512;
  const bt::Image clean = flat_field(w, h, level);
  const int levels = bt::tiled_levels(trained_bank(), amplitude);
  std::vector<bt::Image> noisy = bt::pyramid(bt::add_noise(clean, {amplitude}, seed), levels + 1);
  auto out = bt::denoise_levels(trained_bank(), noisy, amplitude, levels);
  EXPECT_TRUE(out);
  FlatResult r{};
  if (!out) return r;
  const double v = double(clean.data()[0]);
  double se_in = 0, se_out = 0;
  const size_t plane = size_t(w) * h;
  for (int c = 0; c < 3; ++c) {
    double sum_in = 0, sum_out = 0;
    for (size_t i = 0; i < plane; ++i) {
      const double a = noisy[0].data()[c * plane + i], b = out.value()[0].data()[c * plane + i];
      sum_in += a;
      sum_out += b;
      se_in += (a - v) * (a - v);
      se_out += (b - v) * (b - v);
    }
    r.mean_in[c] = sum_in / double(plane);
    r.mean_out[c] = sum_out / double(plane);
  }
  r.noise_in = std::sqrt(se_in / double(3 * plane));
  r.noise_out = std::sqrt(se_out / double(3 * plane));
  return r;
}

TEST(TrainedBank, KeepsTheMeanOfFlatFields) {
  double worst = 0;
  for (float level : {0.02f, 0.05f, 0.18f, 0.5f, 0.85f})
    for (float amplitude : {0.004f, kIso800, kIso3200, kIso12800}) {
      const FlatResult r = denoise_flat(level, amplitude, 5);
      for (int c = 0; c < 3; ++c) {
        const double shift = (r.mean_out[c] / r.mean_in[c] - 1.0) * 100.0;
        worst = std::max(worst, std::abs(shift));
        EXPECT_LE(std::abs(shift), 0.05) << "level " << level << ", amplitude " << amplitude << ", channel " << c
                                         << ": mean " << r.mean_in[c] << " became " << r.mean_out[c] << " (" << shift
                                         << " %)";
      }
    }
  std::printf("largest change of a mean: %.4f %%\n", worst);
}

TEST(TrainedBank, CleansTheShadowsAtHighIso) {
  // The share of the noise left on a dark flat field, at most. At 1 % of white and ISO 12800
  // a pixel's SNR is about 1.5, and the guides themselves are barely cleaner.
  struct Case {
    float level, amplitude;
    double most_left;
  };
  for (const Case c : {Case{0.02f, kIso12800, 0.40}, Case{0.01f, kIso12800, 0.45}, Case{0.05f, kIso12800, 0.40},
                       Case{0.02f, kIso3200, 0.40}}) {
    const FlatResult r = denoise_flat(c.level, c.amplitude, 11);
    const double left = r.noise_out / r.noise_in;
    std::printf("flat %.2f, amplitude %.3f: %.0f %% of the noise left\n", c.level, c.amplitude, left * 100.0);
    EXPECT_LE(left, c.most_left) << "level " << c.level << ", amplitude " << c.amplitude;
  }
}

TEST(TrainedBank, ImprovesPsnrOnHeldBackPhotosAtThreeNoiseLevels) {
  const corvane::BLADE::BLADE_Multiscale_FilterBank_Array &trained = trained_bank();
  const corvane::BLADE::BLADE_Multiscale_FilterBank_Array synthetic = pm::blade_synth::make_array({});

  const std::vector<std::filesystem::path> photos = bt::held_back_photos();
  if (!std::filesystem::exists(photos[0])) GTEST_SKIP() << "photographs of lomiri-wallpapers-16.04 not installed";
  struct Level {
    const char *iso;
    float amplitude;
  };
  for (const Level level : {Level{"low", 0.007f}, Level{"medium", 0.02f}, Level{"high", 0.045f}}) {
    double noisy_db = 0, synthetic_db = 0, trained_db = 0;
    for (size_t i = 0; i < 2; ++i) {
      auto clean = bt::load_linear(photos[i], 4);
      ASSERT_TRUE(clean) << photos[i];
      const int levels = bt::tiled_levels(trained, level.amplitude);
      std::vector<bt::Image> noisy = bt::pyramid(bt::add_noise(clean.value(), {level.amplitude}, 99 + uint32_t(i)), 4);
      auto by_trained = bt::denoise_levels(trained, noisy, level.amplitude, levels);
      auto by_synthetic = bt::denoise_levels(synthetic, noisy, level.amplitude, bt::tiled_levels(synthetic, level.amplitude));
      ASSERT_TRUE(by_trained && by_synthetic);
      noisy_db += bt::psnr(noisy[0], clean.value()) / 2;
      trained_db += bt::psnr(by_trained.value()[0], clean.value()) / 2;
      synthetic_db += bt::psnr(by_synthetic.value()[0], clean.value()) / 2;
    }
    std::printf("%-6s ISO (amplitude %.3f): noisy %.2f dB, synthetic bank %.2f dB, trained bank %.2f dB\n", level.iso,
                level.amplitude, noisy_db, synthetic_db, trained_db);
    EXPECT_GT(trained_db, noisy_db + 0.1) << level.iso;
    EXPECT_GT(trained_db, synthetic_db + 0.5) << level.iso;
  }
}

}  // namespace
