// Every icon glyph the program's sources write (\U000Fxxxx) is in the fonts the main window
// loads: none draws as the missing-glyph box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "platform/vg/vg.h"
#include "vunt/Fonts.h"

namespace {

std::string utf8(uint32_t cp) {
  std::string s;
  s += char(0xF0 | (cp >> 18));
  s += char(0x80 | ((cp >> 12) & 0x3F));
  s += char(0x80 | ((cp >> 6) & 0x3F));
  s += char(0x80 | (cp & 0x3F));
  return s;
}

TEST(MainWindowFonts, EveryIconTheSourcesUseIsDrawn) {
  const std::string font_dir = std::string(PM_SOURCE_DIR) + "/res/pelmora/font/";
  if (!std::ifstream(font_dir + "materialdesignicons-webfont.ttf")) GTEST_SKIP() << "fonts missing: run scripts/setup.sh";
  vg::ContextConfig config;
  config.backend = vg::Backend::Recording;
  vg::Context *ctx = vg::createContext(config);
  const vunt::Fonts fonts = vunt::load_fonts(ctx, font_dir);
  ASSERT_TRUE(vg::isValid(fonts.ui));

  // Code point -> a file that uses it.
  std::map<uint32_t, std::string> used;
  const std::regex escape(R"(\\U000([Ff][0-9A-Fa-f]{4}))");
  for (const auto &entry : std::filesystem::recursive_directory_iterator(std::string(PM_SOURCE_DIR) + "/src/pelmora")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (auto it = std::sregex_iterator(s.begin(), s.end(), escape); it != std::sregex_iterator(); ++it)
      used.emplace(uint32_t(std::stoul((*it)[1].str(), nullptr, 16)), entry.path().filename().string());
  }
  // The four the older icon font lacked are among them.
  for (uint32_t cp : {0xF1C18u, 0xF1C61u, 0xF1CA3u, 0xF1D0Cu}) used.emplace(cp, "(the icon font's newer glyphs)");
  EXPECT_GT(used.size(), 20u);
  for (const auto &[cp, file] : used) {
    const std::string s = utf8(cp);
    EXPECT_EQ(vg::countMissingGlyphs(ctx, fonts.ui, s.c_str()), 0u) << std::hex << "U+" << cp << " in " << file;
  }
  vg::destroyContext(ctx);
}

}  // namespace
