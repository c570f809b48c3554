/*
 * Checks how settings travel to and from a JSON file: saving, loading over current values, and the
 * handling of files that are missing, empty, damaged or unreadable. Each test gets its own folder,
 * a log capture, and an application whose event bus leads to a listener that records changed keys.
 * Tests therefore judge a load by three things: the values, the hooks fired and the lines logged.
 * Several build a second application to stand for the next start, and attach it to the same bus
 * where hooks matter. Loading comes before saving in the tests of unusable files, because the
 * outcome of the load decides whether the save may replace the file.
 */
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pelmora/event_bus.h"
#include "pelmora/settings.h"
#include "support/log_capture.h"
#include "test_application.h"

namespace {

namespace fs = std::filesystem;
using pelmora::Setting;

// A file that cannot be opened gives an empty string, so a test that expects content must check
// for that.
std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// next line runs.
void write_file(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

// Counts the setting-changed hooks that reach the bus's subscribers.
struct SettingListener : pelmora::Plugin {
  // The mask selects the group of events the listener wants from the bus, here the application's.
  explicit SettingListener(pelmora::Application *app) : Plugin(app, "listener") { event_mask = pelmora::EVENT_GROUP_APP; }
  void e_app_setting_changed(const Setting *s) override { changed.push_back(s->m_key); }
  std::vector<std::string> changed;
};

// Gives each test an empty folder and a bus with the listener attached. Settings start at their
// defaults and are not live.
class ConfigJson : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folder.
    dir = fs::temp_directory_path() / ("pm_config_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "config.json";
    bus.set_plugins({&listener});
    app.bus = &bus;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Declared first, so it is capturing before the application is built and until after it is
  // destroyed. The bus and the listener take the application in their initialisers and must stay
  // below it.
  pm_test::LogCapture log;
  pelmora_test::TestApplication app;
  pelmora::EventBus bus{app.app()};
  SettingListener listener{app.app()};
  fs::path dir;
  fs::path file;
};

TEST_F(ConfigJson, SavesEverySettingSortedAsStrings) {
  ASSERT_TRUE(app.settings.save_config(file));
  const std::string text = read_file(file);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '}');
  // rfind with position 0 succeeds only at the start of the text. Together with the check for the
  // last entry it pins both ends of the file, including its indentation and the missing final line
  // feed.
  EXPECT_EQ(text.rfind("{\n  \"bindings_global_scroll_multiplier\": \"1.000000\",\n", 0), 0u);
  EXPECT_NE(text.find("\n  \"export_jpeg_quality\": \"80\",\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"graphics_flip_budget_ms\": \"2.000000\",\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"ui_display_photo_features\": \"false\"\n}"), std::string::npos);

  const auto json = nlohmann::json::parse(text);
  // "bindings_type" is not among the 13 saved, so a new setting that is saved changes this number,
  // the one in the log line and the count in the dump test.
  EXPECT_EQ(json.size(), 13u);
  EXPECT_FALSE(json.contains("bindings_type"));
  EXPECT_EQ(json["graphics_swapchain_fps_limit"], "60");
  EXPECT_EQ(json["graphics_swapchain_vsync"], "true");
  EXPECT_EQ(json["thumbdb_enable"], "true");
  std::string previous;
  for (auto it = json.begin(); it != json.end(); ++it) {
    EXPECT_LT(previous, it.key());
    previous = it.key();
  }
  EXPECT_EQ(log.count("Saved 13 settings to"), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary file
}

TEST_F(ConfigJson, RoundTripChangesNothingAndFiresNoHook) {
  app.settings.graphics_swapchain_fps_limit.set(75);
  app.settings.graphics_flip_budget_ms.set(1.5f);
  ASSERT_TRUE(app.settings.save_config(file));

  pelmora_test::TestApplication fresh;
  // The second application reports to the same listener, so a hook from its load would be seen
  // here.
  fresh.bus = &bus;
  // The same values are set before loading, so no entry in the file differs from what is already
  // there.
  fresh.settings.graphics_swapchain_fps_limit.set(75);
  fresh.settings.graphics_flip_budget_ms.set(1.5f);
  fresh.settings.load_config(file);
  EXPECT_TRUE(listener.changed.empty());
  EXPECT_EQ(log.count("Loaded configuration file"), 1u);
}

TEST_F(ConfigJson, DifferingEntriesAreAppliedWithOneHookEach) {
  // "1" is read as true and later saved as "true". "thumbdb_enable" equals its default, so it
  // fires no hook, and the unknown key is ignored.
  write_file(file, R"({"photo_include_jpeg": "1", "thumbdb_enable": "true", "export_jpeg_quality": "95",
                      "graphics_swapchain_vsync": "false", "no_such_setting": "x"})");
  app.settings.load_config(file);
  EXPECT_TRUE(app.settings.photo_include_jpeg.get());
  EXPECT_EQ(app.settings.export_jpeg_quality.get(), 95);
  EXPECT_FALSE(app.settings.graphics_swapchain_vsync.get());
  // The hooks follow neither the order in the file, where photo_include_jpeg comes first, nor the
  // alphabet, where the graphics key would precede the photo key.
  EXPECT_EQ(listener.changed, (std::vector<std::string>{"export_jpeg_quality", "photo_include_jpeg",
                                                        "graphics_swapchain_vsync"}));
  // Not live yet: no relayout and no swap-chain reset while loading.
  EXPECT_TRUE(app.relayouts.empty());
  EXPECT_EQ(log.count("No configuration entry found for graphics_flip_budget_ms."), 1u);

  ASSERT_TRUE(app.settings.save_config(file));
  const auto json = nlohmann::json::parse(read_file(file));
  // Saving writes the known settings only, so an unknown entry is gone after the next save.
  EXPECT_FALSE(json.contains("no_such_setting"));
  EXPECT_EQ(json["photo_include_jpeg"], "true");
}

// A hook during loading does not prove that the value changed: "abc" is refused and 60 stays, yet
// subscribers are told. They should read the setting itself.
TEST_F(ConfigJson, UnparsableEntryKeepsTheValueAndStillFires) {
  write_file(file, R"({"graphics_swapchain_fps_limit": "abc"})");
  app.settings.load_config(file);
  EXPECT_EQ(app.settings.graphics_swapchain_fps_limit.get(), 60);
  EXPECT_EQ(log.count("Cannot set property graphics_swapchain_fps_limit from string abc: invalid input string"), 1u);
  EXPECT_EQ(listener.changed, std::vector<std::string>{"graphics_swapchain_fps_limit"});
  ASSERT_TRUE(app.settings.save_config(file));
  EXPECT_EQ(nlohmann::json::parse(read_file(file))["graphics_swapchain_fps_limit"], "60");
}

TEST_F(ConfigJson, OutOfRangeEntriesAreClamped) {
  // Each value lies outside its range and lands on the nearest limit: 0 becomes 15, 500 becomes
  // 100 and 0.0 becomes 0.5.
  write_file(file, R"({"graphics_swapchain_fps_limit": "0", "export_jpeg_quality": "500",
                      "bindings_global_scroll_multiplier": "0.000000"})");
  app.settings.load_config(file);
  EXPECT_EQ(app.settings.graphics_swapchain_fps_limit.get(), 15);
  EXPECT_EQ(app.settings.export_jpeg_quality.get(), 100);
  EXPECT_EQ(app.settings.bindings_global_scroll_multiplier.get(), 0.5f);
}

// A missing file is the normal first start: one log line, no hook, and each setting at its
// default.
TEST_F(ConfigJson, MissingFileKeepsDefaults) {
  app.settings.load_config(file);
  EXPECT_EQ(log.count("No configuration file found. Using defaults."), 1u);
  EXPECT_TRUE(listener.changed.empty());
  for (const Setting *s : app.settings.settings()) EXPECT_TRUE(s->is_default()) << s->m_key;
}

// What the user wrote and we could not use must survive the save at exit.
TEST_F(ConfigJson, FileThatCannotBeUsedIsLeftAsItWas) {
  const char *broken[] = {
      "{\"thumbdb_enable\": \"false\",",  // not JSON
      "[\"thumbdb_enable\"]",             // JSON, but not an object
      "\"false\"",                        // a single string
  };
  for (const char *text : broken) {
    // Each text needs a new application, so that neither values nor the result of an earlier load
    // carry over.
    pelmora_test::TestApplication fresh;
    fresh.bus = &bus;
    write_file(file, text);
    fresh.settings.load_config(file);
    EXPECT_TRUE(fresh.settings.thumbdb_enable.get()) << text;
    EXPECT_TRUE(listener.changed.empty()) << text;
    // The refusal comes from the save itself, even though the application runs on with usable
    // defaults.
    EXPECT_FALSE(fresh.settings.save_config(file)) << text;
    EXPECT_EQ(read_file(file), text);
    EXPECT_FALSE(fs::exists(dir / "config.json.bad")) << text;
  }
  // Three texts, each reported twice, make 6.
  EXPECT_EQ(log.count("is left as it was"), 6u);  // once at load, once at save
}

TEST_F(ConfigJson, ValueThatIsNotAnObjectHasNoEntryForAnySetting) {
  const struct {
    const char *text;
    // The size the log line gives: 0 for null, 1 for a single value, and the number of elements
    // for an array.
    size_t members;
  } cases[] = {{"null", 0}, {"\"on\"", 1}, {"42", 1}, {"[\"a\", \"b\"]", 2}};
  for (const auto &c : cases) {
    // A capture for each case, because the same line for each setting is expected once per file
    // and would add up otherwise.
    pm_test::LogCapture lines;
    write_file(file, c.text);
    app.settings.load_config(file);
    for (const Setting *s : app.settings.settings())
      EXPECT_EQ(lines.count("No configuration entry found for " + s->m_key + "."), 1u) << c.text;
    EXPECT_EQ(lines.count(fmt::format("Loaded configuration file {} with {} settings.", file.string(), c.members)), 1u)
        << c.text;
  }
  EXPECT_TRUE(listener.changed.empty());
}

TEST_F(ConfigJson, EmptyFileIsReportedAndReplaced) {
  // A file of blanks and line breaks counts as empty, just like one of zero bytes.
  for (const char *text : {"", " \n\t"}) {
    pm_test::LogCapture lines;
    pelmora_test::TestApplication fresh;
    write_file(file, text);
    fresh.settings.load_config(file);
    EXPECT_EQ(lines.count("is empty. Using defaults."), 1u) << "[" << text << "]";
    ASSERT_TRUE(fresh.settings.save_config(file)) << "[" << text << "]";  // nothing in it to lose
    EXPECT_EQ(nlohmann::json::parse(read_file(file)).size(), 13u);
  }
}

// Faults that hold even for root, which may open any file.
TEST_F(ConfigJson, FileThatExistsButCannotBeReadIsNotReplaced) {
  // make() sets up the obstacle and returns the path to load; intact() checks after the refused
  // save that the obstacle is still there.
  struct Case {
    const char *name;
    std::function<fs::path()> make;  // returns the config path
    std::function<bool()> intact;
  };
  // The link names itself, so following it never ends. In the last case "prefs" is a plain file,
  // so no path below it can be opened.
  const Case cases[] = {
      {"a folder in its place", [&] { fs::create_directory(file); return file; },
       [&] { return fs::is_directory(file); }},
      {"a loop of links", [&] { fs::create_symlink("config.json", file); return file; },
       [&] { return fs::is_symlink(fs::symlink_status(file)); }},
      {"a file where a folder should be", [&] { write_file(dir / "prefs", "x"); return dir / "prefs" / "config.json"; },
       [&] { return read_file(dir / "prefs") == "x"; }},
  };
  for (const Case &c : cases) {
    pm_test::LogCapture lines;
    pelmora_test::TestApplication fresh;
    const fs::path path = c.make();
    fresh.settings.load_config(path);
    // These must not pass for a missing file, since a missing file would leave the save free to
    // write.
    EXPECT_EQ(lines.count("No configuration file found"), 0u) << c.name;
    EXPECT_EQ(lines.count("Cannot read configuration file"), 1u) << c.name << "\n" << lines.text();
    EXPECT_FALSE(fresh.settings.save_config(path)) << c.name;
    EXPECT_EQ(lines.count("Not saving the settings over"), 1u) << c.name;
    EXPECT_TRUE(c.intact()) << c.name;
    // Clears the way for the next case. remove_all deletes a link itself without following it, and
    // a path that does not exist is no error.
    fs::remove_all(file);
    fs::remove_all(dir / "prefs");
  }
}

TEST_F(ConfigJson, OutsideTextReachesTheLogEscapedAndCut) {
  const fs::path odd = dir / "two\nlines";
  fs::create_directories(odd);
  // 5 * 1024 * 1024 is 5242880, the size the log gives in place of the full value.
  const std::string huge(5 * 1024 * 1024, '7');
  write_file(odd / "config.json", R"({"graphics_swapchain_fps_limit": ")" + huge + R"("})");
  app.settings.load_config(odd / "config.json");
  for (const std::string &line : log.texts()) {
    // A raw line feed from a folder name would let outside text start a line of its own in the
    // log. substr keeps a failure message short, as the line may be megabytes long.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line.substr(0, 200);
    EXPECT_LT(line.size(), 4096u);
  }
  // The doubled backslash in the literal stands for a backslash and an n, the escaped form of the
  // line feed.
  EXPECT_EQ(log.count("two\\nlines/config.json with 1 settings."), 1u);
  EXPECT_EQ(log.count("(5242880 bytes)"), 1u);
}

// Values must be strings, even for numbers: 90 without quotes is refused and 60 stays, while the
// next entry is applied.
TEST_F(ConfigJson, NonStringValueIsReportedOthersStillApply) {
  const std::string text = R"({"graphics_swapchain_fps_limit": 90, "thumbdb_enable": "false"})";
  write_file(file, text);
  app.settings.load_config(file);
  EXPECT_EQ(app.settings.graphics_swapchain_fps_limit.get(), 60);
  EXPECT_FALSE(app.settings.thumbdb_enable.get());
  EXPECT_EQ(log.count("Cannot set property graphics_swapchain_fps_limit from 90: not a string"), 1u);
  // The file's full text is kept under another name, so the refused entry is not lost when the
  // settings are saved.
  EXPECT_EQ(read_file(dir / "config.json.bad"), text);
}

// Reading ends with the object's closing brace, so the rest neither blocks the entries nor causes
// a ".bad" copy.
TEST_F(ConfigJson, TrailingTextAfterTheObjectIsIgnored) {
  write_file(file, R"({"thumbdb_enable": "false"} trailing)");
  app.settings.load_config(file);
  EXPECT_FALSE(app.settings.thumbdb_enable.get());
  EXPECT_FALSE(fs::exists(dir / "config.json.bad"));
}

TEST_F(ConfigJson, FailedSaveIsReportedAndLeavesNoTemporaryFile) {
  fs::create_directories(file / "inside");  // a folder that holds something cannot be replaced
  // No load comes first here, so the failure arises in the writing itself.
  const auto result = app.settings.save_config(file);
  EXPECT_FALSE(result);
  EXPECT_TRUE(fs::exists(file / "inside"));
  EXPECT_EQ(log.count("Could not save the settings to"), 1u);
  EXPECT_EQ(log.count("Saved"), 0u);
  // The one entry left is the folder "config.json", so the temporary file was removed after the
  // failure.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A missing parent folder makes the save fail as well.
  EXPECT_FALSE(app.settings.save_config(dir / "missing" / "config.json"));
}

// Until m_live is set, a change updates the value silently. Afterwards each change asks for a
// relayout and fires a hook, and the recorded flag is true only for vsync, which needs the swap
// chain reset.
TEST_F(ConfigJson, LiveChangesRelayoutAndResetTheSwapChainOnlyForVsync) {
  // Moves the value off its default, so that setting it to true below is a real change.
  app.settings.thumbdb_enable.set(false);
  EXPECT_TRUE(app.relayouts.empty());
  EXPECT_TRUE(listener.changed.empty());
  app.settings.m_live = true;
  app.settings.thumbdb_enable.set(true);
  app.settings.graphics_swapchain_vsync.set(false);
  EXPECT_EQ(app.relayouts, (std::vector<bool>{false, true}));
  EXPECT_EQ(listener.changed, (std::vector<std::string>{"thumbdb_enable", "graphics_swapchain_vsync"}));
}

TEST_F(ConfigJson, DumpAlignsKeysAndValues) {
  app.settings.dump();
  // Keys are padded on the right to 35 columns and values on the left to 30. The key has 28
  // characters, so 7 blanks follow it, and "60" has 28 blanks before it.
  const std::string line =
      "debug graphics_swapchain_fps_limit" + std::string(35 - 28, ' ') + " = " + std::string(30 - 2, ' ') + "60\n";
  EXPECT_NE(log.text().find(line), std::string::npos);
  // The 13 settings give 13 lines, but the first has no line feed before it, which leaves 12
  // matches.
  EXPECT_EQ(log.count("\ndebug "), 12u);
}

}  // namespace
