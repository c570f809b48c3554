// Data frames, engine frames, their string tape and the priority of the jobs working for them.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "corvane/priority_indicator.h"
#include "corvane/string_tape.h"

namespace {

using engine_test::TestEngine;

// Fills a tape of 1024 bytes step by step. Each string also needs one byte for its terminator, and
// a string that doesn't fit is cut, not refused, as long as some room is left.
TEST(StringTape, CutsWhatDoesNotFitAndRefusesWhenFull) {
  corvane::StringTape tape;
  const char *a = tape.append("first");
  EXPECT_STREQ(a, "first");
  // Five letters and the terminator make 6 bytes.
  EXPECT_EQ(tape.used(), 6);
  const std::string long_text(2000, 'x');
  const char *b = tape.append(long_text);
  // After 6 used bytes and the new terminator, 1024 - 6 - 1 = 1017 characters of the 2000 remain.
  EXPECT_EQ(std::string(b), std::string(1024 - 6 - 1, 'x'));
  EXPECT_STREQ(a, "first");  // earlier strings stay put
  EXPECT_STREQ(tape.append("more"), "<no-space-left-on-string-tape>");

  corvane::StringTape exact;
  EXPECT_EQ(std::string(exact.append(std::string(1023, 'y'))), std::string(1023, 'y'));
  // 1023 characters and their terminator fill the tape exactly. Even an empty string needs one
  // byte, so it is refused.
  EXPECT_STREQ(exact.append(""), "<no-space-left-on-string-tape>");
}

TEST(EngineDataFrame, SlotsAndNamesWithoutAnyJob) {
  TestEngine t;
  // Taken after the engine has started, so that the comparison further down proves that creating a
  // frame launches no job.
  const uint64_t launched = t.engine.job_system.launched_count();
  // The number of live frames is compared with its earlier value and not with zero, so frames held
  // elsewhere in the process don't matter.
  const int32_t live = corvane::EngineDataFrame::live_instances();
  const std::string windows_path = "C:\\photos\\day one\\IMG_0001.dng";
  auto frame = t.engine.create_data_frame(corvane::ds::DataSource(windows_path));
  EXPECT_EQ(corvane::EngineDataFrame::live_instances(), live + 1);
  // Backslashes become forward slashes in the name, while the drive letter and the space stay as
  // they are.
  EXPECT_EQ(frame->name, "C:/photos/day one/IMG_0001.dng");
  for (size_t n = 0; n < corvane::MAX_NUM_LODS; ++n) {
    const auto *cb = frame->lods[n].control_block.load();
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(std::string(cb->name), "EDataFrameLOD [LoD " + std::to_string(n) + "]");
    EXPECT_STREQ(cb->description, frame->name.c_str());
  }
  ASSERT_EQ(frame->denoised_lods.size(), 6u);
  for (size_t n = 0; n < 6; ++n)
    EXPECT_EQ(std::string(frame->denoised_lods[n].control_block.load()->name),
              "EDataFrameLOD [LoD " + std::to_string(n) + "; denoised]");
  EXPECT_STREQ(frame->color_info.name(), "color_info");
  EXPECT_EQ(frame->color_info.state(), corvane::jrs::ResourceState::PENDING);
  EXPECT_FALSE(frame->paused.load());
  EXPECT_EQ(t.engine.job_system.launched_count(), launched);
  // The count is read directly after the reset with no waiting, because no job holds the frame.
  frame.reset();
  EXPECT_EQ(corvane::EngineDataFrame::live_instances(), live);
}

TEST(EngineDataFrame, LongPathsAreCutOnTheTape) {
  TestEngine t;
  const std::string path = "/" + std::string(1500, 'p') + ".dng";
  auto frame = t.engine.create_data_frame(corvane::ds::DataSource(path));
  EXPECT_EQ(frame->name, path);  // the name itself is whole
  // The path has 1 + 1500 + 4 = 1505 characters. Its first 1023 and a terminator take the whole
  // tape.
  EXPECT_EQ(std::string(frame->lods[0].control_block.load()->description), path.substr(0, 1023));
}

TEST(EngineFrame, StartsWithDefaults) {
  TestEngine t;
  std::shared_ptr<corvane::EngineDataFrame> data(t.engine.create_data_frame(corvane::ds::DataSource("a.dng")));
  // The argument is a second shared pointer to the same data frame, so the test keeps its own for
  // the comparison below.
  auto frame = t.engine.create_frame(std::shared_ptr(data), 3, "thumbnail");
  EXPECT_EQ(frame->data_frame, data);
  EXPECT_EQ(frame->data_frame_lod_level, 3);
  EXPECT_EQ(frame->name, "thumbnail");
  EXPECT_EQ(frame->pipeline, nullptr);
  // Each slot starts at its maximum of 1, which is also its default.
  for (const corvane::QuadSlot &q : frame->quad_slots) {
    EXPECT_EQ(q.default_value, 1.0f);
    EXPECT_EQ(q.minimum, 0.0f);
    EXPECT_EQ(q.maximum, 1.0f);
    EXPECT_EQ(q.value, 1.0f);
  }
  EXPECT_EQ(frame->gpu_cost, 1.0f);
  EXPECT_EQ(frame->geometry_flag, 8);
  EXPECT_EQ(frame->geometry.crop.aspect_ratio, -1.0);
  EXPECT_EQ(frame->geometry.crop.scale, 1.0);
  EXPECT_EQ(frame->geometry.crop_flag, 1);
  EXPECT_EQ(frame->geometry.crop_value, 0.5f);
  EXPECT_EQ(frame->geometry.zoom, 0.0);
  EXPECT_TRUE(frame->geometry.orient.isZero());
  // The state depends on a pipeline, and none has been set on this frame.
  EXPECT_EQ(frame->frame_state, nullptr);  // no pipeline set
  EXPECT_EQ(frame->fit_factor, 1.0f);
  EXPECT_EQ(frame->render_width, 0);
  EXPECT_EQ(frame->max_render_height, 0);
  ASSERT_NE(frame->adjustments, nullptr);
  for (const auto &result : frame->level_results) EXPECT_FALSE(result);
  EXPECT_FALSE(frame->priority);
}

TEST(PriorityIndicator, FollowsTheFrameAndOutlivesIt) {
  TestEngine t;
  std::shared_ptr<corvane::EngineDataFrame> data(t.engine.create_data_frame(corvane::ds::DataSource("a.dng")));
  std::shared_ptr<corvane::EngineFrame> frame(t.engine.create_frame(std::shared_ptr(data), 0, "develop"));
  int photo_priority = 40;
  // The variable is captured by reference, so a later change of it reaches the indicator through
  // the frame.
  data->priority = [&] { return photo_priority; };
  frame->priority = [] { return 7; };
  // The second argument is an offset added to the frame's own priority: 40 + 5 = 45 here, and 7 -
  // 2 = 5 for the other frame.
  auto for_data = corvane::create_priority_indicator(data, 5);
  auto for_frame = corvane::create_priority_indicator(frame, -2);
  EXPECT_EQ(for_data(), 45);
  photo_priority = 41;
  EXPECT_EQ(for_data(), 46);  // evaluated anew each time
  EXPECT_EQ(for_frame(), 5);

  // Without an installed function the frame counts as priority 0.
  data->priority = nullptr;
  EXPECT_EQ(for_data(), 5);

  // The indicators don't keep their frames alive. The engine frame also holds the data frame, so
  // the data frame goes only when both pointers are reset.
  frame.reset();
  data.reset();
  EXPECT_EQ(for_frame(), corvane::k_orphan_priority);
  // The offset isn't added to the orphan value: an indicator made with 5 gives exactly 100000000.
  EXPECT_EQ(for_data(), 100000000);
}

}  // namespace
