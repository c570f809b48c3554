// The toolkit's fonts: text in other scripts finds a face along the fallback chain, in both
// text faces, instead of the missing-glyph box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "vunt/Fonts.h"
#include "vunt_test_support.h"

using namespace vunt_test;

namespace {

bool fallback_faces_present() {
  return std::ifstream(font_path("DejaVuSans.ttf")).good() && std::ifstream(font_path("DroidSansFallbackFull.ttf")).good();
}

TEST(Fonts, OtherScriptsDrawWithoutMissingGlyphBoxes) {
  if (!fallback_faces_present()) GTEST_SKIP() << "fallback fonts missing: run scripts/setup.sh";
  RecordingVg rec;
  ASSERT_TRUE(rec.fonts_present());
  const char *scripts[] = {
      "Ελληνικά",          // Greek
      "Кириллица",         // Cyrillic
      "עברית",             // Hebrew
      "العربية",           // Arabic
      "日本語 ひらがな カタカナ",  // Japanese
      "中文简体 繁體中文",       // Chinese
      "Fira \U000F0A0C mixed Ωμέγα שלום 漢字",  // icons and scripts in one line
  };
  for (const char *text : scripts) {
    EXPECT_EQ(vg::countMissingGlyphs(rec.ctx, rec.ui, text), 0u) << "default: " << text;
    if (std::string(text).find("\U000F0A0C") == std::string::npos) {  // the icons are the UI face's
      EXPECT_EQ(vg::countMissingGlyphs(rec.ctx, rec.mono, text), 0u) << "monospaced: " << text;
    }
  }
  // A code point no face has still counts: U+0378 is unassigned.
  EXPECT_EQ(vg::countMissingGlyphs(rec.ctx, rec.ui, "a\u0378b"), 1u);
}

TEST(Fonts, WithoutTheChainTheSameTextShowsBoxes) {
  vg::ContextConfig config;
  config.backend = vg::Backend::Recording;
  vg::Context *ctx = vg::createContext(config);
  const vg::FontHandle alone = vg::createFont(ctx, "default", font_path("FiraSans-Regular.ttf"));
  if (!vg::isValid(alone)) {
    vg::destroyContext(ctx);
    GTEST_SKIP() << "fonts missing: run scripts/setup.sh";
  }
  EXPECT_EQ(vg::countMissingGlyphs(ctx, alone, "עברית 中文"), 7u);
  EXPECT_EQ(vg::countMissingGlyphs(ctx, alone, "Greek Ωμέγα, Cyrillic Жж"), 0u);  // Fira's own
  vg::destroyContext(ctx);
}

TEST(Fonts, MissingFallbackFacesAreReportedAndTheRestLoads) {
  if (!std::ifstream(font_path("FiraSans-Regular.ttf")).good()) GTEST_SKIP() << "fonts missing: run scripts/setup.sh";
  // A font folder with the three own faces only.
  const std::string dir = ::testing::TempDir() + "/own-faces-only/";
  std::filesystem::create_directories(dir);
  for (const char *f : {"FiraSans-Regular.ttf", "Hack-Regular.ttf", "materialdesignicons-webfont.ttf"})
    std::filesystem::create_symlink(font_path(f), dir + f);
  vg::ContextConfig config;
  config.backend = vg::Backend::Recording;
  vg::Context *ctx = vg::createContext(config);
  const vunt::Fonts fonts = vunt::load_fonts(ctx, dir);
  EXPECT_TRUE(vg::isValid(fonts.ui) && vg::isValid(fonts.mono) && vg::isValid(fonts.icons));
  ASSERT_EQ(fonts.errors.size(), 2u);
  EXPECT_NE(fonts.errors[0].find("DejaVuSans.ttf"), std::string::npos) << fonts.errors[0];
  EXPECT_NE(fonts.errors[1].find("DroidSansFallbackFull.ttf"), std::string::npos) << fonts.errors[1];
  EXPECT_EQ(vg::countMissingGlyphs(ctx, fonts.ui, "Fira \U000F0A0C"), 0u);  // the icons still
  EXPECT_EQ(vg::countMissingGlyphs(ctx, fonts.ui, "עברית"), 5u);
  vg::destroyContext(ctx);
}

}  // namespace
