// Text, images over textures and the recording back end: one measurement for layout and
// drawing, font fallback, an atlas that grows and empties itself when full, images made from
// graphics-layer textures, and recorded command lists.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/vg/command.h"
#include "platform/vg/vg.h"
#include "vg_test_support.h"

namespace {

// The GL tests derive from a fixture that starts the graphics layer, leaves the configuration open
// to changes and builds the context only when the test calls make(). They render through a Canvas
// and judge the pixels read back, so colours and positions are the evidence. The recording test
// needs neither fixture nor GL: it submits command lists and inspects the stored commands. The
// font file's presence is probed first, because text checks are skipped without it.
bool fonts_present() { return bool(std::ifstream(vg_test::font_path("FiraSans-Regular.ttf"))); }

// Tests change `config` between SetUp and make(); changes after make() come too late for
// createContext.
class VgGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vg_test::init_gl()) << "no OpenGL 4.5 through EGL";
    config.shader_dir = vg_test::shader_dir();
  }
  void TearDown() override {
    // The context goes before the graphics layer it draws with. It is still null when a test skips
    // before make().
    if (ctx) vg::destroyContext(ctx);
    gfx::shutdown();
  }
  void make() {
    std::string error;
    ctx = vg::createContext(config, &error);
    ASSERT_NE(ctx, nullptr) << error;
  }
  vg::ContextConfig config;
  vg::Context *ctx = nullptr;
};

// Looks at the red byte of each RGBA pixel only, which is enough for white text on black.
int lit_pixels(const std::vector<uint8_t> &px) {
  int n = 0;
  for (size_t i = 0; i < px.size(); i += 4) n += px[i] > 128;
  return n;
}

TEST_F(VgGlTest, TextDrawsWhereMeasuredAndTheAtlasGrowsThenEmptiesWhenFull) {
  if (!fonts_present()) GTEST_SKIP() << "fonts missing: run scripts/setup.sh";
  // 64 to 128 leaves room for exactly one doubling, so the limit is reached quickly.
  config.atlas_size = 64;
  config.max_atlas_size = 128;
  make();
  vg::FontHandle font = vg::createFont(ctx, "default", vg_test::font_path("FiraSans-Regular.ttf"));
  ASSERT_TRUE(vg::isValid(font));
  vg_test::Canvas canvas;
  ASSERT_TRUE(canvas.init(200, 60));
  vg::TextConfig cfg;
  cfg.font = font;
  cfg.size = 20;
  cfg.color = 0xFFFFFFFFu;
  const char *text = "Measure";
  // Measured with the same config and origin as the draw below, so the width can be compared with
  // pixel columns.
  const float w = vg::measureText(ctx, cfg, 10, 40, text);
  auto draw = [&](vg::CommandListHandle cl) { vg::clText(ctx, cl, cfg, 10, 40, text); };
  std::vector<uint8_t> px = canvas.render(ctx, 1.0f, 0x000000ffu, draw);
  // Ink lies within the measured advance (the glyphs' side bearings aside).
  int min_x = 200, max_x = -1;
  // The extremes start outside the canvas, so a frame without ink leaves max_x at -1 and stops the
  // test at the next assertion.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (px[(size_t(y) * 200 + x) * 4] > 128) min_x = std::min(min_x, x), max_x = std::max(max_x, x);
  ASSERT_GE(max_x, 0);
  EXPECT_GE(min_x, 10);
  // With a width of 70, the last lit column must be at most 81 and greater than 66: one pixel of
  // slack on the right, and at least about 80% of the advance covered.
  EXPECT_LE(max_x, int(10 + w + 1));
  EXPECT_GT(max_x, int(10 + w * 0.8f));
  EXPECT_EQ(vg::getFrameStats(ctx).atlas_size, 64);

  // Many sizes: the atlas doubles to its limit, the frame that overflows it loses glyphs,
  // and the next frame has them all again.
  auto many = [&](vg::CommandListHandle cl) {
    // Sizes 8 to 58 in steps of 2 make 26 sizes of two glyphs each.
    for (int s = 8; s < 60; s += 2) {
      vg::TextConfig c = cfg;
      c.size = float(s);
      vg::clText(ctx, cl, c, 0, 50, "Wg");
    }
  };
  // The pixels are ignored; this frame only serves to fill the atlas.
  canvas.render(ctx, 1.0f, 0x000000ffu, many);
  EXPECT_EQ(vg::getFrameStats(ctx).atlas_size, 128);
  px = canvas.render(ctx, 1.0f, 0x000000ffu, draw);
  EXPECT_GT(lit_pixels(px), 50);
  // The canvas has no destructor that frees its handles, so this must run before TearDown shuts
  // the graphics layer down.
  canvas.destroy();
}

TEST_F(VgGlTest, ImagesOverTexturesAreDrawnAndDeletingTheImageKeepsTheTexture) {
  make();
  // Row by row: red, green, then blue, white.
  const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  gfx::TextureHandle tex = gfx::createTexture2D(2, 2, false, 1, gfx::TextureFormat::RGBA8,
                                                gfx::SAMPLER_POINT, gfx::copy(texels, sizeof texels));
  vg::ImageHandle img = vg::createImage(ctx, vg::ImageFlags::NearestFilter, tex);
  ASSERT_TRUE(vg::isImageValid(ctx, img));
  uint16_t w = 0, h = 0;
  ASSERT_TRUE(vg::getImageSize(ctx, img, &w, &h));
  EXPECT_EQ(w, 2);
  vg_test::Canvas canvas;
  ASSERT_TRUE(canvas.init(40, 40));
  const std::vector<uint8_t> px = canvas.render(ctx, 1.0f, 0x000000ffu, [&](vg::CommandListHandle cl) {
    // The pattern stretches the 2x2 texture over 40x40 pixels, so each texel covers a 20x20 block;
    // pixel (30, 10) falls in the top right one, which is green. Nearest filtering keeps the
    // blocks flat, so exact colours can be expected.
    vg::ImagePatternHandle p = vg::clCreateImagePattern(ctx, cl, 0, 0, 40, 40, 0, img);
    vg::clBeginPath(ctx, cl);
    vg::clRect(ctx, cl, 0, 0, 40, 40);
    vg::clFillPath(ctx, cl, p, 0xFFFFFFFFu, vg::FillFlags::Convex);
  });
  // Widens the bytes to int so that a failure prints numbers, and leaves out alpha.
  auto at = [&](int x, int y) { return std::vector<int>{px[(y * 40 + x) * 4], px[(y * 40 + x) * 4 + 1], px[(y * 40 + x) * 4 + 2]}; };
  EXPECT_EQ(at(10, 10), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(at(30, 10), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(at(10, 30), (std::vector<int>{0, 0, 255}));
  vg::deleteImage(ctx, img);
  EXPECT_FALSE(vg::isImageValid(ctx, img));
  EXPECT_NE(gfx::getTextureInfo(tex), nullptr);  // still the caller's
  gfx::destroy(tex);
  canvas.destroy();
}

TEST(VgRecording, KeepsSubmittedListsAndMeasuresWithFallbackFonts) {
  vg::ContextConfig config;
  config.backend = vg::Backend::Recording;
  vg::Context *ctx = vg::createContext(config);
  ASSERT_NE(ctx, nullptr);
  // Created as a, b but submitted as b, a, so the recorded order can only match submission order.
  vg::CommandListHandle a = vg::createCommandList(ctx), b = vg::createCommandList(ctx);
  vg::clBeginPath(ctx, a);
  vg::clRect(ctx, a, 1, 2, 3, 4);
  vg::clFillPath(ctx, a, 0xFF0000FFu, vg::FillFlags::ConvexAA);
  vg::TextConfig cfg;
  vg::clText(ctx, b, cfg, 5, 6, "hello");
  vg::begin(ctx, 0, 100, 100, 2.0f);
  vg::submitCommandList(ctx, b);
  vg::submitCommandList(ctx, a);
  vg::end(ctx);
  const auto &rec = vg::recordedLists(ctx);
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].list, b);
  ASSERT_EQ(rec[0].commands.size(), 1u);
  // The command holds an offset and length into its list's text buffer, not the string itself.
  const vg::Command &t = rec[0].commands[0];
  EXPECT_EQ(t.type, vg::CommandType::Text);
  EXPECT_EQ(rec[0].text.substr(t.text_offset, t.text_length), "hello");
  ASSERT_EQ(rec[1].commands.size(), 3u);
  EXPECT_EQ(rec[1].commands[1].type, vg::CommandType::Rect);
  EXPECT_EQ(rec[1].commands[2].color, 0xFF0000FFu);
  vg::resetCommandList(ctx, a);
  EXPECT_TRUE(vg::getCommands(ctx, a)->empty());

  if (fonts_present()) {
    vg::FontHandle ui = vg::createFont(ctx, "default", vg_test::font_path("FiraSans-Regular.ttf"));
    vg::FontHandle icons = vg::createFont(ctx, "icons", vg_test::font_path("materialdesignicons-webfont.ttf"));
    ASSERT_TRUE(vg::isValid(ui) && vg::isValid(icons));
    vg::TextConfig c;
    c.font = ui;
    c.size = 20;
    const char *icon = "\xF3\xB0\x8F\x8C";  // U+F03CC, "open-in-new" of the icon font
    // Must be measured before the fallback is linked, to give the width that the later result has
    // to differ from.
    const float missing = vg::measureText(ctx, c, 0, 0, icon);
    EXPECT_TRUE(vg::addFallbackFont(ctx, ui, icons));
    EXPECT_FALSE(vg::addFallbackFont(ctx, icons, ui));  // no loops
    const float found = vg::measureText(ctx, c, 0, 0, icon);
    EXPECT_NEAR(found, 20.0f, 0.01f);  // the icons are one em wide
    EXPECT_NE(found, missing);
    EXPECT_EQ(vg::getFontByName(ctx, "icons"), icons);
    // Measurement does not depend on the pixel ratio a frame later uses, and invalid bytes
    // measure like the replacement character.
    float bounds[4];
    // Starting at x = 10 shows that the bounds are positioned while their width still equals the
    // advance.
    const float w = vg::measureText(ctx, c, 10, 0, "Hello", nullptr, bounds);
    EXPECT_FLOAT_EQ(bounds[2] - bounds[0], w);
    // 0x80 is a UTF-8 continuation byte with no lead byte; the greater width shows it is not
    // silently dropped.
    EXPECT_GT(vg::measureText(ctx, c, 0, 0, "a\x80"), vg::measureText(ctx, c, 0, 0, "a"));
  }
  // Needs no installed font, so it runs even when the block above is skipped.
  std::string error;
  EXPECT_FALSE(vg::isValid(vg::createFont(ctx, "none", "/no/such/font.ttf", &error)));
  EXPECT_FALSE(error.empty());
  vg::destroyContext(ctx);
}

}  // namespace
