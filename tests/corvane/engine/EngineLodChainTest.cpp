// Levels of detail of a real (synthetic) photo: the loading chain, the resize chain, pausing, cancelling, failing,
// and what their loading logs of a file's name.
#include <gtest/gtest.h>

#include <thread>

#include "EngineTestSupport.h"
#include "NefWriter.h"
#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/pipeline/blade_multiscale_array.h"
#include "support/log_capture.h"

namespace {

using corvane::LodRef;
using corvane::jrs::Job;
using corvane::jrs::ResourceState;
using engine_test::JobRecord;
using engine_test::settled;
using engine_test::TestEngine;

// Reads a level that has already settled. The check isn't fatal, so callers wait for the level and
// expect it to have succeeded first. The result refers to the level itself and not to the local
// value, so the caller keeps its LodRef while using it.
const corvane::EngineDataFrameLOD &level_of(const LodRef &ref) {
  auto value = ref.get();
  EXPECT_TRUE(value.has_value());
  return **value.value();
}

TEST(EngineLodChain, SyntheticPhotoGivesAllTenLevels) {
  TestEngine t;
  const auto frame = t.open(engine_test::write_dng(801, 600));
  std::vector<LodRef> chain = t.engine.get_lod_chain(frame, 0, t.token());
  ASSERT_EQ(chain.size(), 10u);
  // Each side is halved and rounded down, but never below 1: 75 gives 37, 37 gives 18, and the
  // last step takes 3 x 2 to 1 x 1.
  const int sizes[10][2] = {{801, 600}, {400, 300}, {200, 150}, {100, 75}, {50, 37},
                            {25, 18},   {12, 9},    {6, 4},     {3, 2},    {1, 1}};
  float scale = 1.0f;
  for (size_t i = 0; i < chain.size(); ++i) {
    ASSERT_TRUE(settled(chain[i])) << i;
    const corvane::EngineDataFrameLOD &lod = level_of(chain[i]);
    EXPECT_EQ(lod.level, int(i));
    EXPECT_EQ(lod.image.dim[0].extent, sizes[i][0]) << i;
    EXPECT_EQ(lod.image.dim[1].extent, sizes[i][1]) << i;
    EXPECT_EQ(lod.image.dim[2].extent, 3);
    EXPECT_EQ(lod.image.dim[1].stride, sizes[i][0]);  // planar
    // The scale is built up from the widths really reached, not from powers of two: level 1 is 400
    // / 801 and not 0.5. The exact comparison below works because the same float operations run in
    // the same order.
    if (i > 0) scale = float(sizes[i][0]) / float(sizes[i - 1][0]) * scale;
    EXPECT_EQ(lod.scale, scale) << i;
  }
  EXPECT_FLOAT_EQ(level_of(chain[1]).scale, 400.0f / 801.0f);
  // Halving keeps the picture: the mean of a level is close to the mean of the level above.
  auto mean = [](const corvane::EngineDataFrameLOD &lod) {
    double sum = 0;
    const size_t n = size_t(lod.image.dim[0].extent) * lod.image.dim[1].extent * 3;
    for (size_t k = 0; k < n; ++k) sum += lod.image.data()[k];
    return sum / double(n);
  };
  // The limit is 2 percent of the upper level's mean plus one step, since rounding down odd sizes
  // drops a row or column.
  EXPECT_NEAR(mean(level_of(chain[3])), mean(level_of(chain[2])), 0.02 * mean(level_of(chain[2])) + 1);

  // The colour information travels beside the image.
  ASSERT_TRUE(engine_test::eventually([&] { return frame->color_info.state() == ResourceState::READY; }));
  auto info = frame->color_info.get();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info.value()->width, 801);

  // A chain starting at level 7 holds levels 7, 8 and 9.
  EXPECT_EQ(t.engine.get_lod_chain(frame, 7, t.token()).size(), 3u);
}

TEST(EngineLodChain, LevelThreeCreatesTheLoadingStepsAndThreeResizes) {
  TestEngine t;
  JobRecord jobs(t.engine.job_system);
  const auto frame = t.open(engine_test::write_dng(400, 300));
  frame->paused = true;  // the chain waits while the second request comes
  // Counted after opening the frame, so the differences below cover only what the requests launch.
  const uint64_t before = t.engine.job_system.launched_count();
  LodRef level3 = t.engine.get_lod(frame, 3, t.token());
  // Only the first of the three loading steps is launched at once. The decode and demosaic steps
  // follow later, which is why the count is 4 here and 7 at the end.
  EXPECT_EQ(t.engine.job_system.launched_count() - before, 4u);  // step 0 and three resizes
  LodRef level2 = t.engine.get_lod(frame, 2, t.token());
  EXPECT_EQ(t.engine.job_system.launched_count() - before, 4u);  // level 2 is on its way already
  frame->paused = false;
  t.nudge();
  ASSERT_TRUE(settled(level3));
  ASSERT_TRUE(settled(level2));
  EXPECT_EQ(level_of(level2).level, 2);
  const char *names[] = {"load_df_step_0_load_file", "load_df_step_1_decode_file", "load_df_step_2_demosaic",
                         "Create LoD 1", "Create LoD 2", "Create LoD 3"};
  // Each job reports on its own thread, in no fixed order.
  engine_test::eventually([&] {
    // The polled condition holds only when each of the six jobs has reported success exactly once,
    // so a job that ran twice would also show up.
    for (const char *name : names)
      if (jobs.count(name, Job::Status::SUCCESS) != 1) return false;
    return true;
  });
  // The result of the polling isn't asserted. This second pass names the job that is missing or
  // repeated.
  for (const char *name : names) EXPECT_EQ(jobs.count(name, Job::Status::SUCCESS), 1) << name;
  EXPECT_EQ(t.engine.job_system.launched_count() - before, 7u);  // the two later steps, and the nudge
}

TEST(EngineLodChain, ConcurrentRequestsShareOneChain) {
  TestEngine t;
  const auto frame = t.open(engine_test::write_dng(256, 192));
  frame->paused = true;  // nothing runs while both threads ask
  const uint64_t before = t.engine.job_system.launched_count();
  // Each thread writes its own reference, and both are read only after the joins, so the test
  // needs no lock.
  LodRef a, b;
  std::thread first([&] { a = t.engine.get_lod(frame, 5, t.token()); });
  std::thread second([&] { b = t.engine.get_lod(frame, 5, t.token()); });
  first.join();
  second.join();
  EXPECT_EQ(a.control_block, b.control_block);
  // One step and five resizes make 6. Two separate chains would have launched 12.
  EXPECT_EQ(t.engine.job_system.launched_count() - before, 6u);  // step 0 and five resizes
  frame->paused = false;
  t.nudge();
  EXPECT_TRUE(settled(a));
}

TEST(EngineLodChain, PausedFrameHoldsItsFirstStep) {
  TestEngine t;
  JobRecord jobs(t.engine.job_system);
  const auto frame = t.open(engine_test::write_dng(256, 192));
  frame->paused = true;
  LodRef level0 = t.engine.get_lod(frame, 0, t.token());
  // The step has to be seen as blocked first. Otherwise the checks below could pass merely because
  // it hadn't been looked at yet.
  ASSERT_TRUE(engine_test::eventually([&] { return t.engine.job_system.list_sizes().blocked == 1; }));
  // A paused level stays pending and isn't an error.
  EXPECT_EQ(level0.state(), ResourceState::PENDING);
  EXPECT_EQ(jobs.count("load_df_step_0_load_file"), 0);
  frame->paused = false;
  t.nudge();
  ASSERT_TRUE(settled(level0));
  EXPECT_TRUE(level0.get().has_value());
}

TEST(EngineLodChain, DroppingTheFrameAndItsLevelsStopsTheirJobs) {
  TestEngine t;
  JobRecord jobs(t.engine.job_system);
  const int32_t live = corvane::EngineDataFrame::live_instances();
  {
    // The frame and the level reference live only in this block, so its end drops the last ones
    // the test holds.
    auto frame = t.open(engine_test::write_dng(256, 192));
    frame->paused = true;
    LodRef level5 = t.engine.get_lod(frame, 5, t.token());
    ASSERT_TRUE(engine_test::eventually([&] { return t.engine.job_system.list_sizes().blocked == 1; }));
    // The pause is lifted first, so the dropped references and not the pause are the reason why
    // nothing runs. No nudge comes before the end of the block.
    frame->paused = false;  // the frame and every reference go before anything ran
  }
  t.nudge();
  // The number of frames falls back once the waiting jobs no longer hold this one, which may
  // happen a moment later on another thread, so it is polled.
  ASSERT_TRUE(engine_test::eventually([&] { return corvane::EngineDataFrame::live_instances() == live; }));
  t.engine.job_system.wait_until_idle();
  for (const char *name : {"load_df_step_0_load_file", "load_df_step_1_decode_file", "Create LoD 1", "Create LoD 5"})
    EXPECT_EQ(jobs.count(name, Job::Status::SUCCESS), 0) << name;
}

TEST(EngineLodChain, DroppedLevelIsNotResizedAndIsMadeAgainOnRequest) {
  TestEngine t;
  JobRecord jobs(t.engine.job_system);
  const auto frame = t.open(engine_test::write_dng(256, 192));
  frame->paused = true;
  LodRef level5 = t.engine.get_lod(frame, 5, t.token());
  // Level 4 keeps its part of the chain wanted after level 5 is dropped, so the test can tell a
  // skipped resize from a chain that stopped altogether.
  LodRef level4 = t.engine.get_lod(frame, 4, t.token());
  level5.reset();  // before its resize could run: level 4 is not there yet
  frame->paused = false;
  t.nudge();
  ASSERT_TRUE(settled(level4));
  // Waits until no job is left, so a late resize to level 5 can't slip past the count of zero
  // below.
  t.engine.job_system.wait_until_idle();
  EXPECT_TRUE(engine_test::eventually([&] { return jobs.count("Create LoD 4", Job::Status::SUCCESS) == 1; }));
  EXPECT_EQ(jobs.count("Create LoD 5", Job::Status::SUCCESS), 0);

  // A dropped level isn't lost for good: the new request resizes level 4 once more, and the width
  // is 256 / 32 = 8.
  LodRef again = t.engine.get_lod(frame, 5, t.token());
  ASSERT_TRUE(settled(again));
  EXPECT_EQ(level_of(again).image.dim[0].extent, 8);
  EXPECT_TRUE(engine_test::eventually([&] { return jobs.count("Create LoD 5", Job::Status::SUCCESS) == 1; }));
}

TEST(EngineLodChain, OwnNefDecoderGivesTheLevelsAndTheCamerasColours) {
  // Set before the engine and the frame exist, and kept until the end of the test, because the
  // file is decoded later on the engine's jobs.
  engine_test::ScopedEnv force("PM_FORCE_RAW_DECODER", "corvane");
  TestEngine t;
  nefwrite::NefParams params;
  params.width = 256;
  params.height = 192;
  const auto path = engine_test::temp_dir() / "photo.nef";
  ASSERT_TRUE(nefwrite::write_nef_file(params, path));
  const auto frame = t.open(path);
  LodRef level2 = t.engine.get_lod(frame, 2, t.token());
  ASSERT_TRUE(settled(level2));
  // Level 2 is halved twice: 256 / 4 = 64.
  EXPECT_EQ(level_of(level2).image.dim[0].extent, 64);
  // The decoder's own description (the camera database's matrix), not the neutral stand-in.
  ASSERT_TRUE(engine_test::eventually([&] { return frame->color_info.state() == ResourceState::READY; }));
  auto info = frame->color_info.get();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info.value()->width, 256);
  // A camera matrix mixes channels with negative weights beside the diagonal, so the sign is
  // enough to tell it from a neutral one.
  EXPECT_LT(info.value()->color_matrix_1(0, 1), 0.0f);
}

TEST(EngineLodChain, UndecodableFileFailsEveryLevelWithItsError) {
  TestEngine t;
  const auto path = engine_test::temp_dir() / "broken.dng";
  std::vector<uint8_t> garbage(64 * 1024);
  // A fixed formula gives the same bytes in each run, beginning 7, 138, 13, so a failure can be
  // repeated.
  for (size_t k = 0; k < garbage.size(); ++k) garbage[k] = uint8_t(k * 131 + 7);
  ASSERT_TRUE(dngwrite::write_file(path, garbage));
  const auto frame = t.open(path);
  std::vector<LodRef> chain = t.engine.get_lod_chain(frame, 0, t.token());
  // Level 0 is read first because its error is the one that all later levels have to carry.
  ASSERT_TRUE(settled(chain[0]));
  auto first = chain[0].get();
  ASSERT_FALSE(first.has_value());
  // The resizes have no image to work on, yet each level must settle with an error instead of
  // staying pending. Category and message both have to arrive unchanged.
  for (size_t i = 1; i < chain.size(); ++i) {
    ASSERT_TRUE(settled(chain[i])) << i;
    auto level = chain[i].get();
    ASSERT_FALSE(level.has_value()) << i;
    EXPECT_STREQ(level.error().category, first.error().category) << i;
    EXPECT_EQ(level.error().message, first.error().message) << i;
  }
  // The colour information fails with the same message, so code waiting for it doesn't wait for
  // ever.
  ASSERT_TRUE(engine_test::eventually([&] { return frame->color_info.state() == ResourceState::READY; }));
  auto info = frame->color_info.get();
  ASSERT_FALSE(info.has_value());
  EXPECT_EQ(info.error().message, first.error().message);
}

// The frame's name is the file's path: in every line of loading, failing or not, it is escaped.
TEST(EngineLodChain, FileNamesReachTheLogEscapedOnOneLine) {
  // The name holds a line break and a terminal escape sequence. Written raw, it would start a
  // second log line that looks genuine and colour the terminal.
  const std::string hostile = "DSC\n[12:00:00] forged \x1b[31m";
  // Before the engine's threads start logging.
  pm_test::LogCapture lines({&corvane::log::ds(), &corvane::log::jrs(), &corvane::log::cv(), &corvane::log::pipeline()});
  TestEngine t;
  const auto good = engine_test::write_dng(256, 160, (hostile + "good.dng").c_str());
  const auto broken = engine_test::temp_dir() / (hostile + "broken.dng");
  ASSERT_TRUE(dngwrite::write_file(broken, std::vector<uint8_t>(4096, 0x5a)));
  // One file loads and one fails, so the log lines of both paths are covered. Settled here means
  // only finished, as the broken file's levels end in errors.
  for (const auto &path : {good, broken}) {
    const auto frame = t.open(path);
    std::vector<LodRef> chain = t.engine.get_lod_chain(frame, 0, t.token());
    for (const LodRef &level : chain) ASSERT_TRUE(settled(level));
  }
  // The captured lines are examined only when no job can add more.
  t.engine.job_system.wait_until_idle();

  // An empty result means that no captured line holds the raw name. On failure the offending line
  // itself is shown.
  EXPECT_EQ(lines.unescaped_line(hostile), "");
  EXPECT_TRUE(lines.contains("Loading " + corvane::outside_text(good.generic_string()) + " with RawSpeed."))
      << lines.text();
  EXPECT_TRUE(lines.contains(corvane::outside_text(broken.string()) + " (type")) << "a failed level's description";
}

TEST(DenoisedLevels, CountStaysWithinTheDenoisedSlots) {
  corvane::BLADE::BLADE_Multiscale_FilterBank_Array single;
  // With a single bank the amplitude is halved until it no longer exceeds the final noise, and
  // that last level counts too: 3, 1.5, 0.75 gives 3 levels and 10 gives 5. An amplitude of 0.5
  // still gives 1.
  single.final_lod_noise_level = 1.0f;
  single.banks.resize(1);
  corvane::BLADE::BLADE_Multiscale_FilterBank_Array four;
  // With several banks their number is a limit as well: four banks give 4 levels even at amplitude
  // 100, and eight banks stop at the 6 denoised slots.
  four.banks.resize(4);
  for (auto &bank : four.banks) bank.training_noise = 1.0f;
  corvane::BLADE::BLADE_Multiscale_FilterBank_Array eight;
  eight.banks.resize(8);
  for (auto &bank : eight.banks) bank.training_noise = 1.0f;
  // A null array gives 0 whatever the amplitude, and 1e6 shows the single bank stopping at 6.
  const struct {
    const corvane::BLADE::BLADE_Multiscale_FilterBank_Array *banks;
    float amplitude;
    size_t count;
  } cases[] = {
      {nullptr, 5.0f, 0}, {&single, 1.0f, 1}, {&single, 3.0f, 3},  {&single, 10.0f, 5},
      {&single, 0.5f, 1}, {&single, 1e6f, 6}, {&four, 100.0f, 4},  {&eight, 1.0f, 6},
  };
  for (const auto &c : cases)
    EXPECT_EQ(corvane::denoised_lod_count(c.banks, c.amplitude), c.count) << c.amplitude;
}

}  // namespace
