/*
 * Checks the JSON help file that the settings write, and the MurmurHash3 values it carries for
 * help texts. The hash test fixes the function against known results first; the file test then
 * expects the same numbers as hex strings, so a change to the hash or to a help text shows up in
 * both places. The last test covers a path that cannot be written.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pelmora/murmur_hash.h"
#include "pelmora/settings.h"
#include "support/log_capture.h"
#include "test_application.h"

namespace {

namespace fs = std::filesystem;

TEST(MurmurHash, MatchesTheReferenceValues) {
  // The hash covers the exact bytes, so the trailing space after "Enables VSync." and the leading
  // one before "A light" belong to the input.
  const std::pair<std::string, uint32_t> cases[] = {
      {"", 0x00000000u},
      {"Include JPEG when discovering photos in folders.", 0xffa8a5a4u},
      {"Enables VSync. ", 0x80f1db8eu},
      {"Store and load thumbnails in a Pelmora thumbnail database per folder.", 0xf1a1b602u},
      {"Global scroll multiplier for when scrolling behaves too slow or too fast.\n\n"
       "See also the ui_additional_scroll_multiplier setting.",
       0x3a2657dbu},
      {"The keyboard and mouse bindings used to navigate Pelmora.", 0x33e7fe34u},
      {"Follows System Settings.", 0x9de45a23u},
      {" A light color scheme.", 0xc51f8f4fu},
      {"A dark color scheme.", 0x1a9a6c2cu},
  };
  for (const auto &[text, hash] : cases) EXPECT_EQ(pelmora::murmur_hash3_x86_32(text), hash) << text;
  // The seed must affect the result, not only the text.
  EXPECT_NE(pelmora::murmur_hash3_x86_32("abc", 1), pelmora::murmur_hash3_x86_32("abc", 0));
}

enum class Scheme : int32_t { DARK = 0, LIGHT = 1, AUTO = 2 };

TEST(SettingsHelpFile, DocumentsRegisteredSettingsInOrder) {
  pelmora_test::TestApplication app;
  pelmora::EnumSettingT<Scheme> scheme("ui_colorscheme", Scheme::AUTO);
  scheme.add_option(Scheme::AUTO, "Auto", "Auto", "Follows System Settings.", "\U000F050E");
  scheme.add_option(Scheme::LIGHT, "Light", "Light", " A light color scheme.", "\U000F00DE");
  scheme.add_option(Scheme::DARK, "Dark", "Dark", "A dark color scheme.", "\U000F00DB");
  // Registered after the settings the application already has, so it becomes the last entry, index
  // 13 of 14.
  app.settings.register_setting(&scheme);

  const fs::path file = fs::temp_directory_path() / ("pm_help_" + std::to_string(getpid()) + ".json");
  ASSERT_TRUE(app.settings.write_help_file(file));
  std::ifstream in(file);
  const auto help = nlohmann::json::parse(in);
  fs::remove(file);

  ASSERT_TRUE(help.is_array());
  // Must stop the test on a mismatch, because help[13] is read below and a const JSON array is not
  // bounds-checked.
  ASSERT_EQ(help.size(), 14u);
  EXPECT_EQ(help[0]["name"], "bindings_global_scroll_multiplier");
  // Eight lowercase hex digits without a prefix: 0x3a2657db from the table above becomes
  // "3a2657db".
  EXPECT_EQ(help[0]["hash"], "3a2657db");
  EXPECT_EQ(help[0]["display_name"], "bindings_global_scroll_multiplier");
  std::map<std::string, std::string> hashes;
  for (const auto &entry : help) {
    hashes[entry["name"]] = entry["hash"];
    EXPECT_EQ(entry.contains("options"), entry["name"] == "ui_colorscheme") << entry["name"];
  }
  // The application has this setting, yet it is left out of the help file.
  EXPECT_EQ(hashes.count("bindings_type"), 0u);
  EXPECT_EQ(hashes["photo_include_jpeg"], "ffa8a5a4");
  EXPECT_EQ(hashes["graphics_swapchain_vsync"], "80f1db8e");
  EXPECT_EQ(hashes["thumbdb_enable"], "f1a1b602");
  EXPECT_EQ(hashes["debug_rerender_indicator"], "00000000");
  const auto &options = help[13]["options"];
  ASSERT_EQ(options.size(), 3u);
  // JSON objects compare by content, so the order of the keys here does not matter, but an extra
  // or missing key fails.
  EXPECT_EQ(options[1], (nlohmann::json{{"display_name", "Light"}, {"hash", "c51f8f4f"},
                                        {"help", " A light color scheme."}, {"name", "Light"}}));
  EXPECT_EQ(options[0]["hash"], "9de45a23");
  EXPECT_EQ(options[2]["hash"], "1a9a6c2c");
}

TEST(SettingsHelpFile, FailedWriteIsReported) {
  pm_test::LogCapture log;
  pelmora_test::TestApplication app;
  // The parent folder does not exist, so the file cannot be opened; the call returns false and
  // logs once.
  EXPECT_FALSE(app.settings.write_help_file("/nonexistent-dir-pm/pelmora_settings_help.json"));
  EXPECT_EQ(log.count("Could not write the settings help file"), 1u);
}

}  // namespace
