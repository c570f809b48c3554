// The tiled multiscale denoiser: level counts and tile grids, the neighbourhood
// rule, the job graph one request declares, the result against the whole-level
// denoise bit for bit, the lifetimes of level images and a retired denoiser.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "blade_synth.h"
#include "blade_train.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/pipeline/tiled_denoiser.h"
#include "support/log_capture.h"
#include "pipelines/entry_points.h"

namespace {

using corvane::LodRef;
using corvane::jrs::AcquireOp;
using corvane::jrs::ResourceState;
using corvane::pipeline::TiledMultiscaleDenoiser;
using Array = corvane::BLADE::BLADE_Multiscale_FilterBank_Array;
using Status = corvane::jrs::Job::Status;
namespace bt = pm::blade_train;

// A training noise of 0 with one bank makes the denoiser reuse that bank on every level it needs;
// otherwise each level needs a bank of its own.
std::shared_ptr<Array> synthetic(int levels, float final_noise, float training_noise = 0.0f) {
  pm::blade_synth::SynthParams p;
  p.levels = levels;
  p.final_noise = final_noise;
  p.training_noise = training_noise;
  return std::make_shared<Array>(pm::blade_synth::make_array(p));
}

// A photo-like image: smooth shading, edges and noise.
bt::Image scene(int w, int h, uint32_t seed) {
  bt::Image img(w, h, 3);
  img.allocate_host();
  // The fixed seed makes the image the same on every run, which a comparison bit for bit needs in
  // order to be repeatable.
  std::mt19937 rng(seed);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The channel number shifts the sine, so mixed-up channels would show. The checkerboard of
        // 17 x 23 pixels puts edges at places unrelated to the tile borders. Before noise the
        // value stays between 0.1 and 0.7, so clamping seldom matters.
        float v = 0.3f + 0.2f * std::sin(x * 0.05f + c) * std::cos(y * 0.07f) + ((x / 17 + y / 23) % 2 ? 0.2f : 0.0f);
        v += 0.02f * std::normal_distribution<float>()(rng);
        img.data()[size_t(c) * w * h + size_t(y) * w + x] = uint16_t(std::clamp(v, 0.0f, 1.0f) * 65535.0f);
      }
  // The pixels were written through the raw pointer, which Halide does not notice; the flag marks
  // the host copy as the current one.
  img.set_host_dirty(true);
  return img;
}

// The levels of detail of an image, as resources the tile jobs depend on.
struct Lods {
  // Acquires one slot per image and keeps the references, which makes this object the producer of
  // the levels. With ready false the images wait in pending, and jobs that depend on them cannot
  // start until publish runs. There is room for eight levels.
  explicit Lods(corvane::jrs::JobSystem &js, std::vector<bt::Image> images, bool ready = true) {
    for (size_t l = 0; l < images.size(); ++l) {
      slots[l].setup("lod", "test");
      auto [ref, op] = slots[l].acquire(&js, true);
      refs.push_back(std::move(ref));
      pending.push_back(std::move(images[l]));
    }
    if (ready) publish();
  }
  // May run only once, as it moves the images out of pending and gives each level its value.
  void publish() {
    for (size_t l = 0; l < refs.size(); ++l) {
      auto lod = std::make_unique<corvane::EngineDataFrameLOD>();
      lod->image = std::move(pending[l]);
      lod->level = int32_t(l);
      refs[l].set_value(std::move(lod));
    }
  }
  // Points into refs, so the Lods object must outlive the use of the span.
  corvane::pipeline::LodSpan span() const { return {refs.data(), 0, refs.size()}; }
  const bt::Image &image(size_t l) const { return (*refs[l].get().value())->image; }

  // Declared before refs so that the references are destroyed first and their slots after them.
  std::array<corvane::jrs::ResSlot<std::unique_ptr<corvane::EngineDataFrameLOD>>, 8> slots;
  std::vector<LodRef> refs;
  std::vector<bt::Image> pending;
};

// Finished jobs by name, with their descriptions and settings.
struct Finished {
  std::string name, description;
  Status status;
  uint8_t kind;
  float cost;
  int32_t priority;
};

class TiledDenoiser : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::select_compute_api(corvane::ComputeAPI::None);
    // Runs on worker threads while a test may be reading the list, hence the lock. The fields are
    // copied, so an entry does not depend on the job staying alive.
    js.cb_job_finished = [this](std::shared_ptr<corvane::jrs::Job> job, Status status) {
      std::lock_guard lock(mutex);
      finished.push_back({job->name, job->description, status, job->kind, job->cost, job->evaluate_priority()});
    };
  }
  void TearDown() override {
    // The workers have to stop here and not in the destructor of js: js is declared before mutex
    // and finished, so those two are destroyed first, and a late callback would touch dead
    // members.
    js.wait_until_idle();
    js.shutdown();
    js.cb_job_finished = nullptr;  // no worker reads it any more
  }
  std::vector<Finished> jobs() {
    std::lock_guard lock(mutex);
    return finished;
  }
  std::shared_ptr<TiledMultiscaleDenoiser> denoiser(std::shared_ptr<Array> banks, int w, int h, float amplitude) {
    auto tmd = std::make_shared<TiledMultiscaleDenoiser>();
    tmd->setup(nullptr, &js, std::move(banks), w, h, amplitude, "photo.dng");
    return tmd;
  }
  // Asks for every tile of level 0 and waits for all of them.
  bt::Image denoise_all_tiles(const std::shared_ptr<TiledMultiscaleDenoiser> &tmd, const Lods &lods) {
    // The signals are kept until the jobs are idle, because a tile whose signal nobody holds is
    // not computed.
    std::vector<corvane::jrs::ResRef<corvane::jrs::Signal>> signals;
    auto &grid = tmd->levels[0].grid;
    AcquireOp op;
    // Holding the level image from before the first request keeps it alive until it is copied
    // below, even after the denoiser drops its own hold.
    auto result = tmd->level_result(0, op);
    for (int ty = 0; ty < grid.rows; ++ty)
      for (int tx = 0; tx < grid.cols; ++tx)
        signals.push_back(corvane::pipeline::tile__compute_denoised(tmd, 0, tx, ty, lods.span()));
    js.wait_until_idle();
    for (auto &s : signals) EXPECT_EQ(s.state(), ResourceState::READY);
    const bt::Image &img = *result.get().value();
    // The copy is independent of the denoiser, so callers can compare it after the level image is
    // gone.
    bt::Image copy(img.dim[0].extent, img.dim[1].extent, 3);
    copy.allocate_host();
    std::copy_n(img.data(), size_t(img.dim[0].extent) * img.dim[1].extent * 3, copy.data());
    return copy;
  }

  corvane::jrs::JobSystem js{4};
  std::mutex mutex;
  std::vector<Finished> finished;
};

TEST_F(TiledDenoiser, LevelCountsTileSizesAndNoisePerLevel) {
  struct Case {
    int banks;
    float training_noise, amplitude;
    int levels;
    bool sfb;
  };
  // The final noise is 2. One bank without training noise halves the amplitude down to it: 3, 1.5
  // gives 2 levels and 5, 2.5, 1.25 gives 3, which is also the most there can be. With a training
  // noise the number of banks decides, again up to 3, and no banks give no levels.
  const Case cases[] = {
      {1, 0, 0, 1, true}, {1, 0, 2, 1, true},   {1, 0, 3, 2, true},  {1, 0, 5, 3, true},   {1, 0, 100, 3, true},
      {1, 1, 5, 1, false}, {2, 1, 5, 2, false}, {5, 1, 0.1f, 3, false}, {0, 0, 5, 0, false},
  };
  for (const Case &c : cases) {
    auto banks = c.banks == 0 ? std::make_shared<Array>() : synthetic(c.banks, 2.0f, c.training_noise);
    // The capture must exist before the denoiser is set up, since the sfb line is logged during
    // setup at debug level.
    pm_test::LogCapture log(corvane::log::pipeline(), spdlog::level::debug);
    auto tmd = denoiser(banks, 6000, 4000, c.amplitude);
    EXPECT_EQ(tmd->num_levels, c.levels) << c.banks << " banks, amplitude " << c.amplitude;
    EXPECT_TRUE(log.contains(c.sfb ? "sfb=true" : "sfb=false")) << c.amplitude;
    for (int l = 0; l < tmd->num_levels; ++l)
      EXPECT_FLOAT_EQ(tmd->levels[size_t(l)].noise_amplitude, c.amplitude / float(1 << l));
  }
  // 6000 / 256 rounds up to 24 columns, and 6000 / 24 = 250 pixels each.
  auto tmd = denoiser(synthetic(1, 2.0f), 6000, 4000, 1.0f);
  EXPECT_EQ(tmd->levels[0].grid.cols, 24);
  EXPECT_EQ(tmd->levels[0].grid.tw, 250);
  // 257 is one pixel too wide for a single tile, so level 0 has two, 129 and 128 wide. Levels 1
  // and 2 are halved with rounding down to 128 and 64 and fit in one tile.
  auto odd = denoiser(synthetic(3, 2.0f, 1.0f), 257, 257, 1.0f);
  const int widths[] = {257, 128, 64}, tiles[] = {129, 128, 64};
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(odd->levels[size_t(l)].grid.w, widths[l]);
    EXPECT_EQ(odd->levels[size_t(l)].grid.tw, tiles[l]);
  }
  EXPECT_EQ(odd->levels[0].grid.at(1, 0).w, 128);
  // Too small for a guide of 2 x 2 at every level: fewer levels, never a level of no pixels.
  EXPECT_EQ(denoiser(synthetic(3, 2.0f, 1.0f), 6, 6, 1.0f)->num_levels, 1);
  // The guide is the next level, half the size. A 6 x 6 image has a 3 x 3 guide at level 0, but
  // level 1 would have only 1 x 1, so one level remains. A 3 x 3 image has a 1 x 1 guide already
  // at level 0 and gets none.
  EXPECT_EQ(denoiser(synthetic(3, 2.0f, 1.0f), 3, 3, 1.0f)->num_levels, 0);
}

TEST(TileGrid, NeighbourhoodRule) {
  corvane::pipeline::TileGrid<corvane::pipeline::ImageTileData> level0, level1;
  level0.init(0, 6000, 500, 250, 250);
  level1.init(1, 3000, 250, 250, 250);
  auto columns = [](const corvane::pipeline::TileRange &r) { return std::pair{r.col0, r.col1}; };
  using corvane::pipeline::tiles_around;
  // The range is the tiles touched by the rectangle widened by 6 pixels, with both ends included.
  // Pixels 250 to 499 become 244 to 505 and reach columns 0 to 2. At the image borders the range
  // is cut to columns that exist.
  EXPECT_EQ(columns(tiles_around(level0, 250, 250, 0, 250)), std::pair(0, 2));
  EXPECT_EQ(columns(tiles_around(level0, 0, 250, 0, 250)), std::pair(0, 1));
  EXPECT_EQ(columns(tiles_around(level0, 5750, 250, 0, 250)), std::pair(22, 23));
  // A level 0 tile at 250 covers 125 to 249 on level 1. With the margin it reaches 255, past the
  // border at 250, so column 1 is needed too.
  EXPECT_EQ(columns(tiles_around(level1, 125, 125, 0, 125)), std::pair(0, 1));
}

TEST_F(TiledDenoiser, OneRequestDeclaresTheTileGraphOnce) {
  // Four images for three denoised levels: the coarsest one still needs the next level as its
  // guide.
  Lods lods(js, bt::pyramid(scene(600, 300, 1), 4));
  auto tmd = denoiser(synthetic(1, 0.01f), 600, 300, 0.03f);  // 0.03 -> 0.015 -> 0.0075: 3 levels
  ASSERT_EQ(tmd->num_levels, 3);
  // Level 0: 3 x 2 tiles of 200 x 150; level 1: 2 tiles of 150 x 150; level 2: 150 x 75 in one.
  auto first = corvane::pipeline::tile__compute_denoised(tmd, 0, 1, 1, lods.span());
  auto again = corvane::pipeline::tile__compute_denoised(tmd, 0, 1, 1, lods.span());
  EXPECT_EQ(first.control_block, again.control_block);
  js.wait_until_idle();
  // A multiset keeps duplicates, so a job declared twice would make the comparison fail where a
  // plain set would hide it.
  std::multiset<std::string> declared;
  for (const Finished &f : jobs()) {
    if (f.name != "filter index" && f.name != "denoise") continue;
    declared.insert(f.name + " " + f.description);
    EXPECT_EQ(f.status, Status::SUCCESS) << f.description;
    EXPECT_EQ(f.kind, corvane::jrs::Job::HALIDE);
    EXPECT_FLOAT_EQ(f.cost, 0.1f);
    EXPECT_EQ(f.priority, 100);
  }
  // The tile at column 1, row 1 (200..399 x 150..299) needs the filter indices of every tile within
  // 6 pixels (all six); under it, both tiles of level 1 (150 wide) and the single tile of level 2.
  const std::multiset<std::string> want = {
      "denoise 1;1@0",      "filter index 0;0@0", "filter index 0;1@0", "filter index 0;2@0",
      "filter index 1;0@0", "filter index 1;1@0", "filter index 1;2@0", "denoise 0;0@1",
      "denoise 0;1@1",      "filter index 0;0@1", "filter index 0;1@1", "denoise 0;0@2",
      "filter index 0;0@2"};
  EXPECT_EQ(declared, want);
  EXPECT_EQ(first.state(), ResourceState::READY);
}

TEST_F(TiledDenoiser, TiledResultEqualsTheWholeLevelDenoiseBitForBit) {
  struct Case {
    int w, h;
    float amplitude;  // final noise 0.01: 1, 2 and 3 levels
  };
  // The sizes do not divide evenly, so the tiles differ in width and height. The amplitudes give 1
  // level for 0.008, 2 for 0.015 (then 0.0075) and 3 for 0.035 (then 0.0175, 0.00875).
  for (const Case c : {Case{301, 263, 0.008f}, Case{517, 389, 0.015f}, Case{700, 555, 0.035f}}) {
    auto banks = synthetic(1, 0.01f);
    Lods lods(js, bt::pyramid(scene(c.w, c.h, uint32_t(c.w)), 4));
    auto tmd = denoiser(banks, c.w, c.h, c.amplitude);
    std::vector<bt::Image> plain;
    for (size_t l = 0; l < 4; ++l) {
      const bt::Image &img = lods.image(l);
      bt::Image copy(img.dim[0].extent, img.dim[1].extent, 3);
      copy.allocate_host();
      std::copy_n(img.data(), size_t(img.dim[0].extent) * img.dim[1].extent * 3, copy.data());
      plain.push_back(std::move(copy));
    }
    // The whole-level run must use the tiled denoiser's level count, or the two results would come
    // from different guides. It is the reference without tile borders, so a margin too small in
    // the tiled version shows as differing pixels.
    auto whole = bt::denoise_levels(*banks, plain, c.amplitude, tmd->num_levels);
    ASSERT_TRUE(whole);
    const bt::Image tiled = denoise_all_tiles(tmd, lods);
    const bt::Image &want = whole.value()[0];
    size_t differ = 0;
    for (size_t i = 0; i < size_t(c.w) * c.h * 3; ++i) differ += tiled.data()[i] != want.data()[i];
    EXPECT_EQ(differ, 0u) << c.w << " x " << c.h << " with " << tmd->num_levels << " levels";
    // Two blank images would also be equal, so the result must resemble the input as well.
    EXPECT_GT(bt::psnr(tiled, plain[0]), 20.0);  // really written, not left blank
  }
}

TEST_F(TiledDenoiser, IdentityAndGuideOnlyBanks) {
  auto banks = synthetic(1, 1.0f);
  Lods lods(js, bt::pyramid(scene(300, 200, 5), 2));
  for (bool guide_only : {false, true}) {
    auto array = std::make_shared<Array>(pm::blade_synth::make_array({}));
    // The first 49 weights are a 7 x 7 window on the level itself, with its centre at 24. The next
    // 9 are a 3 x 3 window on the guide, with its centre at 49 + 4. A single weight of 1 makes
    // each filter copy one pixel.
    for (auto &f : array->banks[0].filters) {
      std::fill_n(f.weights, 49 + 9, 0.0f);
      f.weights[guide_only ? 49 + 4 : 24] = 1.0f;
    }
    // The weights were changed in place, so the bank's buffers are refreshed before the denoiser
    // gets the array.
    array->banks[0].update_buffers();
    auto tmd = denoiser(array, 300, 200, 0.01f);
    const bt::Image out = denoise_all_tiles(tmd, lods);
    const bt::Image &in = lods.image(0), &guide = lods.image(1);
    int bad = 0;
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
          // The guide has half the size, 150 x 100, and is read without interpolation: pixel (201,
          // 51) must equal guide pixel (100, 25).
          const uint16_t want = guide_only ? guide.data()[size_t(c) * 150 * 100 + size_t(y >> 1) * 150 + (x >> 1)]
                                           : in.data()[size_t(c) * 300 * 200 + size_t(y) * 300 + x];
          bad += out.data()[size_t(c) * 300 * 200 + size_t(y) * 300 + x] != want;
        }
    EXPECT_EQ(bad, 0) << (guide_only ? "guide only" : "identity");
  }
}

TEST_F(TiledDenoiser, ALevelImageGoneIsMadeAgainAndItsTilesRecomputed) {
  Lods lods(js, bt::pyramid(scene(200, 100, 9), 2));
  auto tmd = denoiser(synthetic(1, 1.0f), 200, 100, 0.01f);
  AcquireOp op;
  {
    auto first = tmd->level_result(0, op);
    EXPECT_EQ(op, AcquireOp::CREATED);
    auto again = tmd->level_result(0, op);
    // The image made by the first call is still held, so the second call locks that one and does
    // not make another.
    EXPECT_EQ(op, AcquireOp::LOCKED);
    // A tile nobody holds is not computed: keep its signal.
    auto held = corvane::pipeline::tile__compute_denoised(tmd, 0, 0, 0, lods.span());
    js.wait_until_idle();
    EXPECT_EQ(held.state(), ResourceState::READY);
    // Every tile is done: the holds of the level are dropped.
    EXPECT_FALSE(tmd->levels[0].filter_index_hold);
  }
  // The references of the block above are gone and this drops the denoiser's own hold, so nothing
  // keeps the level image alive and the next request has to create it.
  tmd->levels[0].release_denoised_hold();
  auto fresh = tmd->level_result(0, op);
  EXPECT_EQ(op, AcquireOp::CREATED);
  const size_t before = jobs().size();
  auto signal = corvane::pipeline::tile__compute_denoised(tmd, 0, 0, 0, lods.span());
  js.wait_until_idle();
  EXPECT_EQ(signal.state(), ResourceState::READY);
  size_t denoise_jobs = 0;
  for (size_t i = before; i < jobs().size(); ++i) denoise_jobs += jobs()[i].name == "denoise";
  // The 200 x 100 image is a single tile. One new job shows that the tile's finished state did not
  // outlive the image it was written to.
  EXPECT_EQ(denoise_jobs, 1u);
}

TEST_F(TiledDenoiser, ARetiredDenoiserStartsNothingAndItsPendingJobsEndCancelled) {
  // The levels of detail are not ready yet, so the declared jobs wait.
  Lods lods(js, bt::pyramid(scene(300, 200, 3), 3), false);
  auto tmd = denoiser(synthetic(1, 0.01f), 300, 200, 0.015f);
  ASSERT_EQ(tmd->num_levels, 2);
  auto signal = corvane::pipeline::tile__compute_denoised(tmd, 0, 0, 0, lods.span());
  ASSERT_TRUE(signal);
  tmd->retire();
  // After retirement a request returns an empty reference, even for a tile whose signal is still
  // held from before.
  EXPECT_FALSE(corvane::pipeline::tile__compute_denoised(tmd, 0, 0, 0, lods.span()));
  AcquireOp op;
  EXPECT_FALSE(tmd->level_result(0, op));
  EXPECT_EQ(op, corvane::pipeline::k_acquire_retired);
  EXPECT_FALSE(tmd->level_filter_index(1, op));
  // Only now do the waiting jobs get their input, after the denoiser was retired. They must end
  // without a product, so that whoever holds the signal receives an error and does not wait for
  // ever.
  lods.publish();
  js.wait_until_idle();
  auto result = signal.get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "job did not produce product");
  for (const Finished &f : jobs()) {
    if (f.name == "denoise" || f.name == "filter index") {
      // Only success is ruled out here; the exact final status of each job is left open.
      EXPECT_NE(f.status, Status::SUCCESS) << f.description;
    }
  }
}

}  // namespace
