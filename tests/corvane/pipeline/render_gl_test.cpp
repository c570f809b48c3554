// Renders through the whole develop pipeline on OpenGL through EGL: denoised tiles land in
// their place in the source texture, every EXIF orientation turns the picture as it defines,
// and a render after a change of adjustments reuses the photo's uploads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DngWriter.h"
#include "RawRenderer.h"
#include "Scene.h"
#include "corvane/engine/EngineTestSupport.h"
#include "corvane/pipeline/tiled_denoiser.h"

namespace {

namespace cp = corvane::pipeline;

// A linear DNG whose pixels `fn` gives (0..1 per channel).
template <typename Fn>
std::filesystem::path write_linear_dng(uint32_t width, uint32_t height, const char *name, Fn fn) {
  dngwrite::DngParams params;
  params.width = width;
  params.height = height;
  params.cfa = dngwrite::Cfa::LINEAR;
  params.white_level = 16383;
  params.color_matrix_1 = std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1};
  params.calibration_illuminant_1 = 21;
  params.as_shot_neutral = std::array<double, 3>{1, 1, 1};
  std::vector<uint16_t> samples(size_t(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const std::array<double, 3> rgb = fn(x, y);
      for (int c = 0; c < 3; ++c)
        samples[(size_t(y) * width + x) * 3 + size_t(c)] = uint16_t(std::clamp(rgb[size_t(c)], 0.0, 1.0) * 16383.0);
    }
  const auto path = engine_test::temp_dir() / name;
  EXPECT_TRUE(dngwrite::write_file(path, dngwrite::write_dng(params, samples)));
  return path;
}

corvane::EngineResources test_resources() { return {engine_test::cameras_xml(), engine_test::write_test_bank()}; }

TEST(RenderGl, DenoisedTilesLandInPlaceOnANonSquareGrid) {
  // 700 x 300 is three columns by two rows of tiles at level 0.
  const auto path = write_linear_dng(700, 300, "tiles.dng", [](uint32_t x, uint32_t y) {
    const double v = 0.2 + 0.6 * double((x / 37 + y / 23) % 5) / 4.0;
    return std::array<double, 3>{v, 0.5 * v, 0.25 + 0.5 * double(x) / 700.0};
  });
  pm::RawRenderer r(test_resources());
  ASSERT_TRUE(r.graphics_ok());
  ASSERT_TRUE(r.open(path));
  corvane::AdjustmentsModel adjustments;
  adjustments.raw_noise_amplitude.value = 0.05f;
  // Held here, so that its level image can be compared after the render let go of it.
  corvane::Result<const corvane::FilterBankArrays *> banks = r.engine->get_denoising_filter_banks();
  ASSERT_TRUE(banks.has_value());
  r.engine->apply_denoiser_settings(*r.data_frame, banks.value()->front(), 0.05f);
  std::shared_ptr<cp::TiledMultiscaleDenoiser> msd =
      r.engine->get_or_create_denoiser(*r.data_frame, r.data_frame->color_info.get().value(), 0.05f);
  ASSERT_NE(msd, nullptr);
  // Not realtime: the render waits for the tiles; the drawing itself may still fail while
  // the effects renderer has no shaders, which does not concern the tiles.
  (void)r.render(adjustments, 700, 300, 8, false);

  cp::SharedPerLOD_FastPipelineFrameState &lod0 = r.data_frame->shared_state->per_lod[0];
  ASSERT_EQ(lod0.grid.cols, 3);
  ASSERT_EQ(lod0.grid.rows, 2);
  ASSERT_EQ(lod0.uploaded_tile_count.load(), 6u);
  EXPECT_TRUE(lod0.has_denoised_tiles);

  EXPECT_EQ(r.data_frame->denoiser.lock(), msd);
  corvane::jrs::ResRef<cp::DenoisedImage> result;
  {
    std::lock_guard lock(msd->levels[0].hold_mutex);
    result = msd->levels[0].denoised_hold;
  }
  ASSERT_TRUE(result);
  const cp::DenoisedImage &level = *result.get().value();

  auto *handle = dynamic_cast<cp::FastPipelinePrepareHandle *>(r.prepared.get());
  ASSERT_NE(handle, nullptr);
  corvane::gpu::Texture &texture = *handle->per_lod[0].src_texture;
  ASSERT_EQ(texture.width, 700);
  ASSERT_EQ(texture.height, 300);
  std::vector<uint16_t> back(700 * 300 * 4);
  ASSERT_TRUE(texture.read_back_now(back.data(), back.size() * 2));
  const uint16_t *d = level.data();
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 700; ++x)
      for (int c = 0; c < 3; ++c) {
        const uint16_t want = d[size_t(c) * level.dim[2].stride + size_t(y) * level.dim[1].stride + size_t(x)];
        ASSERT_EQ(back[(size_t(y) * 700 + size_t(x)) * 4 + size_t(c)], want) << x << "," << y << " c" << c;
      }
}

// Mean of each channel over a grid of blocks, so resampling does not matter.
std::vector<double> blocks(const pm::RenderedImage &im, int n) {
  std::vector<double> out(size_t(n) * n * 3, 0.0);
  for (int by = 0; by < n; ++by)
    for (int bx = 0; bx < n; ++bx) {
      const int x0 = bx * im.width / n, x1 = (bx + 1) * im.width / n;
      const int y0 = by * im.height / n, y1 = (by + 1) * im.height / n;
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) sum += im.pixels[(size_t(y) * im.width + size_t(x)) * 4 + size_t(c)];
        out[(size_t(by) * n + size_t(bx)) * 3 + size_t(c)] = sum / double((x1 - x0) * (y1 - y0));
      }
    }
  return out;
}

// Where display block (x, y) of an n x n grid comes from in the stored picture, by EXIF's definitions.
std::pair<int, int> stored_block(int orientation, int x, int y, int n) {
  const int m = n - 1;
  switch (orientation) {
    case 2: return {m - x, y};
    case 3: return {m - x, m - y};
    case 4: return {x, m - y};
    case 5: return {y, x};
    case 6: return {y, m - x};
    case 7: return {m - y, m - x};
    case 8: return {m - y, x};
    default: return {x, y};
  }
}

TEST(RenderGl, EveryOrientationTurnsThePictureAsExifDefines) {
  // Nothing alike under any turn or mirror: a bright block near the top-left corner, a red
  // one on the right half, a gradient from left to right.
  const auto path = write_linear_dng(480, 320, "asymmetric.dng", [](uint32_t x, uint32_t y) {
    if (x >= 40 && x < 120 && y >= 40 && y < 100) return std::array<double, 3>{0.9, 0.9, 0.9};
    if (x >= 300 && x < 420 && y >= 160 && y < 280) return std::array<double, 3>{0.8, 0.1, 0.1};
    const double g = 0.05 + 0.3 * double(x) / 480.0;
    return std::array<double, 3>{g, g, 0.1};
  });
  pm::RawRenderer r(test_resources());
  ASSERT_TRUE(r.graphics_ok());
  if (!r.engine->effects_renderer.initialized()) GTEST_SKIP() << "the effects renderer has no shaders";
  ASSERT_TRUE(r.open(path));
  constexpr int n = 8;
  std::vector<double> upright;
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    corvane::AdjustmentsModel adjustments;
    adjustments.orientation.value = o;
    ASSERT_TRUE(r.render(adjustments, 480, 480, 8));
    corvane::Result<pm::RenderedImage> im = r.read_pixels();
    ASSERT_TRUE(im);
    const bool turned = o >= 5;
    EXPECT_EQ(im.value().width > im.value().height, !turned) << im.value().width << "x" << im.value().height;
    const std::vector<double> b = blocks(im.value(), n);
    if (o == 1) {
      upright = b;
      continue;
    }
    double worst = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const auto [sx, sy] = stored_block(o, x, y, n);
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(b[(size_t(y) * n + size_t(x)) * 3 + size_t(c)] -
                                           upright[(size_t(sy) * n + size_t(sx)) * 3 + size_t(c)]));
      }
    EXPECT_LT(worst, 12.0);  // of 255: edges of blocks resample a little differently
  }
}

TEST(RenderGl, ABlackLevelAboveItsRangeRendersAsTheSameSceneOverAZeroBlack) {
  // The same 1000 levels of one scene, over a black of 0 and of 2056: the demosaic subtracts
  // the black before it bounds the range above it, so both show the same picture.
  dngwrite::DngParams params;
  params.width = 480;
  params.height = 320;
  params.white_level = 1000;
  dngwrite::set_camera_colour(params);
  const std::vector<uint16_t> scene = dngwrite::scene_mosaic(params);
  std::vector<pm::RenderedImage> images;
  for (const uint16_t black : {uint16_t(0), uint16_t(2056)}) {
    SCOPED_TRACE(black);
    params.black_level = black;
    params.white_level = black + 1000u;
    std::vector<uint16_t> mosaic = scene;
    for (uint16_t &v : mosaic) v = uint16_t(v + black);
    const auto path = engine_test::temp_dir() / ("black_" + std::to_string(black) + ".dng");
    ASSERT_TRUE(dngwrite::write_file(path, dngwrite::write_dng(params, mosaic)));
    pm::RawRenderer r(test_resources());
    ASSERT_TRUE(r.graphics_ok());
    if (!r.engine->effects_renderer.initialized()) GTEST_SKIP() << "the effects renderer has no shaders";
    ASSERT_TRUE(r.open(path));
    ASSERT_TRUE(r.render(corvane::AdjustmentsModel{}, 480, 320, 8));
    corvane::Result<pm::RenderedImage> im = r.read_pixels();
    ASSERT_TRUE(im);
    images.push_back(std::move(im).value());
  }
  const pm::RenderedImage &zero = images[0], &high = images[1];
  ASSERT_EQ(zero.pixels.size(), high.pixels.size());
  double mean = 0;
  int worst = 0;
  for (size_t i = 0; i < zero.pixels.size(); ++i) {
    if (i % 4 == 3) continue;
    mean += zero.pixels[i];
    worst = std::max(worst, std::abs(int(zero.pixels[i]) - int(high.pixels[i])));
  }
  mean /= double(zero.pixels.size()) * 0.75;
  EXPECT_GT(mean, 40.0) << "the scene itself renders dark";
  EXPECT_LE(worst, 1);
}

// Radial distortion of the renderer's convention: a corrected pixel p reads the source at
// c + (p - c) D(r), r = |p - c| / half diagonal, D(r) = 1 + k r^2.
constexpr double k_distortion = 0.12;
double distortion(double r) { return 1.0 + k_distortion * r * r; }

// A grid of dark lines every 50 pixels, as this lens records it: source pixel q shows the
// point p of the straight grid whose corrected position is q.
std::filesystem::path write_distorted_grid(uint32_t width, uint32_t height) {
  const double cx = width / 2.0, cy = height / 2.0, half_diagonal = std::hypot(width, height) / 2.0;
  return write_linear_dng(width, height, "grid.dng", [=](uint32_t x, uint32_t y) {
    const double qx = x + 0.5 - cx, qy = y + 0.5 - cy;
    const double rq = std::hypot(qx, qy) / half_diagonal;
    double rp = rq;  // r D(r) = rq, by Newton
    for (int i = 0; i < 20; ++i) rp -= (rp * distortion(rp) - rq) / (1.0 + 3.0 * k_distortion * rp * rp);
    const double s = rq > 0 ? rp / rq : 1.0;
    const double px = cx + qx * s, py = cy + qy * s;
    auto line = [](double v) { return std::exp(-0.5 * std::pow(std::remainder(v, 50.0) / 1.2, 2.0)); };
    const double dark = std::max(line(px), line(py));
    const double v = 0.6 - 0.5 * dark;
    return std::array<double, 3>{v, v, v};
  });
}

// The largest distance, in pixels, of a horizontal grid line's centre from the straight line
// fitted through it, over the lines and columns away from the image's edges.
double worst_bend(const pm::RenderedImage &im) {
  double worst = 0;
  for (int row = 50; row < im.height - 40; row += 50) {
    std::vector<double> xs, ys;
    for (int x = 40; x < im.width - 40; ++x) {
      if (std::abs(std::remainder(x + 0.5 - im.width / 2.0, 50.0)) < 12.0) continue;  // near a crossing line
      const auto green = [&](int y) {
        return double(reinterpret_cast<const uint16_t *>(im.pixels.data())[(size_t(y) * im.width + x) * 4 + 1]);
      };
      double brightest = 0;
      for (int y = row - 20; y <= row + 20; ++y) brightest = std::max(brightest, green(y));
      double sum = 0, weighted = 0;
      for (int y = row - 20; y <= row + 20; ++y) {
        const double darkness = std::pow(brightest - green(y), 2.0);
        sum += darkness;
        weighted += darkness * (y + 0.5);
      }
      if (sum <= 0) continue;
      xs.push_back(x + 0.5);
      ys.push_back(weighted / sum);
    }
    const double n = double(xs.size());
    double mx = 0, my = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < xs.size(); ++i) mx += xs[i] / n, my += ys[i] / n;
    for (size_t i = 0; i < xs.size(); ++i) sxx += (xs[i] - mx) * (xs[i] - mx), sxy += (xs[i] - mx) * (ys[i] - my);
    const double slope = sxy / sxx;
    for (size_t i = 0; i < xs.size(); ++i) worst = std::max(worst, std::abs(ys[i] - (my + slope * (xs[i] - mx))));
  }
  return worst;
}

TEST(RenderGl, ADistortedGridIsStraightenedByItsLensTerms) {
  const auto path = write_distorted_grid(600, 400);
  pm::RawRenderer r(test_resources());
  ASSERT_TRUE(r.graphics_ok());
  if (!r.engine->effects_renderer.initialized()) GTEST_SKIP() << "the effects renderer has no shaders";
  ASSERT_TRUE(r.open(path));
  corvane::AdjustmentsModel plain;
  ASSERT_TRUE(r.render(plain, 0, 0, 16));
  corvane::Result<pm::RenderedImage> bent = r.read_pixels();
  ASSERT_TRUE(bent);
  // Without correction the lens bends the lines by several pixels.
  EXPECT_GT(worst_bend(bent.value()), 3.0);

  corvane::AdjustmentsModel corrected;
  corrected.distortion.terms << 1.0f, 0.0f, float(k_distortion), 0.0f, 0.0f;
  ASSERT_TRUE(r.render(corrected, 0, 0, 16));
  corvane::Result<pm::RenderedImage> straight = r.read_pixels();
  ASSERT_TRUE(straight);
  EXPECT_LE(worst_bend(straight.value()), 1.0);
}

}  // namespace

namespace {

corvane::jrs::ResRef<corvane::jrs::Signal> fresh_signal(corvane::jrs::JobSystem &js) {
  corvane::jrs::ResSlot<corvane::jrs::Signal> slot;
  slot.make_signal("signal");
  return slot.acquire(&js, true).first;
}

// Runs GPU jobs and frames until the signal is READY, within a generous limit.
bool pump_until_ready(pm::RawRenderer &r, const corvane::jrs::ResRef<corvane::jrs::Signal> &signal) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (signal.state() != corvane::jrs::ResourceState::READY) {
    if (std::chrono::steady_clock::now() > limit) return false;
    r.engine->job_system.run_gpu_thread_jobs(1.1f);
    bgfx::frame();
    r.engine->reset_view_ids();
  }
  return true;
}

}  // namespace

TEST(RenderGl, ARenderDrawsTheSettingsItWasAskedWithAndNeverOverALaterOne) {
  const auto path = write_linear_dng(240, 160, "two_renders.dng", [](uint32_t x, uint32_t) {
    const double g = 0.05 + 0.2 * double(x) / 240.0;
    return std::array<double, 3>{g, g, g};
  });
  pm::RawRenderer r(test_resources());
  ASSERT_TRUE(r.graphics_ok());
  if (!r.engine->effects_renderer.initialized()) GTEST_SKIP() << "the effects renderer has no shaders";
  ASSERT_TRUE(r.open(path));
  corvane::AdjustmentsModel plain, brighter;
  brighter.base_exposure.value = 1.0f;
  ASSERT_TRUE(r.render(plain, 240, 160, 8));
  const corvane::Result<pm::RenderedImage> plain_pixels = r.read_pixels();
  ASSERT_TRUE(plain_pixels);
  ASSERT_TRUE(r.render(brighter, 240, 160, 8));
  const corvane::Result<pm::RenderedImage> brighter_pixels = r.read_pixels();
  ASSERT_TRUE(brighter_pixels);
  const std::vector<double> want = blocks(brighter_pixels.value(), 4);
  ASSERT_GT(want[0], blocks(plain_pixels.value(), 4)[0] + 10.0);

  // Asked for in this order; then the frame is set up for something else before either runs.
  corvane::FrameView earlier = r.frame->view_for_render(plain);
  corvane::FrameView later = r.frame->view_for_render(brighter);
  r.frame->adjustments->base_exposure.value = -3.0f;
  r.frame->geometry.zoom = 4.0;
  r.frame->output_bit_depth = 16;
  const corvane::ds::ColorInfo &ci = *r.data_frame->color_info.get().value();
  auto token = r.engine->job_system.make_semaphore_token(uint8_t(r.engine->photo_semaphore));
  const auto flags = corvane::pipeline::PREPARE_SRC_TEXTURES | corvane::pipeline::PREPARE_MAP_TEXTURES;

  auto later_signal = fresh_signal(r.engine->job_system);
  auto later_handle = r.engine->prepare(r.frame, flags, token);
  r.engine->render(later_handle, r.target, ci, later_signal, true, {}, token, std::move(later));
  ASSERT_TRUE(pump_until_ready(r, later_signal));
  auto earlier_signal = fresh_signal(r.engine->job_system);
  auto earlier_handle = r.engine->prepare(r.frame, flags, token);
  r.engine->render(earlier_handle, r.target, ci, earlier_signal, true, {}, token, std::move(earlier));
  ASSERT_TRUE(pump_until_ready(r, earlier_signal));
  EXPECT_TRUE(earlier_signal.get().has_value());

  const corvane::Result<pm::RenderedImage> shown = r.read_pixels();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown.value().bit_depth, 8);
  EXPECT_EQ(shown.value().width, 240);
  const std::vector<double> got = blocks(shown.value(), 4);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1.0) << "block value " << i;
}
