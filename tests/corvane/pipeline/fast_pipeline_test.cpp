// Frame states, preparation and prepare handles on the no-op graphics back end with the real
// job system: what each flag holds, sharing between edits, rebuilding, failures, cancelling,
// and GPU objects released off the GPU thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/log.h"
#include "corvane/jrs/JobTask.h"
#include "develop_test_support.h"
#include "platform/gfx/recording.h"
#include "support/log_capture.h"

namespace {

using corvane::jrs::Job;
using corvane::jrs::ResourceState;
namespace cp = corvane::pipeline;

// The engine hands back a general prepare handle; the cast to the concrete type lets a test look
// at the single resources. The returned pointer shares ownership, so resources stay held exactly
// as long as the test keeps it. A failed cast is recorded by EXPECT_NE, which doesn't stop the
// test.
std::shared_ptr<cp::FastPipelinePrepareHandle> prepare(develop_test::Develop &d,
                                                       const std::shared_ptr<corvane::EngineFrame> &frame,
                                                       cp::PrepareFlags flags) {
  auto h = std::dynamic_pointer_cast<cp::FastPipelinePrepareHandle>(d.t.engine.prepare(frame, flags, d.t.token()));
  EXPECT_NE(h, nullptr);
  return h;
}

TEST(FrameStates, NamesAreCutTo255Characters) {
  cp::FastPipeline pipeline;
  // 300 characters go over the cap, so the last 45 are dropped.
  const std::string long_name(300, 'n');
  auto shared = pipeline.create_shared_frame_state(long_name, corvane::jrs::default_allocator());
  auto state = pipeline.create_frame_state(long_name, corvane::jrs::default_allocator());
  // The length counts the terminating zero: 255 kept characters give 256, and the empty name below
  // gives 1.
  EXPECT_EQ(shared->name.length, 256);
  EXPECT_EQ(std::string(shared->name.c_str()), long_name.substr(0, 255));
  EXPECT_EQ(std::string(state->name_pointer), long_name.substr(0, 255));
  auto empty = pipeline.create_frame_state("", corvane::jrs::default_allocator());
  EXPECT_EQ(empty->name.length, 1);
  EXPECT_STREQ(empty->name_pointer, "");
  // Every slot is set up under its name, with the state's name as description.
  EXPECT_STREQ(shared->per_lod[4].gpu_memory.control_block.load()->name, "SharedFPFS [LoD 4]::gpu_memory");
  EXPECT_STREQ(shared->highlight_ratios_texture.control_block.load()->name, "SharedFPFS::highlight_ratios_texture");
  EXPECT_EQ(std::string(shared->bilateral_grid.control_block.load()->description), long_name.substr(0, 255));
  EXPECT_EQ(shared->per_lod[5].lod, 5);
  EXPECT_EQ(shared->bilateral_grid_sample_correction_factor, Eigen::Vector2f(1.0f, 1.0f));
}

TEST(FrameStates, FrameBufferIsTheSameWhileHeld) {
  develop_test::Develop d;
  std::shared_ptr<corvane::EngineDataFrame> data(d.t.engine.create_data_frame(corvane::ds::DataSource("a.dng")));
  const auto frame = d.frame(data, 0);
  ASSERT_NE(data->shared_state, nullptr);
  ASSERT_NE(frame->frame_state, nullptr);
  auto first = d.t.engine.get_frame_buffer(frame);
  auto again = d.t.engine.get_frame_buffer(frame);
  EXPECT_EQ(first, again);
  // The object exists before there is anything behind it on the GPU: asking for a frame buffer
  // doesn't yet make a valid handle.
  EXPECT_FALSE(bgfx::isValid(first->handle));
  std::weak_ptr<corvane::gpu::FrameBuffer> watched = first;
  first.reset();
  again.reset();
  // The two local pointers were the only strong owners. Neither the engine nor the frame keeps the
  // buffer alive, so a caller has to hold it for as long as it is used; the next request still
  // gets one.
  EXPECT_TRUE(watched.expired());
  EXPECT_NE(d.t.engine.get_frame_buffer(frame), nullptr);
}

TEST(TileGrid, CoversTheLevelRowByRow) {
  cp::TileGrid<cp::DenoisingTile> grid;
  pm_test::LogCapture log(corvane::log::denoise());
  // Width and height are the level's own size and aren't divided again by the level number. 600 /
  // 256 rounds up to 3 columns and 300 / 256 to 2 rows.
  EXPECT_EQ(grid.init(2, 600, 300, 256, 256), 2);
  EXPECT_TRUE(log.contains("TileGrid<corvane::pipeline::DenoisingTile>: init(lod=2, w=600, h=300, tw=256, th=256)"))
      << log.text();
  EXPECT_EQ(grid.cols, 3);
  // Column comes first, then row, so this is the bottom right tile. It is cut to what remains of
  // the level: 600 - 512 = 88 wide and 300 - 256 = 44 high.
  const cp::DenoisingTile &last = grid.at(2, 1);
  EXPECT_EQ(last.x, 512);
  EXPECT_EQ(last.y, 256);
  EXPECT_EQ(last.w, 88);
  EXPECT_EQ(last.h, 44);
  EXPECT_EQ(last.lod, 2);
  EXPECT_STREQ(last.uploaded.control_block.load()->name, "uploaded");
  grid.reset();
  EXPECT_EQ(grid.tile_count(), 0u);
  EXPECT_EQ(grid.init(0, 100, 100, 0, 0), 0);  // no tile size, no tiles
}

TEST(Prepare, FlagsZeroHoldsOnlyTheFrame) {
  develop_test::Develop d;
  const auto data = d.t.open(engine_test::write_dng(400, 300));
  const auto frame = d.frame(data, 0);
  // Taken before preparing, so an equal count afterwards shows that no job at all was launched.
  const uint64_t launched = d.js().launched_count();
  auto h = prepare(d, frame, 0);
  EXPECT_EQ(h->frame, frame);
  EXPECT_EQ(d.js().launched_count(), launched);
  // With nothing requested there is nothing to wait for, so the handle is ready at once. Being
  // ready to render is a separate question, and stays false without the textures.
  EXPECT_TRUE(h->is_ready());
  EXPECT_FALSE(h->is_ready_to_render());
  for (const auto &lod : h->per_lod) EXPECT_FALSE(lod.src_texture_up_to_date);
  EXPECT_EQ(h->aux_textures, nullptr);
}

TEST(Prepare, RenderFlagsFromLevelTwoFillLevelsTwoToFive) {
  develop_test::Develop d;
  engine_test::JobRecord jobs(d.js());
  const auto data = d.t.open(engine_test::write_dng(400, 300));
  const auto frame = d.frame(data, 2);
  // The capture has to be in place before prepare, as the map's log line is written by a job that
  // may run at any time after it.
  pm_test::LogCapture log(corvane::log::pipeline());
  auto h = prepare(d, frame, cp::PREPARE_SRC_TEXTURES | cp::PREPARE_MAP_TEXTURES);
  for (int level = 0; level < 6; ++level) {
    // The conversion to bool asks whether the handle holds the slot, not whether its content is
    // ready. That makes the check valid here, before any GPU job has been pumped.
    EXPECT_EQ(bool(h->per_lod[size_t(level)].src_texture_up_to_date), level >= 2) << level;
    EXPECT_EQ(bool(h->per_lod[size_t(level)].src_texture), level >= 2) << level;
    EXPECT_FALSE(h->per_lod[size_t(level)].gpu_memory) << level;  // not asked for
  }
  EXPECT_FALSE(h->bilateral_grid_blurred_gpu_memory);
  EXPECT_NE(h->aux_textures, nullptr);
  EXPECT_TRUE(h->bilateral_grid_blurred_texture && h->bilateral_grid_cumsum_texture && h->highlight_ratios_texture);
  // The uploads need the GPU thread, which is this thread, so simply blocking here would never let
  // them finish.
  ASSERT_TRUE(d.pump_until([&] { return h->is_ready_to_render(); }));
  EXPECT_TRUE(h->is_ready());
  EXPECT_FALSE(h->failure());
  // The job record is separate from the handle's readiness, so the counts are polled instead of
  // being read once.
  auto finished_once = [&](const char *name, int times) {
    return engine_test::eventually([&] { return jobs.count(name, Job::Status::SUCCESS) == times; });
  };
  // One upload for each of levels 2, 3, 4 and 5.
  EXPECT_TRUE(finished_once("upload src_block", 4));
  for (const char *name : {"launch_create_bilateral_grid_job", "create_bilateral_grid_histogram",
                           "create_bilateral_grid_blurred_gpu_memory", "create_bilateral_grid_cumsum_gpu_memory",
                           "upload_bilateral_grid_blurred", "upload_bilateral_grid_cumsum",
                           "launch_create_highlight_ratio_map_gpu_memory_job", "create_highlight_ratio_map_gpu_memory",
                           "upload_highlight_recovery"})
    EXPECT_TRUE(finished_once(name, 1)) << name;
  // Level 3 of 400 x 300 is 50 x 37: a grid of 7 x 5 cells and 51 bins, a map of 50 x 37.
  const corvane::gpu::Texture &blurred = *h->bilateral_grid_blurred_texture.get().value();
  EXPECT_EQ(blurred.width, 7);
  EXPECT_EQ(blurred.height, 5);
  EXPECT_EQ(blurred.depth, 51);
  EXPECT_EQ(blurred.format, bgfx::TextureFormat::RG32F);
  // A cumulative sum over 51 bins has 52 entries, one more than the blurred grid has bins.
  EXPECT_EQ(h->bilateral_grid_cumsum_texture.get().value()->depth, 52);
  const corvane::gpu::Texture &map = *h->highlight_ratios_texture.get().value();
  EXPECT_EQ(map.width, 50);
  EXPECT_EQ(map.height, 37);
  EXPECT_EQ(map.format, bgfx::TextureFormat::RGBA32F);
  EXPECT_TRUE(log.contains("Set HRM data: 50x37x4")) << log.text();
  EXPECT_TRUE(std::isfinite(data->shared_state->bilateral_grid_mean_log_luminance));
  // The 7 columns at 8 pixels each span 56 pixels while the level is only 50 wide. Sample
  // positions therefore shrink by 50 / 56, about 0.893.
  EXPECT_NEAR(data->shared_state->bilateral_grid_sample_correction_factor.x(), 50.0f / 56.0f, 1e-6);
}

TEST(Prepare, ASecondEditSharesEveryResourceUntilAllAreDropped) {
  develop_test::Develop d;
  engine_test::JobRecord jobs(d.js());
  const auto data = d.t.open(engine_test::write_dng(400, 300));
  const cp::PrepareFlags all = cp::PREPARE_RAW_GPU_MEMORY | cp::PREPARE_SRC_TEXTURES | cp::PREPARE_MAP_GPU_MEMORY |
                               cp::PREPARE_MAP_TEXTURES;
  // As the application's handles do, the levels are held beside the prepare handles.
  std::vector<corvane::LodRef> chain = d.t.engine.get_lod_chain(data, 0, d.t.token());
  auto first_frame = d.frame(data, 0, "first[DEVELOP]");
  auto first = prepare(d, first_frame, all);
  ASSERT_TRUE(d.pump_until([&] { return first->is_ready(); }));
  // Read only after the first handle has settled; jobs still being launched for the first edit
  // would otherwise be counted against the second.
  const uint64_t launched = d.js().launched_count();
  auto second = prepare(d, d.frame(data, 0, "second[DEVELOP]"), all);
  EXPECT_EQ(d.js().launched_count(), launched);  // everything LOCKED
  EXPECT_TRUE(second->is_ready_to_render());
  for (size_t level = 0; level < 6; ++level) {
    // Equal control blocks mean that both handles refer to the same slot, not merely to equal
    // content.
    EXPECT_EQ(first->per_lod[level].gpu_memory.control_block, second->per_lod[level].gpu_memory.control_block);
    EXPECT_EQ(first->per_lod[level].src_texture, second->per_lod[level].src_texture);
  }
  EXPECT_EQ(first->highlight_ratios_texture.control_block, second->highlight_ratios_texture.control_block);
  EXPECT_EQ(first->bilateral_grid_cumsum_gpu_memory.control_block, second->bilateral_grid_cumsum_gpu_memory.control_block);
  EXPECT_NE(first->aux_textures, second->aux_textures);  // one set per edit
  EXPECT_TRUE(engine_test::eventually([&] { return jobs.count("create_bilateral_grid_histogram") == 1; }));

  // Add the handle's resources to a job: packed levels, map memory, signals, map textures.
  auto waiter = d.js().create_job("waiter");
  // The job is never launched. It only collects the attachments, whose order is checked through
  // the first and the last name.
  second->add_dependencies_to(waiter);
  EXPECT_EQ(waiter->attachments.size(), 6u + 3u + 6u + 3u);
  EXPECT_EQ(waiter->attachments.front().first, "SharedFPFS [LoD 0]::gpu_memory");
  EXPECT_EQ(waiter->attachments.back().first, "SharedFPFS::highlight_ratios_texture");
  // The attachments hold the shared resources too. If the job lived on, dropping both handles
  // below wouldn't let anything expire, and the rebuild would not happen.
  waiter.reset();

  // The first frame and the data frame stay alive, so the shared state survives and only its
  // resources expire.
  first.reset();
  second.reset();
  // Releasing textures leaves work for the GPU thread; it is run down before preparing again.
  ASSERT_TRUE(d.pump_until([&] { return d.js().list_sizes().gpu == 0; }));
  auto again = prepare(d, first_frame, all);
  ASSERT_TRUE(d.pump_until([&] { return again->is_ready(); }));
  // Rebuilt from the expired resources.
  EXPECT_TRUE(engine_test::eventually([&] { return jobs.count("create_bilateral_grid_histogram") == 2; }));
  // Six levels converted for the first edit and six again for the rebuild give 12. The second edit
  // adds none.
  EXPECT_TRUE(engine_test::eventually(
      [&] { return jobs.count("convert_to_gpu_format_RGBa16", Job::Status::SUCCESS) == 12; }));
}

TEST(Prepare, AFailingLevelFailsEveryResourceWithItsError) {
  develop_test::Develop d;
  const auto path = engine_test::temp_dir() / "broken.dng";
  std::vector<uint8_t> garbage(64 * 1024);
  // A fixed pattern that starts 7, 138, 13, so the file can't begin with the II or MM byte-order
  // mark that a DNG needs, and each run fails alike.
  for (size_t k = 0; k < garbage.size(); ++k) garbage[k] = uint8_t(k * 131 + 7);
  ASSERT_TRUE(dngwrite::write_file(path, garbage));
  const auto data = d.t.open(path);
  // Held through the test so that the level's own error can be compared with what the handle and
  // its resources report.
  const corvane::LodRef level0 = d.t.engine.get_lod(data, 0, d.t.token());
  // Uploads recorded earlier would otherwise be counted in the final check that a failed photo
  // uploads nothing.
  gfx::noop::clear_recording();
  auto h = prepare(d, d.frame(data, 0), 0x0f);
  ASSERT_TRUE(d.pump_until([&] { return h->is_ready(); }));
  EXPECT_TRUE(h->is_ready_to_render());  // settled, failed included: failure() tells
  ASSERT_TRUE(h->failure().has_value());
  const auto level = level0.get();
  ASSERT_FALSE(level.has_value());
  EXPECT_EQ(h->failure()->message, level.error().message);
  for (const auto &lod : h->per_lod) {
    EXPECT_EQ(lod.src_texture_up_to_date.get().error().message, level.error().message);
    // The texture object is there even after a failure, so a caller must look at the signal or the
    // handle, not at the pointer.
    EXPECT_FALSE(bgfx::isValid(lod.src_texture->handle));
  }
  EXPECT_FALSE(h->highlight_ratios_texture.get().has_value());
  EXPECT_FALSE(h->bilateral_grid_cumsum_gpu_memory.get().has_value());
  EXPECT_EQ(gfx::noop::recording().uploads, 0u);
}

TEST(Prepare, DroppingAFrameWhoseJobsNeverRanReleasesThemAndTheToken) {
  develop_test::Develop d;
  auto data = d.t.open(engine_test::write_dng(400, 300));
  data->paused = true;  // no level is ever made
  auto frame = d.frame(data, 0);
  auto token = d.t.token();
  // The token is moved into prepare below, so this weak pointer can tell when the pipeline's side
  // lets go of it. The prepare helper isn't used because it passes a token of its own.
  std::weak_ptr<corvane::jrs::SemaphoreToken> watched = token;
  // The counter is shared by all prepare handles, so the test compares with a starting value and
  // doesn't expect zero.
  const int32_t handles = cp::PipelinePrepareHandle::live_instances();
  auto h = d.t.engine.prepare(frame, 0x2f, std::move(token));
  EXPECT_FALSE(h->is_ready());
  EXPECT_FALSE(watched.expired());
  h.reset();
  frame.reset();
  data.reset();
  // Checked before any pumping: dropping the handle, the frame and the data is enough by itself to
  // free the token.
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(cp::PipelinePrepareHandle::live_instances(), handles);
  // Every launched job is gone, none waits for ever.
  ASSERT_TRUE(d.pump_until([&] { return d.js().finished_count() == d.js().launched_count(); }));
}

TEST(Prepare, GpuObjectsReleasedOnAWorkerAreDestroyedOnTheGpuThread) {
  develop_test::Develop d;
  const uint32_t renderers = bgfx::getStats()->numTextures;  // the effects renderer's own
  const auto data = d.t.open(engine_test::write_dng(400, 300));
  auto h = prepare(d, d.frame(data, 3), cp::PREPARE_SRC_TEXTURES | cp::PREPARE_MAP_TEXTURES);
  ASSERT_TRUE(d.pump_until([&] { return h->is_ready_to_render(); }));
  const uint32_t textures = bgfx::getStats()->numTextures;
  // Levels 3, 4 and 5 give three source textures, and the maps add three more.
  EXPECT_GE(textures, renderers + 3u + 3u);
  std::atomic<bool> released{false};
  auto job = d.js().create_job("release on a worker");
  // The move leaves the test without a handle, so the reset inside the task drops the last one on
  // the worker. The lambda is mutable because reset changes its capture.
  job->set_task([&released, held = std::move(h)]() mutable {
    held.reset();  // the graphics layer aborts if a texture is destroyed here
    released = true;
    return Job::Status::SUCCESS;
  });
  job->launch(true);
  job.reset();
  ASSERT_TRUE(engine_test::eventually([&] { return released.load(); }));
  // An unchanged count shows that the worker only handed the destruction over; the pumping below
  // carries it out.
  EXPECT_EQ(bgfx::getStats()->numTextures, textures);  // still there, waiting for the GPU thread
  // The condition has a side effect: each poll advances a frame, and between polls pump_until runs
  // the queued GPU jobs. Both are needed before the count falls back to its starting value.
  ASSERT_TRUE(d.pump_until([&] {
    bgfx::frame();  // destruction completes at the frame
    return bgfx::getStats()->numTextures == renderers;
  }));
}

TEST(Prepare, MapComputationsCountAsCpuPipelineJobs) {
  develop_test::Develop d;
  // The counter is sampled only between pumping steps, so a job that starts and ends between two
  // samples goes unseen. Level 3 is 200 x 150 here, which gives the map jobs more work than the 50
  // x 37 of the other tests.
  const auto data = d.t.open(engine_test::write_dng(1600, 1200));
  auto h = prepare(d, d.frame(data, 3), cp::PREPARE_MAP_GPU_MEMORY);
  int32_t highest = 0;
  ASSERT_TRUE(d.pump_until([&] {
    highest = std::max(highest, d.js().cpu_pipeline_jobs.load());
    return h->is_ready();
  }));
  EXPECT_GE(highest, 1);
  // Once the handle is ready the count must be back at zero, so each increment has been matched by
  // a decrement.
  EXPECT_EQ(d.js().cpu_pipeline_jobs.load(), 0);
}

TEST(Prepare, LockingTheDenoiserTakesTheDataFramesLiveDenoiser) {
  develop_test::Develop d;
  const auto data = d.t.open(engine_test::write_dng(400, 300));
  pm_test::LogCapture log(corvane::log::pipeline());
  // The flag only takes a denoiser that is already alive and doesn't create one, so the handle
  // stays empty and has nothing to wait for.
  auto h = prepare(d, d.frame(data, 0), cp::PREPARE_LOCK_DENOISER);
  EXPECT_EQ(h->denoiser, nullptr);  // none is alive
  EXPECT_TRUE(log.contains("EDF=")) << log.text();
  EXPECT_TRUE(h->is_ready());
}

}  // namespace
