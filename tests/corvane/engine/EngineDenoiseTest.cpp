// Denoised levels of detail: the "denoise" job, settings changes and the frame's tiled denoiser.
#include <memory>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "base/log.h"
#include "corvane/pipeline/tiled_denoiser.h"
#include "support/log_capture.h"

namespace {

using corvane::jrs::ResourceState;
using engine_test::TestEngine;
using Array = corvane::BLADE::BLADE_Multiscale_FilterBank_Array;

// One bank for every level, final-level noise `final_noise`.
std::shared_ptr<Array> single_bank(float final_noise) {
  // Everything but the final noise keeps the defaults of the synthetic parameters, so the tests
  // differ only in that noise and the amplitude they apply.
  pm::blade_synth::SynthParams p;
  p.final_noise = final_noise;
  // Each call makes a new array, even for equal noise. The tests use this: passing the same
  // pointer again means unchanged settings, a second call means changed ones.
  return std::make_shared<Array>(pm::blade_synth::make_array(p));
}

TEST(EngineDenoise, DenoisedLevelIsMadeFromThePlainLevelAndItsGuide) {
  TestEngine t;
  auto frame = t.open(engine_test::write_dng(801, 600));
  // 0.1 halves to 0.0125 > 0.01 and 0.00625: five denoised levels, level 4 guided by plain level 5.
  t.engine.apply_denoiser_settings(*frame, single_bank(0.01f), 0.1f);
  // The capture and the job record start before the first request, so nothing the jobs report is
  // missed.
  pm_test::LogCapture log(corvane::log::denoise(), spdlog::level::info);
  engine_test::JobRecord jobs(t.engine.job_system);
  corvane::LodRef denoised = t.engine.denoised_data_frame_lod(frame, 3, t.token());
  corvane::LodRef plain = t.engine.get_lod(frame, 3, t.token());
  ASSERT_TRUE(engine_test::settled(denoised));
  ASSERT_TRUE(engine_test::settled(plain));
  // A settled level doesn't mean that the jobs have finished reporting, so the count waits until
  // the system is idle.
  t.engine.job_system.wait_until_idle();
  // Level 3 takes denoised level 4 as its guide, and level 4 takes plain level 5, which ends the
  // chain. The noise halves with each level: 0.1 / 8 = 0.0125 and 0.1 / 16 = 0.00625.
  EXPECT_EQ(jobs.count("denoise", corvane::jrs::Job::Status::SUCCESS), 2);  // levels 3 and 4
  const corvane::EngineDataFrameLOD &d = **denoised.get().value(), &p = **plain.get().value();
  EXPECT_EQ(d.level, 3);
  EXPECT_EQ(d.scale, p.scale);
  EXPECT_EQ(d.image.dim[0].extent, p.image.dim[0].extent);
  EXPECT_EQ(d.image.dim[1].extent, p.image.dim[1].extent);
  EXPECT_TRUE(log.contains("Denoiser running on full LOD: 3 with noise level: 0.0125"));
  EXPECT_TRUE(log.contains("Denoiser running on full LOD: 4 with noise level: 0.00625"));
  // Level 5 and beyond are served plain.
  corvane::LodRef five = t.engine.denoised_data_frame_lod(frame, 5, t.token());
  // The same control block as the plain slot shows that the level is shared and not copied or
  // denoised again.
  EXPECT_EQ(five.control_block, frame->lods[5].control_block.load());
}

TEST(EngineDenoise, LevelsTooSmallForTheTensorAreServedAsTheyAre) {
  TestEngine t;
  auto frame = t.open(engine_test::write_dng(100, 100));  // level 5 is 3 x 3, its guide 1 x 1
  // The sizes run 100, 50, 25, 12, 6, 3, 1. The ratio 1.0 / 0.001 would call for more than six
  // levels, so the count stops at the six slots.
  t.engine.apply_denoiser_settings(*frame, single_bank(0.001f), 1.0f);  // every slot due
  corvane::LodRef five = t.engine.denoised_data_frame_lod(frame, 5, t.token());
  corvane::LodRef four = t.engine.denoised_data_frame_lod(frame, 4, t.token());
  ASSERT_TRUE(engine_test::settled(five));
  ASSERT_TRUE(engine_test::settled(four));
  // Too small a level must not become an error: both requests still give an image of the level's
  // usual size.
  EXPECT_TRUE(five.get().has_value());
  EXPECT_TRUE(four.get().has_value());
  EXPECT_EQ((*four.get().value())->image.dim[0].extent, 6);
  EXPECT_EQ((*five.get().value())->image.dim[0].extent, 3);
}

TEST(EngineDenoise, SettingsChangesRenewTheLevelsTheyTouch) {
  TestEngine t;
  auto frame = t.open(engine_test::write_dng(64, 64));
  auto a = single_bank(1.0f);
  t.engine.apply_denoiser_settings(*frame, a, 10.0f);
  // The address of a slot's control block serves as its identity: a renewed level gets another
  // block, an untouched one keeps it.
  std::array<void *, 6> before;
  for (size_t i = 0; i < 6; ++i) before[i] = frame->denoised_lods[i].control_block.load();
  {
    // The inner scope ends this capture before the settings really change, so the absence of the
    // message is tested for the repeated call alone.
    pm_test::LogCapture log(corvane::log::cv(), spdlog::level::debug);
    t.engine.apply_denoiser_settings(*frame, a, 10.0f);
    EXPECT_FALSE(log.contains("Clearing"));
  }
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(frame->denoised_lods[i].control_block.load(), before[i]);
  pm_test::LogCapture log(corvane::log::cv(), spdlog::level::debug);
  t.engine.apply_denoiser_settings(*frame, a, 3.0f);
  // The larger of the old and new counts is cleared. Amplitude 10 over noise 1 gave five levels
  // and 3 gives three, so slots 0 to 4 are renewed and slot 5 stays.
  EXPECT_TRUE(log.contains("Clearing 5 LODs (old=5, new=3) because of changed denoiser settings."));
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(frame->denoised_lods[i].control_block.load() != before[i], i < 5) << "slot " << i;
  t.engine.apply_denoiser_settings(*frame, nullptr, 0.0f);
  EXPECT_TRUE(log.contains("Clearing 3 LODs (old=3, new=0)"));
}

TEST(EngineDenoise, AJobWhoseSettingsChangedProducesNothing) {
  TestEngine t;
  auto frame = t.open(engine_test::write_dng(801, 600));
  frame->paused.store(true);  // holds the first loading step, so the denoise job waits
  auto banks = single_bank(0.01f);
  t.engine.apply_denoiser_settings(*frame, banks, 0.05f);  // 4 levels
  corvane::LodRef old = t.engine.denoised_data_frame_lod(frame, 3, t.token());
  // The new amplitude also gives four levels, so the waiting job is outdated by the changed value
  // alone and not by a smaller count. The old reference still points at the replaced level.
  t.engine.apply_denoiser_settings(*frame, banks, 0.06f);
  frame->paused.store(false);
  // Clearing the flag doesn't wake the waiting step by itself, so the job system is nudged
  // afterwards.
  t.nudge();
  // READY means only that the outcome is known. Here it is an error, which the lines below read.
  ASSERT_TRUE(engine_test::eventually([&] { return old.state() == ResourceState::READY; }));
  auto result = old.get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "job did not produce product");
  corvane::LodRef fresh = t.engine.denoised_data_frame_lod(frame, 3, t.token());
  ASSERT_TRUE(engine_test::settled(fresh));
  EXPECT_TRUE(fresh.get().has_value());
}

TEST(EngineDenoise, GetOrCreateDenoiserSetsUpKeepsAndRetires) {
  TestEngine t;
  auto frame = t.open(engine_test::write_dng(64, 64));
  {
    pm_test::LogCapture log(corvane::log::denoise(), spdlog::level::debug);
    // Before any settings are applied, the frame has nothing to build a denoiser from, so the
    // result is null.
    EXPECT_FALSE(t.engine.get_or_create_denoiser(*frame, nullptr, 0.1f));
    EXPECT_TRUE(log.contains("Orphan MSD"));
  }
  auto banks = single_bank(0.01f);
  t.engine.apply_denoiser_settings(*frame, banks, 0.04f);
  corvane::ds::ColorInfo size;
  size.width = 640;
  size.height = 480;
  // Without a colour record the denoiser is made but its engine stays unset. The next call with a
  // size completes the same object instead of making another.
  auto unset = t.engine.get_or_create_denoiser(*frame, nullptr, 0.04f);
  ASSERT_TRUE(unset);
  EXPECT_EQ(unset->engine, nullptr);
  auto msd = t.engine.get_or_create_denoiser(*frame, &size, 0.04f);
  EXPECT_EQ(msd, unset);
  EXPECT_EQ(msd->engine, &t.engine);
  EXPECT_EQ(msd->width, 640);
  // Neither an amplitude of zero nor a missing size retires a denoiser that is already set up.
  EXPECT_EQ(t.engine.get_or_create_denoiser(*frame, &size, 0.0f), msd);
  EXPECT_EQ(t.engine.get_or_create_denoiser(*frame, nullptr, 0.04f), msd);
  pm_test::LogCapture log(corvane::log::denoise(), spdlog::level::debug);
  auto replaced = t.engine.get_or_create_denoiser(*frame, &size, 0.08f);
  EXPECT_NE(replaced, msd);
  // The test still holds the old denoiser, so it can see it marked as retired after the frame has
  // moved to the new one.
  EXPECT_TRUE(msd->is_retired());
  EXPECT_FALSE(replaced->is_retired());
  EXPECT_EQ(replaced->base_noise_amplitude, 0.08f);
  EXPECT_TRUE(log.contains("Retire tiled_multiscale_denoiser for"));
  // A new filter-bank array retires it too.
  t.engine.apply_denoiser_settings(*frame, single_bank(0.01f), 0.08f);
  // The noise and amplitude equal those of the previous call, so only the different array pointer
  // can cause the replacement.
  auto again = t.engine.get_or_create_denoiser(*frame, &size, 0.08f);
  EXPECT_NE(again, replaced);
  EXPECT_TRUE(replaced->is_retired());
}

}  // namespace
