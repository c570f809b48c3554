// The render's choices that need no GPU: levels of detail for a zoom, how many levels are
// denoised, what a change of the denoising settings renews, tile widths, which tiles a view
// shows, and the render job's sizes and coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "corvane/pipeline/blade_multiscale_array.h"
#include "corvane/pipeline/denoised_tiles.h"
#include "corvane/pipeline/lod_selection.h"
#include "corvane/pipeline/render_block.h"
#include "corvane/pipeline/render_job.h"
#include "corvane/pipeline/shared_fast_pipeline_frame_state.h"
#include "corvane/pipeline/tiled_denoiser.h"
#include "support/log_capture.h"

namespace {

namespace cp = corvane::pipeline;

// The level before any cap is log2(1 / zoom), but at least the frame's first level. Zoom 0.3 gives
// 1.737, so the levels are 1, 2, 3 and the fraction is 0.737. The cap at level 5 applies to the
// levels and the fraction, while lod_float itself may run past it.
TEST(LodSelection, FollowsTheZoomUpToTheCoarsestLevel) {
  struct Case {
    double zoom;
    int32_t first;
    float lod_float;
    // Three consecutive levels from the whole part of lod_float, each capped at 5, so a level
    // repeats near the end: 4.5 gives 4, 5, 5.
    std::array<int32_t, 3> lods;
    float fraction;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {1.0, 0, 0.0f, {0, 1, 2}, 0.0f},
      {0.5, 0, 1.0f, {1, 2, 3}, 0.0f},
      {0.3, 0, 1.7369655f, {1, 2, 3}, 0.7369655f},
      {std::exp2(-4.5), 0, 4.5f, {4, 5, 5}, 0.5f},
      {std::exp2(-5.2), 0, 5.2f, {5, 5, 5}, 0.0f},
      {std::exp2(-9.0), 0, 9.0f, {5, 5, 5}, 0.0f},
      {2.0, 0, 0.0f, {0, 1, 2}, 0.0f},   // magnified: the frame's first level
      {2.0, 3, 3.0f, {3, 4, 5}, 0.0f},   // a thumbnail frame
      {1.0, 5, 5.0f, {5, 5, 5}, 0.0f},
      // Zooms no caller should pass still give levels that exist.
      {0.0, 0, inf, {5, 5, 5}, 0.0f},
      {-1.0, 2, 2.0f, {2, 3, 4}, 0.0f},
      {double(inf), 1, 1.0f, {1, 2, 3}, 0.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " first " << c.first);
    const cp::LodSelection s = cp::select_lods(c.zoom, c.first);
    // The difference of two infinities is NaN, so a tolerance says nothing about the zoom 0 row;
    // that row is judged by its levels and fraction.
    if (std::isfinite(c.lod_float)) {
      EXPECT_NEAR(s.lod_float, c.lod_float, 1e-5);
    }
    EXPECT_EQ(s.lods, c.lods);
    EXPECT_NEAR(s.lod_fraction, c.fraction, 1e-5);
  }
}

// Sets only the noise levels and leaves the filters alone. That is enough for counting levels and
// comparing settings, not for denoising an image.
corvane::BLADE::BLADE_Multiscale_FilterBank_Array banks(size_t count, float training_noise, float final_noise) {
  corvane::BLADE::BLADE_Multiscale_FilterBank_Array a;
  a.banks.resize(count);
  for (auto &b : a.banks) b.training_noise = training_noise;
  a.final_lod_noise_level = final_noise;
  return a;
}

// One bank with training noise 0 serves every level, so the amplitude decides: 0.3 is above 0.1,
// 0.15 still is, 0.075 is not, which makes three levels. An amplitude already at or below the
// final noise still gets one level.
TEST(DenoisingLodCount, HalvesTheAmplitudeDownToTheFinalNoiseWithinTheSlots) {
  const auto single = banks(1, 0.0f, 0.1f);
  EXPECT_EQ(cp::denoising_lod_count(single, 0.3f), 3);  // 0.15, 0.075
  EXPECT_EQ(cp::denoising_lod_count(single, 0.1f), 1);
  EXPECT_EQ(cp::denoising_lod_count(single, 0.0f), 1);
  // However large the amplitude, no count reaches past the per-level records.
  EXPECT_EQ(cp::denoising_lod_count(banks(1, 0.0f, 0.0001f), 1.5f), int32_t(cp::SharedFastPipelineFrameState::LOD_SLOTS));
  // No practical number of halvings reaches a final noise of 0, so the slot limit is what ends the
  // count.
  EXPECT_EQ(cp::denoising_lod_count(banks(1, 0.0f, 0.0f), 1.5f), int32_t(cp::SharedFastPipelineFrameState::LOD_SLOTS));
  // With several banks the number of banks is the count. Halving 1.5 down to 0.1 would take five
  // levels, yet two banks give 2, and nine banks are cut to the slots.
  EXPECT_EQ(cp::denoising_lod_count(banks(2, 0.2f, 0.1f), 1.5f), 2);
  EXPECT_EQ(cp::denoising_lod_count(banks(9, 0.2f, 0.1f), 0.3f), int32_t(cp::SharedFastPipelineFrameState::LOD_SLOTS));
}

TEST(FilterBankChange, RenewsDenoisedLevelsAndResetsTheTouchedGrids) {
  cp::SharedFastPipelineFrameState s("photo", corvane::jrs::default_allocator());
  const auto a = banks(1, 0.0f, 0.1f);
  // The result is the number of levels touched, counted from level 0. In this test it equals the
  // larger of the old and new denoised counts: 0 and 3 give 3, later 3 and 4 give 4, then 4 and 0
  // give 4.
  EXPECT_EQ(cp::apply_filter_bank_change(s, &a, true, 3, 0.3f, nullptr, nullptr, nullptr), 3);
  // 600 x 300 in tiles of 256 makes 3 x 2 = 6 tiles per level, so a reset grid shows up as a count
  // of 0.
  for (size_t l = 0; l < 6; ++l) s.per_lod[l].grid.init(int(l), 600, 300, 256, 256);
  // Unchanged settings touch nothing.
  EXPECT_EQ(cp::apply_filter_bank_change(s, &a, true, 3, 0.3f, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(s.per_lod[0].grid.tile_count(), 6u);

  // The control block serves as the identity of a level's upload: a new pointer means the upload
  // was renewed, the same pointer that it was kept.
  auto *lod3 = s.per_lod[3].src_texture_up_to_date.control_block.load();
  auto *lod2 = s.per_lod[2].src_texture_up_to_date.control_block.load();
  EXPECT_EQ(cp::apply_filter_bank_change(s, &a, true, 4, 0.6f, nullptr, nullptr, nullptr), 4);
  EXPECT_NE(s.per_lod[3].src_texture_up_to_date.control_block.load(), lod3);  // made from a denoised level
  EXPECT_EQ(s.per_lod[2].src_texture_up_to_date.control_block.load(), lod2);  // keeps its plain upload
  for (size_t l = 0; l < 4; ++l) EXPECT_EQ(s.per_lod[l].grid.tile_count(), 0u) << l;
  // Level 4 lies outside both the old and the new denoised range, so its grid must survive.
  EXPECT_EQ(s.per_lod[4].grid.tile_count(), 6u);

  // Denoising off: levels holding denoised tiles get their plain upload again.
  for (size_t l = 0; l < 4; ++l) s.per_lod[l].grid.init(int(l), 600, 300, 256, 256);
  s.per_lod[0].has_denoised_tiles = true;
  s.per_lod[1].has_denoised_tiles = true;
  // Capturing starts only here, so the messages of the earlier changes are not counted.
  pm_test::LogCapture log(corvane::log::denoise());
  EXPECT_EQ(cp::apply_filter_bank_change(s, nullptr, false, 0, 0.0f, nullptr, nullptr, nullptr), 4);
  std::vector<std::string> invalidated;
  for (const std::string &t : log.texts())
    if (t.rfind("Invalidate src_texture at lod ", 0) == 0) invalidated.push_back(t);
  // Levels 0 and 1 are renewed because they are flagged as holding denoised tiles. Level 3 is
  // renewed without the flag, since the previous change replaced its upload with one made from a
  // denoised level. Level 2 still has its plain upload and is left alone.
  EXPECT_EQ(invalidated, (std::vector<std::string>{"Invalidate src_texture at lod 0", "Invalidate src_texture at lod 1",
                                                   "Invalidate src_texture at lod 3"}));
  EXPECT_FALSE(s.per_lod[0].has_denoised_tiles);
}

TEST(DenoisedTileGrid, TileWidthsFollowTheDenoisersGrid) {
  struct Case {
    int32_t width;
    std::vector<int32_t> widths;
  };
  // The width is split into the fewest tiles of at most 256, the tile width is rounded up, and the
  // last tile takes the rest: 1001 needs 4 tiles of 251, and 1001 - 753 leaves 248.
  for (const Case &c : {Case{1001, {251, 251, 251, 248}}, Case{257, {129, 128}}, Case{256, {256}}}) {
    SCOPED_TRACE(c.width);
    cp::DenoiserLevel level;
    level.init(0, c.width, 100, 0.1f, "photo");
    cp::TileGrid<cp::DenoisingTile> grid;
    // The display grid takes its tile size from the denoiser's level. If the two were chosen
    // separately, a finished denoiser tile would not cover the display tile at the same column and
    // row.
    grid.init(0, c.width, 100, level.grid.tw, level.grid.th);
    std::vector<int32_t> widths;
    for (int col = 0; col < grid.cols; ++col) {
      widths.push_back(grid.at(col, 0).w);
      EXPECT_EQ(grid.at(col, 0).x, level.grid.tiles[size_t(col)].x);
    }
    EXPECT_EQ(widths, c.widths);
  }
}

corvane::RenderGeometry view_of(int32_t width, int32_t height, double zoom) {
  corvane::RenderGeometry g;
  g.zoom = zoom;
  corvane::compute_crop_geometry(g, width, height, 1);
  return g;
}

TEST(DenoisedTileGrid, AViewVisitsItsTilesByColumnAndRowOnANonSquareGrid) {
  // Three columns, two rows: swapping column and row would leave the grid.
  cp::TileGrid<cp::DenoisingTile> grid;
  // The column widths are 234, 234 and 232, and both rows are 150 high.
  grid.init(0, 700, 300, 234, 150);
  ASSERT_EQ(grid.cols, 3);
  ASSERT_EQ(grid.rows, 2);
  std::vector<std::pair<int, int>> seen;
  const size_t visible = cp::for_each_visible_tile(grid, view_of(700, 300, 1.0), 700, 300, [&](int col, int row) {
    const cp::DenoisingTile &t = grid.at(col, row);
    EXPECT_EQ(t.col, col);
    EXPECT_EQ(t.row, row);
    EXPECT_EQ(t.x, col * 234);
    EXPECT_EQ(t.y, row * 150);
    seen.emplace_back(col, row);
  });
  EXPECT_EQ(visible, 6u);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));

  // A small view at the centre shows the middle column only, both rows.
  seen.clear();
  // At zoom 1 the view covers x 300 to 400, inside the middle column (234 to 467), and y 10 to
  // 290, which crosses the row border at 150.
  EXPECT_EQ(cp::for_each_visible_tile(grid, view_of(700, 300, 1.0), 100, 280, [&](int c, int r) { seen.emplace_back(c, r); }),
            2u);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));

  // A grid that was never initialised has no tiles, so the callback must not run at all.
  cp::TileGrid<cp::DenoisingTile> reset;
  EXPECT_EQ(cp::for_each_visible_tile(reset, view_of(700, 300, 1.0), 700, 300, [](int, int) { FAIL(); }), 0u);
}

TEST(RenderJob, TargetFormatBlurSizesAndLuminanceCoefficients) {
  EXPECT_EQ(cp::target_format_for_bit_depth(8), bgfx::TextureFormat::RGBA8);
  EXPECT_EQ(cp::target_format_for_bit_depth(10), bgfx::TextureFormat::RGB10A2);
  EXPECT_EQ(cp::target_format_for_bit_depth(16), bgfx::TextureFormat::RGBA16);
  EXPECT_FALSE(cp::target_format_for_bit_depth(12).has_value());

  // Levels 0 to 3 get a blur texture at half their own size, one shift more than the level; levels
  // 4 and 5 keep their own size.
  const std::vector<int32_t> shifts = {1, 2, 3, 4, 4, 5};
  for (int32_t l = 0; l < 6; ++l) EXPECT_EQ(cp::blur_texture_shift(l), shifts[size_t(l)]) << l;

  // Radius 0.5: f = min(4, 1) x zoom; radius 4: f = 0.5 x zoom.
  const cp::BlurTextureSize sharp = cp::blur_texture_size(6000, 4000, 1, 0.5f, 0.25);
  // The allocation depends on the shift alone, 6000 >> 1 = 3000. The used part follows radius and
  // zoom: 6000 x 0.25 = 1500 here, 6000 x 0.125 = 750 for radius 4.
  EXPECT_EQ(sharp.alloc_width, 3000);
  EXPECT_EQ(sharp.alloc_height, 2000);
  EXPECT_EQ(sharp.used_width, 1500);
  EXPECT_EQ(sharp.used_height, 1000);
  const cp::BlurTextureSize chroma = cp::blur_texture_size(6000, 4000, 1, 4.0f, 0.25);
  EXPECT_EQ(chroma.used_width, 750);
  EXPECT_EQ(chroma.used_height, 500);
  const cp::BlurTextureSize full = cp::blur_texture_size(6000, 4000, 1, 1.0f, 1.0);
  EXPECT_EQ(full.used_width, 3000);  // never past the allocation
  const cp::BlurTextureSize tiny = cp::blur_texture_size(1, 1, 2, 1.0f, 1.0);
  // 1 >> 2 would be 0, so the size is held at one pixel or more.
  EXPECT_EQ(tiny.alloc_width, 1);

  corvane::CameraToXYZMatrix three(3, 3);
  three << 0.5f, 0.3f, 0.2f, 0.3f, 0.6f, 0.1f, 0.0f, 0.1f, 0.9f;
  EXPECT_EQ(cp::raw_lum_coef(three), Eigen::Vector4f(0.3f, 0.6f, 0.1f, 0.0f));
  // The coefficients normally come from row 1 of the matrix, the Y row. With its last entry down
  // at 0.04 the row is dropped for the fixed weights 0.2, 0.7, 0.1.
  three(1, 2) = 0.04f;
  EXPECT_EQ(cp::raw_lum_coef(three), Eigen::Vector4f(0.2f, 0.7f, 0.1f, 0.0f));
  corvane::CameraToXYZMatrix four(3, 4);
  four.setConstant(0.3f);
  // The same rule for four channels: one small entry in row 1 replaces the whole row, here by
  // equal quarters.
  four(1, 3) = 0.04f;
  EXPECT_EQ(cp::raw_lum_coef(four), Eigen::Vector4f(0.25f, 0.25f, 0.25f, 0.25f));
}

}  // namespace
