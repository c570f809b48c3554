// The trained bank the engine loads really denoises: on photographs held back
// from its training, with simulated sensor noise at a low, a medium and a high
// ISO, it raises the PSNR over the noisy input and over the synthetic bank.
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "blade_synth.h"
#include "blade_train.h"
#include "corvane/pipeline/blade_files.h"

namespace {

namespace bt = pm::blade_train;

TEST(TrainedBank, ImprovesPsnrOnHeldBackPhotosAtThreeNoiseLevels) {
  const std::filesystem::path bank_path = std::filesystem::path(PM_SOURCE_DIR) / "res/corvane" /
                                          "phase5_ms_denoise_sfb_ifs7_gfs3_2taps_quadruple_snrbuckets_soebucket.blade";
  corvane::BLADE::BLADE_Multiscale_FilterBank_Array trained;
  ASSERT_TRUE(corvane::BLADE::load_filter_bank_array(bank_path, trained));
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
