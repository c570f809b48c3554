// Pixels the effects shaders render on OpenGL (EGL) from small synthetic sources.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "corvane/color/ChromaticAdaptation.h"
#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/color/MatrixInverse.h"
#include "base/log.h"
#include "corvane/gpu/EffectsRenderer.h"
#include "corvane/gpu/ShaderDebugBits.h"
#include "effects_renderer_support.h"
#include "support/log_capture.h"

namespace {

using corvane::gpu::EffectsRenderer;
using corvane::gpu::Texture;
using pm_test::RenderSetup;
using Rgb = Eigen::Vector3d;

// A camera matrix with some crosstalk, as a real one has.
Eigen::Matrix3f camera_matrix() {
  // The middle row yields luminance and sums to 1, so a camera value of (1, 1, 1) has luminance 1.
  // prepare() takes the luminance coefficients from that row.
  Eigen::Matrix3f m;
  m << 0.62f, 0.25f, 0.09f,  //
      0.28f, 0.68f, 0.04f,   //
      0.03f, 0.12f, 0.95f;
  return m;
}

// Undoes the sRGB encoding of the values read back. Ratios and luminances have to be compared in
// linear light: an encoded 0.5 is only about 0.21 linear.
double srgb_decode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// Gives each test a running OpenGL renderer and the steps for one picture: prepare() the setup,
// change the model, fill() the parameters from it, upload() the sources, then render(). Changes
// made straight to the parameters belong after fill(). Textures local to a test are destroyed
// before TearDown shuts bgfx down.
class EffectsPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bgfx::Init init;
    init.type = bgfx::RendererType::OpenGL;
    init.resolution.width = 16;
    init.resolution.height = 16;
    // A fatal failure here makes GoogleTest skip the test body, so nothing draws without a
    // context; TearDown still runs.
    ASSERT_TRUE(bgfx::init(init)) << "no OpenGL 4.5 through EGL";
    // The shader root has to be set before init(), which loads and compiles the shaders.
    pm_test::use_project_shaders();
    ASSERT_TRUE(renderer_.init().has_value()) << "the shaders must compile";
  }
  void TearDown() override {
    // The shader root and the debug bits outlive a test, and some tests change them. Resetting
    // them here also covers a test that stopped at a failed ASSERT.
    corvane::gpu::set_shader_root("");
    corvane::gpu::set_shader_debug_bits(0);
    bgfx::shutdown();
  }

  // Fills the three source levels from camera RGB (white level 1) at image fractions.
  static void upload(RenderSetup &s, const std::function<Rgb(double, double)> &camera) {
    // Each level samples the same function at its own texel centres, so the levels show the same
    // picture at different sizes without being scaled from one another. On a 128 wide level, texel
    // 0 sits at 0.5 / 128.
    for (int level = 0; level < 3; ++level) {
      Texture &t = s.src[level];
      std::vector<uint16_t> texels(size_t(t.width) * t.height * 4, 0);
      for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
          const Rgb c = camera((x + 0.5) / t.width, (y + 0.5) / t.height);
          for (int i = 0; i < 3; ++i) {
            // Clamping makes values above the white level clip as they would on a sensor, which
            // the highlight tests rely on. Without it they would not fit in 16 bits. The fourth
            // channel stays 0.
            texels[(size_t(y) * t.width + x) * 4 + i] = uint16_t(std::lround(std::clamp(c[i], 0.0, 1.0) * 65535.0));
          }
        }
      }
      t.upload_2d(reinterpret_cast<const uint8_t *>(texels.data()));
    }
  }

  // The render target, encoded values in [0, 1], row 0 the top.
  static std::vector<Rgb> read(RenderSetup &s) {
    std::vector<uint16_t> texels(size_t(s.target.width) * s.target.height * 4);
    EXPECT_TRUE(s.target.read_back_now(texels.data(), texels.size() * sizeof(uint16_t)).has_value());
    std::vector<Rgb> out(size_t(s.target.width) * s.target.height);
    for (size_t i = 0; i < out.size(); ++i) {
      // The fourth channel is dropped and 65535 maps to 1. The values are still sRGB encoded, so
      // callers decode them where they need linear light.
      out[i] = Rgb(texels[i * 4], texels[i * 4 + 1], texels[i * 4 + 2]) / 65535.0;
    }
    return out;
  }
  static Rgb at(const RenderSetup &s, const std::vector<Rgb> &image, int x, int y) {
    return image[size_t(y) * s.target.width + x];
  }

  void prepare(RenderSetup &s) {
    s.params.source_to_xyz = camera_matrix();
    // The luminance coefficients must be the Y row of the same matrix, or the luminance taken from
    // raw values would disagree with that of the converted colour.
    s.params.raw_lum_coef << camera_matrix().row(1).transpose(), 0.0f;
    // The format comes from the renderer, so this needs an initialised renderer_.
    s.allocate_blur_textures(renderer_.denoise_texture_format());
  }

  std::vector<Rgb> render(RenderSetup &s, const Texture *grid = nullptr, const Texture *ratios = nullptr) {
    EXPECT_TRUE(s.render(renderer_, 0, grid, nullptr, ratios).has_value());
    // bgfx only queues the draws until frame() is called, so the target is read after it.
    bgfx::frame();
    return read(s);
  }

  EffectsRenderer renderer_;
  // As a member it is built before SetUp and lives past TearDown, so start-up messages are
  // captured too.
  pm_test::LogCapture quiet_{{&corvane::log::cv(), &corvane::log::pipeline()}, spdlog::level::err};
};

// Camera RGB of a neutral of luminance k under the D65 source white.
Rgb neutral_camera(double k) {
  // Runs the D65 white backwards through the camera matrix, so the shader's conversion brings back
  // Y = k. For this matrix the three channels come out within about two percent of k, so 0.5 stays
  // well clear of clipping.
  return k * color::inverse3x3(camera_matrix().cast<double>()) * Rgb(0.95047, 1.0, 1.08883);
}

// A 128 x 128 image of four 64 x 64 patches: neutral 0.18, neutral 0.5, a red and a blue.
Rgb patches(double u, double v) {
  // Adds 1 for the right half and 2 for the lower half. On a 128 x 128 target, pixel (96, 32) is
  // the neutral 0.5, (32, 96) the red and (96, 96) the blue.
  const int patch = (u >= 0.5 ? 1 : 0) + (v >= 0.5 ? 2 : 0);
  switch (patch) {
    case 0: return neutral_camera(0.18);
    case 1: return neutral_camera(0.5);
    case 2: return Rgb(0.4, 0.1, 0.05);
    default: return Rgb(0.05, 0.1, 0.5);
  }
}

TEST_F(EffectsPixelsTest, NeutralStaysNeutralInEveryConeDomain) {
  for (int domain = 0; domain <= 4; ++domain) {
    RenderSetup s(128, 128);
    prepare(s);
    // The domain is set on the model, so it has to come before fill() to reach the parameters.
    s.model.cone_domain = color::ResponseDomain(domain);
    s.fill();
    upload(s, patches);
    const std::vector<Rgb> image = render(s);
    // Two points in each neutral patch, the nearest of them 14 pixels above the coloured patches.
    for (const auto &[x, y] : {std::pair{32, 32}, std::pair{96, 32}, std::pair{20, 40}, std::pair{100, 50}}) {
      const Rgb c = at(s, image, x, y);
      // A neutral has equal channels in sRGB; the tolerance is one step of a 10-bit value.
      EXPECT_NEAR(c[0], c[1], 1.0 / 1023.0) << "domain " << domain << " at " << x << "," << y;
      EXPECT_NEAR(c[2], c[1], 1.0 / 1023.0) << "domain " << domain << " at " << x << "," << y;
    }
    // Luminance comes out as it went in: linear sRGB of a neutral equals its Y.
    EXPECT_NEAR(srgb_decode(at(s, image, 32, 32)[1]), 0.18, 0.003) << domain;
    EXPECT_NEAR(srgb_decode(at(s, image, 96, 32)[1]), 0.5, 0.006) << domain;
  }
}

TEST_F(EffectsPixelsTest, OneStopMoreDoublesTheLinearValue) {
  // A flat grid leaves the tone of a flat patch alone, so it runs through that path too.
  Texture grid;
  const int gw = 16, gh = 16, bins = 51;
  std::vector<float> cells(size_t(gw) * gh * bins * 2);
  for (int z = 0; z < bins; ++z) {
    // A cell holds a value times its weight, then the weight, so dividing the two gives the value.
    // Storing each bin's own centre makes the lookup return its input: bin 0 has the centre
    // -9.609, is stored as -0.09609 and 0.01, and reads back as -9.609.
    const float centre = -9.704f + (z + 0.5f) * 9.704f / bins;
    for (int i = 0; i < gw * gh; ++i) {
      cells[(size_t(z) * gw * gh + i) * 2] = centre * 0.01f;
      cells[(size_t(z) * gw * gh + i) * 2 + 1] = 0.01f;
    }
  }
  grid.allocate_3d(gw, gh, bins, false, bgfx::TextureFormat::RG32F, 0);
  grid.upload_3d(reinterpret_cast<const uint8_t *>(cells.data()));

  double linear[2];
  for (int ev = 0; ev < 2; ++ev) {
    RenderSetup s(128, 128);
    prepare(s);
    // One stop takes the patch from 0.18 to 0.36, which is still below clipping, so the ratio
    // shows the exposure alone.
    s.model.base_exposure.value = float(ev);
    s.fill();
    upload(s, patches);
    // The patch is neutral, so the green channel stands for the other two as well.
    linear[ev] = srgb_decode(at(s, render(s, &grid), 32, 32)[1]);
  }
  EXPECT_NEAR(linear[1] / linear[0], 2.0, 0.02);
}

TEST_F(EffectsPixelsTest, WithEveryStrengthZeroStyleSettingsChangeNothing) {
  std::vector<Rgb> reference;
  // Variant 0 keeps the defaults and becomes the reference; the others each change one group of
  // style settings.
  for (int variant = 0; variant < 5; ++variant) {
    RenderSetup s(128, 128);
    prepare(s);
    switch (variant) {
      case 1: s.model.contrast.value = 2.0f; break;
      case 2: s.model.saturation.value = -0.8f; break;
      case 3:
        s.model.primary_red_hue.value = 0.3f;
        s.model.primary_blue_sat.value = 2.0f;
        break;
      case 4:
        s.model.color_balance_shadows = {1.0f, 0.3f, -0.2f};
        s.model.color_balance_highlights = {1.0f, -0.1f, 0.4f};
        break;
      default: break;
    }
    s.fill();
    // Comes after fill(), which writes the parameters from the model and would otherwise replace
    // the zeros.
    s.set_all_strengths(0.0f);
    upload(s, patches);
    const std::vector<Rgb> image = render(s);
    if (variant == 0) {
      reference = image;
      continue;
    }
    double worst = 0.0;
    for (size_t i = 0; i < image.size(); ++i) worst = std::max(worst, (image[i] - reference[i]).cwiseAbs().maxCoeff());
    // Exact equality on purpose: at strength 0 the style must drop out completely, not merely
    // become small.
    EXPECT_EQ(worst, 0.0) << "variant " << variant;
  }
  // Default settings at full strength are neutral too on flat colour patches (neutral curves,
  // identity tone in the mid tones); a real change at full strength shows.
  for (const int change_made : {0, 1, 2}) {
    RenderSetup s(128, 128);
    prepare(s);
    if (change_made == 1) s.model.saturation.value = -0.8f;
    if (change_made == 2) s.model.contrast.value = 1.5f;
    s.fill();
    upload(s, patches);
    const std::vector<Rgb> image = render(s);
    for (const auto &[x, y] : {std::pair{32, 96}, std::pair{96, 96}, std::pair{96, 32}}) {
      const double change = (at(s, image, x, y) - at(s, reference, x, y)).norm();
      if (change_made == 0) {
        EXPECT_LT(change, 2.0 / 255.0) << x << "," << y;
      } else if (change_made == 1 && y == 96) {
        EXPECT_GT(change, 0.05) << "saturation at " << x << "," << y;
      } else if (change_made == 2) {
        EXPECT_GT(change, 0.01) << "contrast at " << x << "," << y;
      }
    }
  }
}

TEST_F(EffectsPixelsTest, RowZeroIsTheTopAndColumnZeroTheLeft) {
  RenderSetup s(128, 64);
  prepare(s);
  // With this matrix camera RGB is linear sRGB, so an output channel follows the input channel of
  // the same name and the two ramps can be told apart.
  s.params.source_to_xyz = color::sRGBToXYZMatrix().cast<float>();  // channels stay apart
  s.set_all_strengths(0.0f);
  // Red rises to the right, blue downwards.
  upload(s, [](double u, double v) { return Rgb(0.05 + 0.4 * u, 0.1, 0.05 + 0.4 * v); });
  const std::vector<Rgb> image = render(s);
  const Rgb top_left = at(s, image, 2, 2), top_right = at(s, image, 125, 2), bottom_left = at(s, image, 2, 61);
  EXPECT_GT(top_right[0], top_left[0] + 0.1);
  // The other ramp must stay level along this axis; a transposed picture would pass a check of the
  // rising channel's range but not this.
  EXPECT_NEAR(top_right[2], top_left[2], 0.02);
  EXPECT_GT(bottom_left[2], top_left[2] + 0.1);
  EXPECT_NEAR(bottom_left[0], top_left[0], 0.02);
}

TEST_F(EffectsPixelsTest, EveryOrientationTurnsTheImageAsExifDefinesIt) {
  // Where the stored top-left and top-right corners are seen, as (right?, bottom?).
  const struct {
    // For orientation 6 the stored top-left corner is seen at the top right and the stored
    // top-right corner at the bottom right.
    int orientation;
    std::pair<bool, bool> top_left, top_right;
  } cases[] = {{1, {false, false}, {true, false}}, {2, {true, false}, {false, false}},
               {3, {true, true}, {false, true}},   {4, {false, true}, {true, true}},
               {5, {false, false}, {false, true}}, {6, {true, false}, {true, true}},
               {7, {true, true}, {true, false}},   {8, {false, true}, {false, false}}};
  const int w = 96, h = 64;
  for (const auto &c : cases) {
    const bool turned = c.orientation >= 5;
    // Orientations 5 to 8 swap the sides, so a 96 x 64 source is drawn into a 64 x 96 target.
    RenderSetup s(w, h, turned ? h : w, turned ? w : h);
    prepare(s);
    s.params.source_to_xyz = color::sRGBToXYZMatrix().cast<float>();
    s.set_all_strengths(0.0f);
    s.geometry = corvane::RenderGeometry{};
    s.geometry.zoom = 1.0;
    // Takes the stored width and height, not the turned ones; the orientation swaps them inside.
    // The zoom is set before the call because the geometry is derived from it.
    corvane::compute_crop_geometry(s.geometry, w, h, c.orientation);
    // From -1 to 1 on both axes is the whole source.
    s.geometry.source_min = {-1.0, -1.0};
    s.geometry.source_max = {1.0, 1.0};
    // Red marks the stored top-left quarter, green the top-right one.
    upload(s, [](double u, double v) {
      if (v < 0.5 && u < 0.5) return Rgb(0.6, 0.02, 0.02);
      if (v < 0.5) return Rgb(0.02, 0.6, 0.02);
      return Rgb(0.02, 0.02, 0.02);
    });
    const std::vector<Rgb> image = render(s);
    const int tw = s.target.width, th = s.target.height;
    const auto seen = [&](std::pair<bool, bool> corner) {
      // Samples a few pixels inside the corner, away from the picture's edge. For orientation 6
      // red is looked for at (60, 3) and green at (60, 92).
      return at(s, image, corner.first ? tw - 4 : 3, corner.second ? th - 4 : 3);
    };
    EXPECT_GT(seen(c.top_left)[0], 0.5) << "orientation " << c.orientation;
    EXPECT_GT(seen(c.top_right)[1], 0.5) << "orientation " << c.orientation;
  }
}

TEST_F(EffectsPixelsTest, ClippedHighlightIsRebuiltWithoutFringes) {
  // Camera RGB is linear sRGB here, so the true colour's channel order is the output's.
  const Rgb hue(0.9, 1.0, 0.55);
  const auto scene = [&](double u, double v) {
    const double r2 = (u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5);
    // Between a factor of 1 and about 1.8 some channels clip and others do not, which shifts the
    // hue. At 1.5 the true colour is (1.35, 1.5, 0.825) but (1, 1, 0.825) is uploaded. At the
    // centre all three channels clip and the source is plain white.
    return Rgb(hue * (0.4 + 2.6 * std::exp(-r2 / 0.03)));  // up to 3x the white level
  };
  Texture ratios;
  const int mw = 32, mh = 32;
  std::vector<float> map(size_t(mw) * mh * 4);
  for (int i = 0; i < mw * mh; ++i) {
    // The first three channels are the logarithms of R/G, G/B and B/R of the true colour, here
    // about -0.105, 0.598 and -0.492. They add up to zero, as the ratios multiply to 1.
    map[i * 4 + 0] = float(std::log(hue[0]) - std::log(hue[1]));
    map[i * 4 + 1] = float(std::log(hue[1]) - std::log(hue[2]));
    map[i * 4 + 2] = float(std::log(hue[2]) - std::log(hue[0]));
    map[i * 4 + 3] = 0.9f;
  }
  ratios.allocate_2d(mw, mh, false, bgfx::TextureFormat::RGBA32F, 0);
  ratios.upload_2d(reinterpret_cast<const uint8_t *>(map.data()));

  int violations[2] = {0, 0};
  for (int recovery = 0; recovery < 2; ++recovery) {
    // Pass 0 sets the debug bit that turns highlight recovery off, and pass 1 clears it. The same
    // scene thus shows both that the fringe exists and that recovery removes it.
    corvane::gpu::set_shader_debug_bits(recovery ? 0 : 1);
    RenderSetup s(96, 96);
    prepare(s);
    s.params.source_to_xyz = color::sRGBToXYZMatrix().cast<float>();
    s.params.raw_lum_coef << s.params.source_to_xyz.row(1).transpose(), 0.0f;
    upload(s, scene);
    const std::vector<Rgb> image = render(s, nullptr, &ratios);
    for (const Rgb &encoded : image) {
      // The hue angle of the output (linear) against the scene's, where there is colour to see.
      const Rgb c(srgb_decode(encoded[0]), srgb_decode(encoded[1]), srgb_decode(encoded[2]));
      // These two axes make a plane in which grey sits at the origin and the angle is the hue. The
      // scene's colour lies at about 102 degrees, while a clipped (1, 1, 0.825) lies at 90, which
      // is 12 degrees off and counts as a violation.
      const double a = c[0] - c[1], b = (c[0] + c[1] - 2 * c[2]) / std::sqrt(3.0);
      // Close to grey the angle is mostly noise, so such pixels are not judged.
      if (std::hypot(a, b) < 0.03) continue;
      const double angle = std::atan2(b, a) - std::atan2((hue[0] + hue[1] - 2 * hue[2]) / std::sqrt(3.0), hue[0] - hue[1]);
      // The remainder brings the difference into plus or minus 180 degrees, so 350 degrees apart
      // counts as 10.
      if (std::abs(std::remainder(angle, 2 * M_PI)) > 8.0 * M_PI / 180.0) ++violations[recovery];
    }
  }
  EXPECT_GT(violations[0], 50) << "without recovery the clipped spot changes hue";
  EXPECT_EQ(violations[1], 0);
}

TEST_F(EffectsPixelsTest, SpecialisedProgramsDrawWhatTheGeneralProgramDraws) {
  // Patches, a ramp and a clipped spot, so every stage has something to act on.
  const auto scene = [](double u, double v) {
    const double r2 = (u - 0.7) * (u - 0.7) + (v - 0.3) * (v - 0.3);
    // The factor rises from left to right for the ramp, and the added spot reaches 2.5 at its
    // centre, well past clipping.
    return Rgb(patches(u, v) * (0.6 + 0.8 * u) + Rgb(0.9, 1.0, 0.55) * 2.5 * std::exp(-r2 / 0.01));
  };
  Texture grid;
  {
    const int gw = 8, gh = 8, bins = 32;
    std::vector<float> cells(size_t(gw) * gh * bins * 2);
    for (int z = 0; z < bins; ++z) {
      for (int i = 0; i < gw * gh; ++i) {
        // The value grows with the column, by up to 0.3 * 7 / 8 = 0.26, so unlike a flat grid this
        // one changes the tone across the picture and a program that leaves out the grid stage
        // would be noticed.
        cells[(size_t(z) * gw * gh + i) * 2] = (-9.704f + (z + 0.5f) * 9.704f / bins + 0.3f * float(i % gw) / gw) * 0.02f;
        cells[(size_t(z) * gw * gh + i) * 2 + 1] = 0.02f;
      }
    }
    grid.allocate_3d(gw, gh, bins, false, bgfx::TextureFormat::RG32F, 0);
    grid.upload_3d(reinterpret_cast<const uint8_t *>(cells.data()));
  }
  Texture ratios;
  {
    std::vector<float> map(size_t(16) * 16 * 4);
    for (int i = 0; i < 16 * 16; ++i) {
      map[i * 4 + 0] = float(std::log(0.9));
      map[i * 4 + 1] = float(std::log(1.0 / 0.55));
      // The fourth channel runs from 0 in the first column to 15/16 in the last, so one picture
      // covers the stage from off to nearly full. The third channel stays 0.
      map[i * 4 + 3] = float(i % 16) / 16.0f;
    }
    ratios.allocate_2d(16, 16, false, bgfx::TextureFormat::RGBA32F, 0);
    ratios.upload_2d(reinterpret_cast<const uint8_t *>(map.data()));
  }
  const struct {
    const char *name;
    // Model changes go here so that fill() carries them into the parameters; edits to the
    // parameters themselves go in the next member, or fill() could overwrite them.
    std::function<void(RenderSetup &)> change;  // before the parameters are filled
    std::function<void(RenderSetup &)> after;   // after
    bool with_grid, with_ratios;
    float lod_fraction;
  } cases[] = {
      {"defaults", nullptr, nullptr, false, false, 0.0f},
      {"every strength 0", nullptr, [](RenderSetup &s) { s.set_all_strengths(0.0f); }, false, false, 0.0f},
      {"grid and two levels", [](RenderSetup &s) { s.model.base_exposure.value = 0.7f; }, nullptr, true, false, 0.4f},
      {"contrast", [](RenderSetup &s) { s.model.contrast.value = 1.5f; }, nullptr, true, false, 0.0f},
      {"saturation and primaries",
       [](RenderSetup &s) {
         s.model.saturation.value = -0.5f;
         s.model.primary_red_hue.value = 0.3f;
       },
       nullptr, false, false, 0.0f},
      {"colour wheels", [](RenderSetup &s) { s.model.color_balance_shadows = {1.0f, 0.3f, -0.2f}; }, nullptr, false,
       false, 0.0f},
      {"highlight map", nullptr, nullptr, false, true, 0.0f},
      {"no highlight recovery", nullptr, [](RenderSetup &s) { s.params.strengths[corvane::STRENGTH_EFFECTS_X].value = 0.0f; }, false, true, 0.0f},
      {"lens corrections",
       nullptr,
       [](RenderSetup &s) {
         s.params.distortion.terms[1] = 0.02f;
         s.params.vignetting.terms[0] = -0.3f;
         s.params.tca.terms[0] = 1.002f;
       },
       false, false, 0.0f},
      {"smart curve and homomorphic row",
       nullptr,
       [](RenderSetup &s) {
         // Both tables get shapes that alter the picture: a power of 0.8, which lifts the middle
         // entry from 0.50 to about 0.58, and a ramp from 0 to 0.1.
         for (int i = 0; i < 256; ++i) {
           s.params.smart_curve_table.data[i] = std::pow(float(i) / 255.0f, 0.8f);
           s.params.homomorphic_table.data[i] = 0.1f * float(i) / 255.0f;
         }
       },
       false, false, 0.0f},
  };
  for (const auto &c : cases) {
    std::vector<Rgb> images[2];
    for (int specialised = 0; specialised < 2; ++specialised) {
      // Index 0 draws with the general program and index 1 with the specialised one. The renderer
      // is shared by the cases, so the programs it builds add up for the count at the end.
      renderer_.set_process_variants(specialised == 1);
      // A new setup for both passes, so neither picture can depend on what the other left in its
      // textures.
      RenderSetup s(96, 64);
      prepare(s);
      if (c.change) c.change(s);
      s.fill();
      if (c.after) c.after(s);
      upload(s, scene);
      EXPECT_TRUE(s.render(renderer_, 0, c.with_grid ? &grid : nullptr, nullptr, c.with_ratios ? &ratios : nullptr,
                           c.lod_fraction)
                      .has_value());
      bgfx::frame();
      images[specialised] = read(s);
    }
    double worst = 0.0;
    for (size_t i = 0; i < images[0].size(); ++i) {
      worst = std::max(worst, (images[0][i] - images[1][i]).cwiseAbs().maxCoeff());
    }
    // The two programs may round differently, so one 10-bit step is allowed.
    EXPECT_LE(worst, 1.0 / 1023.0) << c.name;
  }
  // Distinct stages gave distinct programs, never more than the bound.
  EXPECT_GT(renderer_.process_variant_count(), 3u);
  EXPECT_LE(renderer_.process_variant_count(), EffectsRenderer::MAX_PROCESS_VARIANTS);
}

TEST_F(EffectsPixelsTest, EveryProcessVersionCompilesAndAnInvalidShaderIsAnError) {
  for (const char *version : {"1", "2"}) {
    // Set before init() so that the new renderer picks it up. The fixture's renderer_ was
    // initialised in SetUp, which is why this test makes its own.
    setenv("PM_PROCESS_VERSION", version, 1);
    EffectsRenderer renderer;
    EXPECT_TRUE(renderer.init().has_value()) << version;
    RenderSetup s(64, 64);
    prepare(s);
    upload(s, patches);
    EXPECT_TRUE(s.render(renderer).has_value()) << version;
    bgfx::frame();
  }
  // Later tests in the same process must not inherit the version.
  unsetenv("PM_PROCESS_VERSION");

  // A shader cut short does not compile: one critical line at init, then every render fails.
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / "pm_effects_invalid";
  // Clears what an earlier run may have left; copy_file fails when its target already exists.
  fs::remove_all(dir);
  fs::create_directories(dir / "glsl");
  const fs::path glsl = fs::path(PM_SOURCE_DIR) / "res/corvane/shaders/glsl";
  // The whole set is copied and one file is then cut, so the error can only be about that file.
  for (const auto &entry : fs::directory_iterator(glsl)) fs::copy_file(entry.path(), dir / "glsl" / entry.path().filename());
  {
    std::ifstream in(glsl / "fs_blur_sharpen_pass2.bin");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(dir / "glsl" / "fs_blur_sharpen_pass2.bin", std::ios::trunc) << text.substr(0, text.size() / 2);
  }
  // Takes effect for the renderer created below; TearDown puts the root back.
  corvane::gpu::set_shader_root(dir.string());
  pm_test::LogCapture capture(corvane::log::cv());
  EffectsRenderer renderer;
  const corvane::Result<void> init = renderer.init();
  ASSERT_TRUE(init.is_error());
  EXPECT_EQ(init.error().message, "Shader invalid: fs_blur_sharpen_pass2.bin");
  // Comparing the full list shows that the failure is logged as critical exactly once.
  EXPECT_EQ(capture.texts(spdlog::level::critical),
            (std::vector<std::string>{"Shader invalid: fs_blur_sharpen_pass2.bin"}));
  RenderSetup s(64, 64);
  // Texture formats come from the fixture's working renderer_, while the draw below uses the
  // failed local one.
  prepare(s);
  const corvane::Result<void> r = s.render(renderer);
  ASSERT_TRUE(r.is_error());
  // A failed init() is remembered: render() answers with the same message instead of drawing.
  EXPECT_EQ(r.error().message, init.error().message);
  // Not reached when an ASSERT above fails; the removal at the start of the next run covers that.
  fs::remove_all(dir);
}

}  // namespace
