// The jobs one render builds, on the no-op graphics back end with the real job system: one tile
// job per visible tile however often the view is rendered, the restart signal once they are in
// place, and tiles that cannot be converted failing their signal instead of leaving renders waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "corvane/jrs/JobTask.h"
#include "corvane/pipeline/denoised_tiles.h"
#include "corvane/pipeline/tiled_denoiser.h"
#include "develop_test_support.h"

namespace {

namespace cp = corvane::pipeline;
using corvane::jrs::Job;
using corvane::jrs::ResourceState;
using corvane::jrs::Signal;

corvane::jrs::ResRef<Signal> fresh(corvane::jrs::JobSystem &js, const char *name) {
  corvane::jrs::ResSlot<Signal> slot;
  slot.make_signal(name);
  return slot.acquire(&js, true).first;
}

corvane::jrs::ResRef<Signal, corvane::jrs::k_optional> fresh_optional(corvane::jrs::JobSystem &js) {
  corvane::jrs::ResSlot<Signal, corvane::jrs::k_optional> slot;
  slot.make_signal("restart_signal");
  return slot.acquire(&js, true).first;
}

// A denoised photo of 3 x 2 tiles at level 0, rendered whole.
struct DenoisedPhoto {
  explicit DenoisedPhoto(develop_test::Develop &d_) : d(d_) {
    data = d.t.open(engine_test::write_dng(700, 300));
    frame = d.frame(data, 0);
    frame->adjustments->raw_noise_amplitude.value = 0.05f;
    frame->max_render_width = 700;
    frame->max_render_height = 300;
    auto banks = d.t.engine.get_denoising_filter_banks();
    EXPECT_TRUE(banks.has_value());
    d.t.engine.apply_denoiser_settings(*data, banks.value()->front(), 0.05f);
    chain = d.t.engine.get_lod_chain(data, 0, d.t.token());
    EXPECT_TRUE(d.pump_until([&] { return data->color_info.state() == ResourceState::READY; }));
    msd = d.t.engine.get_or_create_denoiser(*data, data->color_info.get().value(), 0.05f);
    target = std::make_shared<corvane::gpu::Texture>();
  }
  ~DenoisedPhoto() { d.js().wait_until_idle(); }

  std::shared_ptr<cp::PipelinePrepareHandle> render(corvane::jrs::ResRef<Signal> signal, bool realtime,
                                                    corvane::jrs::ResRef<Signal, corvane::jrs::k_optional> restart) {
    auto h = d.t.engine.prepare(frame, cp::PREPARE_SRC_TEXTURES | cp::PREPARE_MAP_TEXTURES, d.t.token());
    d.t.engine.render(h, target, *data->color_info.get().value(), std::move(signal), realtime, std::move(restart),
                      d.t.token());
    return h;
  }
  // As render(), drawing `view` instead of the frame as it is now; callable from any thread.
  std::shared_ptr<cp::PipelinePrepareHandle> render_view(corvane::jrs::ResRef<Signal> signal, corvane::FrameView view) {
    auto h = d.t.engine.prepare(frame, cp::PREPARE_SRC_TEXTURES | cp::PREPARE_MAP_TEXTURES, d.t.token());
    d.t.engine.render(h, target, *data->color_info.get().value(), std::move(signal), false, {}, d.t.token(),
                      std::move(view));
    return h;
  }
  // One render that waits for its tiles, run until every job is done; its prepare handle.
  std::shared_ptr<cp::FastPipelinePrepareHandle> render_settled() {
    auto s = fresh(d.js(), "signal");
    auto h = render(s, false, {});
    EXPECT_TRUE(d.pump_until([&] { return s.state() == ResourceState::READY; }));
    d.js().wait_until_idle();
    return std::dynamic_pointer_cast<cp::FastPipelinePrepareHandle>(h);
  }
  cp::SharedPerLOD_FastPipelineFrameState &lod0() { return data->shared_state->per_lod[0]; }
  // Level 0's denoised image, as a tile conversion holds it.
  corvane::jrs::ResRef<cp::DenoisedImage> level0_image() {
    corvane::jrs::AcquireOp op = corvane::jrs::AcquireOp::LOCKED;
    return msd->level_result(0, op);
  }

  develop_test::Develop &d;
  std::shared_ptr<corvane::EngineDataFrame> data;
  std::shared_ptr<corvane::EngineFrame> frame;
  std::vector<corvane::LodRef> chain;
  std::shared_ptr<cp::TiledMultiscaleDenoiser> msd;
  std::shared_ptr<corvane::gpu::Texture> target;
};

TEST(RenderGraph, RendersBeforeTheTilesAreDoneShareOneTileJobEachAndRestartOnceTheyAreIn) {
  develop_test::Develop d;
  engine_test::JobRecord record(d.js());
  DenoisedPhoto p(d);
  ASSERT_NE(p.msd, nullptr);
  auto s1 = fresh(d.js(), "signal");
  auto r1 = fresh_optional(d.js());
  auto h1 = p.render(s1, true, r1);
  auto s2 = fresh(d.js(), "signal");
  auto r2 = fresh_optional(d.js());
  auto h2 = p.render(s2, true, r2);
  ASSERT_TRUE(d.pump_until([&] {
    return s1.state() == ResourceState::READY && s2.state() == ResourceState::READY &&
           r1.state() == ResourceState::READY && r2.state() == ResourceState::READY;
  }));
  d.js().wait_until_idle();
  EXPECT_TRUE(r1.get().has_value());
  EXPECT_TRUE(r2.get().has_value());
  EXPECT_EQ(p.lod0().uploaded_tile_count.load(), 6u);
  EXPECT_EQ(record.count("convert_denoised_tile_to_YCoCg"), 6);
  EXPECT_EQ(record.count("per_pixel_effects"), 2);

  // Every tile in place: a realtime render still makes the restart signaler, which fires at once.
  auto s3 = fresh(d.js(), "signal");
  auto r3 = fresh_optional(d.js());
  auto h3 = p.render(s3, true, r3);
  ASSERT_TRUE(d.pump_until([&] { return r3.state() == ResourceState::READY && s3.state() == ResourceState::READY; }));
  d.js().wait_until_idle();
  EXPECT_EQ(record.count("convert_denoised_tile_to_YCoCg"), 6);
  EXPECT_EQ(record.count("non-realtime restart signaler"), 3);
}

TEST(RenderGraph, ANonRealtimeRenderWaitsForItsTiles) {
  develop_test::Develop d;
  DenoisedPhoto p(d);
  ASSERT_NE(p.msd, nullptr);
  auto s = fresh(d.js(), "signal");
  auto h = p.render(s, false, {});
  ASSERT_TRUE(d.pump_until([&] { return s.state() == ResourceState::READY; }));
  // The drawing job ran after every visible tile was written.
  EXPECT_EQ(p.lod0().uploaded_tile_count.load(), 6u);
}

TEST(RenderGraph, ACoarserLevelsTilesAreConvertedAfterTheFinerLevelIsDenoised) {
  // The view shows levels 0 to 2. Their conversions wait for the source uploads, which run on
  // this thread's GPU passes only: held back until every level is denoised, when the
  // denoiser has let go of the coarser levels, they still convert from the image they hold.
  develop_test::Develop d;
  engine_test::JobRecord record(d.js());
  DenoisedPhoto p(d);
  // A bank whose final-level noise is far enough below 0.05 for the denoiser's three levels.
  pm::blade_synth::SynthParams params;
  params.orientations = 2;
  params.strengths = 1;
  params.coherences = 1;
  params.final_noise = 0.001f;
  d.t.engine.apply_denoiser_settings(
      *p.data, std::make_shared<corvane::BLADE::BLADE_Multiscale_FilterBank_Array>(pm::blade_synth::make_array(params)),
      0.05f);
  p.msd = d.t.engine.get_or_create_denoiser(*p.data, p.data->color_info.get().value(), 0.05f);
  ASSERT_NE(p.msd, nullptr);
  ASSERT_EQ(p.msd->num_levels, 3);
  auto s = fresh(d.js(), "signal");
  auto h = p.render(s, false, {});
  const cp::DenoiserLevel &finest = p.msd->levels[0];
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (finest.denoised_tiles_done.load() < int32_t(finest.grid.tile_count())) {
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "level 0 not denoised";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(d.pump_until([&] { return s.state() == ResourceState::READY; }));
  d.js().wait_until_idle();
  EXPECT_TRUE(s.get().has_value());
  const cp::SharedFastPipelineFrameState &S = *p.data->shared_state;
  int tiles = 0;
  for (int32_t l = 0; l < std::min<int32_t>(S.denoising_lod_count, 3); ++l) {
    const auto &level = S.per_lod[size_t(l)];
    tiles += int(level.grid_tile_count.load());
    EXPECT_EQ(level.uploaded_tile_count.load(), level.grid_tile_count.load()) << "level " << l;
  }
  EXPECT_GT(tiles, 6);
  EXPECT_EQ(record.count("convert_denoised_tile_to_YCoCg", Job::Status::SUCCESS), tiles);
  EXPECT_EQ(record.count("convert_denoised_tile_to_YCoCg"), tiles);
}

TEST(RenderGraph, ATileOfAFormatWithoutConversionOrOfARetiredDenoiserFailsItsSignal) {
  develop_test::Develop d;
  DenoisedPhoto p(d);
  ASSERT_NE(p.msd, nullptr);
  auto s = fresh(d.js(), "signal");
  auto h = p.render(s, false, {});
  ASSERT_TRUE(d.pump_until([&] { return s.state() == ResourceState::READY; }));
  auto fh = std::dynamic_pointer_cast<cp::FastPipelinePrepareHandle>(h);
  ASSERT_NE(fh, nullptr);

  cp::SharedPerLOD_FastPipelineFrameState &lod0 = p.lod0();
  const uint32_t before = lod0.uploaded_tile_count.load();
  const auto image = p.level0_image();
  ASSERT_TRUE(image);
  const cp::DenoisedImage &level = *image.get().value();
  lod0.gpu_memory_format = corvane::gpu::GPUPhotoMemoryFormat::sRGBa8;
  auto uploaded = fresh(d.js(), "uploaded");
  EXPECT_EQ(cp::convert_denoised_tile(p.msd, level, fh->per_lod[0].src_texture, &lod0, 0, 0, 10, 10, &d.t.engine, uploaded,
                                      lod0.grid_generation),
            Job::Status::FAILED);
  ASSERT_EQ(uploaded.state(), ResourceState::READY);
  EXPECT_TRUE(uploaded.get().is_error());
  lod0.gpu_memory_format = corvane::gpu::GPUPhotoMemoryFormat::RGBa16;

  p.msd->retire();
  auto cancelled = fresh(d.js(), "uploaded");
  EXPECT_EQ(cp::convert_denoised_tile(p.msd, level, fh->per_lod[0].src_texture, &lod0, 0, 0, 10, 10, &d.t.engine, cancelled,
                                      lod0.grid_generation),
            Job::Status::CANCELLED);
  EXPECT_EQ(lod0.uploaded_tile_count.load(), before);
}

TEST(RenderGraph, OnlyAWrittenTileOfTheCurrentGridCountsAndAPendingUploadKeepsItsOwner) {
  develop_test::Develop d;
  DenoisedPhoto p(d);
  ASSERT_NE(p.msd, nullptr);
  auto fh = p.render_settled();
  ASSERT_NE(fh, nullptr);
  cp::SharedPerLOD_FastPipelineFrameState &lod0 = p.lod0();
  const uint32_t before = lod0.uploaded_tile_count.load();
  const auto image = p.level0_image();
  ASSERT_TRUE(image);
  const cp::DenoisedImage &level = *image.get().value();

  // A rectangle reaching past the 700-pixel level: the conversion fails, so nothing unwritten
  // is uploaded or counted.
  auto beyond = fresh(d.js(), "uploaded");
  EXPECT_EQ(cp::convert_denoised_tile(p.msd, level, fh->per_lod[0].src_texture, &lod0, 650, 0, 100, 10, &d.t.engine, beyond,
                                      lod0.grid_generation),
            Job::Status::FAILED);
  ASSERT_EQ(beyond.state(), ResourceState::READY);
  EXPECT_TRUE(beyond.get().is_error());

  // A tile converted now is written with a later GPU pass; until it is counted its owner (which
  // holds the record) is held, so closing the photo meanwhile frees nothing the upload writes.
  // A tile scheduled for the grid before its last reset is written, not counted.
  for (const uint32_t generation : {lod0.grid_generation, lod0.grid_generation - 1}) {
    SCOPED_TRACE(generation);
    const auto owner = std::make_shared<int>(0);
    auto uploaded = fresh(d.js(), "uploaded");
    EXPECT_EQ(cp::convert_denoised_tile(p.msd, level, fh->per_lod[0].src_texture, &lod0, 0, 0, 10, 10,
                                        &d.t.engine, uploaded, generation, owner),
              Job::Status::SUCCESS);
    EXPECT_GT(owner.use_count(), 1);
    ASSERT_TRUE(d.pump_until([&] { return uploaded.state() == ResourceState::READY; }));
    d.js().wait_until_idle();
    EXPECT_TRUE(uploaded.get().has_value());
    EXPECT_EQ(lod0.uploaded_tile_count.load(), before + 1);
    EXPECT_EQ(owner.use_count(), 1);
  }
}

TEST(RenderGraph, RendersAskedForOnSeveralThreadsAtOnceEachDrawTheirOwnView) {
  develop_test::Develop d;
  engine_test::JobRecord record(d.js());
  DenoisedPhoto p(d);
  ASSERT_NE(p.msd, nullptr);
  constexpr int k_threads = 4;
  std::vector<corvane::FrameView> views;
  for (int i = 0; i < k_threads; ++i) {
    p.frame->adjustments->base_exposure.value = float(i);
    views.push_back(p.frame->view_for_render(*p.frame->adjustments));
  }
  for (int i = 0; i < k_threads; ++i) {
    EXPECT_EQ(views[size_t(i)].sequence, uint64_t(i + 1));
    EXPECT_EQ(views[size_t(i)].adjustments->base_exposure.value, float(i));
  }
  std::vector<corvane::jrs::ResRef<Signal>> signals;
  for (int i = 0; i < k_threads; ++i) signals.push_back(fresh(d.js(), "signal"));
  std::vector<std::shared_ptr<cp::PipelinePrepareHandle>> handles(k_threads);
  std::vector<std::thread> threads;
  for (int i = 0; i < k_threads; ++i)
    threads.emplace_back([&, i] { handles[size_t(i)] = p.render_view(signals[size_t(i)], views[size_t(i)]); });
  // Meanwhile the frame's owner goes on setting the frame up for its next render.
  for (int i = 0; i < 100; ++i) {
    p.frame->adjustments = std::make_shared<corvane::AdjustmentsModel>(*p.frame->adjustments);
    p.frame->adjustments->base_exposure.value = -float(i % 5);
    p.frame->geometry.zoom = 0.0;
    p.frame->render_width = i;
  }
  for (std::thread &t : threads) t.join();
  ASSERT_TRUE(d.pump_until([&] {
    return std::all_of(signals.begin(), signals.end(), [](const auto &s) { return s.state() == ResourceState::READY; });
  }));
  d.js().wait_until_idle();
  for (const auto &s : signals) EXPECT_TRUE(s.get().has_value());
  EXPECT_EQ(record.count("per_pixel_effects"), k_threads);
  // One tile job per tile, however many renders raced for them.
  EXPECT_EQ(record.count("convert_denoised_tile_to_YCoCg"), 6);
  EXPECT_EQ(p.lod0().uploaded_tile_count.load(), 6u);
}

TEST(RenderGraph, ANoiseAmplitudeFarAboveTheFinalNoiseStaysWithinTheLevelSlots) {
  develop_test::Develop d;
  DenoisedPhoto p(d);
  // A bank whose final-level noise is so low that halving 1.5 down to it would take 11 levels.
  pm::blade_synth::SynthParams params;
  params.orientations = 2;
  params.strengths = 1;
  params.coherences = 1;
  params.final_noise = 0.001f;
  auto banks = std::make_shared<corvane::BLADE::BLADE_Multiscale_FilterBank_Array>(pm::blade_synth::make_array(params));
  ASSERT_TRUE(banks->single_bank_mode());
  p.frame->adjustments->raw_noise_amplitude.value = 1.5f;
  d.t.engine.apply_denoiser_settings(*p.data, banks, 1.5f);
  auto s = fresh(d.js(), "signal");
  auto h = p.render(s, true, {});
  ASSERT_TRUE(d.pump_until([&] { return s.state() == ResourceState::READY; }));
  EXPECT_EQ(p.data->shared_state->denoising_lod_count, int32_t(cp::SharedFastPipelineFrameState::LOD_SLOTS));
  EXPECT_EQ(p.data->shared_state->filter_bank_seen, banks.get());
}

}  // namespace
