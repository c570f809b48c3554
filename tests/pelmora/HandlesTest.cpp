// The application's handles: copies and moves keep the level counts straight, reset leaves an
// empty list, and a render handle turns itself into job dependencies.
#include <gtest/gtest.h>

#include <unistd.h>

#include "corvane/pipeline/develop_test_support.h"
#include "pelmora/Handles.h"

namespace {

using corvane::LodRef;
using pelmora::EditRenderHandle;
using pelmora::EngineDataFrameHandle;

int32_t strong(const LodRef &ref) { return ref.control_block->strong_refs.load(); }

struct Photo {
  // The photo is let go once its loading has finished.
  ~Photo() { d.js().wait_until_idle(); }

  develop_test::Develop d;
  std::shared_ptr<corvane::EngineDataFrame> data = d.t.open(engine_test::write_dng(400, 300));
  // Levels 7 to 9, with an empty entry in the middle.
  EngineDataFrameHandle handle() {
    std::vector<LodRef> chain = d.t.engine.get_lod_chain(data, 7, d.t.token());
    chain[1].reset();
    return EngineDataFrameHandle(data, std::move(chain), 7);
  }
};

TEST(Handles, CopyMoveAndResetKeepTheLevelCounts) {
  Photo p;
  const int32_t live = EngineDataFrameHandle::live_instances();
  EngineDataFrameHandle h = p.handle();
  const int32_t level7 = strong(h.lod_chain[0]);
  {
    EngineDataFrameHandle copy = h;
    EXPECT_EQ(strong(copy.lod_chain[0]), level7 + 1);
    EXPECT_FALSE(copy.lod_chain[1]);
    EXPECT_EQ(copy.base_level, 7u);
    EXPECT_EQ(EngineDataFrameHandle::live_instances(), live + 2);
    copy = copy;  // to itself keeps the list
    EXPECT_EQ(copy.lod_chain.size(), 3u);
  }
  EXPECT_EQ(strong(h.lod_chain[0]), level7);
  EXPECT_EQ(EngineDataFrameHandle::live_instances(), live + 1);

  EngineDataFrameHandle moved = std::move(h);
  EXPECT_EQ(strong(moved.lod_chain[0]), level7);
  EXPECT_EQ(h.edf, nullptr);
  EXPECT_TRUE(h.lod_chain.empty());

  EngineDataFrameHandle other = p.handle();
  other = std::move(moved);  // the destination's own levels go first
  EXPECT_EQ(strong(other.lod_chain[0]), level7);
  other.reset();
  EXPECT_EQ(other.edf, nullptr);
  EXPECT_TRUE(other.lod_chain.empty());
}

TEST(Handles, RenderHandleDependsOnColourLevelsAndThePreparation) {
  Photo p;
  EditRenderHandle h;
  static_cast<EngineDataFrameHandle &>(h) = p.handle();
  auto frame = p.d.frame(p.data, 0);
  h.pipeline_prepare_handle = p.d.t.engine.prepare(frame, corvane::pipeline::PREPARE_MAP_TEXTURES, p.d.t.token());
  const EngineDataFrameHandle part(h);  // the data-frame part of a render handle
  EXPECT_EQ(part.lod_chain.size(), 3u);

  auto job = p.d.js().create_job("install photo in develop");
  h.add_dependencies_to(job);
  // Colour information and two levels, then the prepare handle's three textures.
  ASSERT_EQ(job->attachments.size(), 3u + 3u);
  EXPECT_EQ(job->attachments[0].first, "color_info");
  EXPECT_EQ(job->attachments[3].first, "SharedFPFS::bilateral_grid_blurred_texture");
  job.reset();
  h = EditRenderHandle();
  frame.reset();
}

TEST(HandlesDeathTest, RenderHandleWithoutPreparationStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  corvane::jrs::JobSystem js(1);
  auto job = js.create_job("job");
  EXPECT_DEATH(
      {
        dup2(2, 1);  // the assertion's log line goes to the console sink
        EditRenderHandle().add_dependencies_to(job);
      },
      "Pipeline prepare handle null");
}

}  // namespace
