/*
 * Runs the set and toggle commands as typed lines against a fake host and checks the result, the
 * stored value, the hook that fires and the log. The fixture registers one extra enum setting,
 * adds the settings plugin and then starts a real event bus, so an accepted change travels from
 * the command through the settings to the host's hook log. Cases inside one test share that host,
 * so a value set early is still there for the later lines.
 */
#include <gtest/gtest.h>

#include "fake_command_host.h"
#include "pelmora/plugins/commands/ApplicationSettingsCommands.h"
#include "pelmora/settings.h"
#include "support/log_capture.h"

namespace {

using namespace pelmora;
using pelmora::plugins::commands::ApplicationSettingsCommands;

struct SettingsCommandsTest : ::testing::Test {
  pm_test::FakeCommandHost host;
  ApplicationSettingsCommands *plugin = nullptr;
  // Only the option added in the constructor is known, so "hjkl" is refused. "BLENDER" is accepted
  // although the option is spelled "blender" and "Blender": option names match without regard to
  // case, while the setting keys do not.
  EnumSettingT<BindingsType> style{"test_style", BindingsType::BLENDER};
  SettingsCommandsTest() {
    style.add_option(BindingsType::BLENDER, "blender", "Blender", "", "");
    host.test_app.settings.register_setting(&style);
    // The host owns the plugin and `plugin` only borrows it. It has to be in `added` before
    // start_bus(), which hands the bus the plugins present at that moment.
    host.added.push_back(std::make_unique<ApplicationSettingsCommands>(host.app()));
    plugin = static_cast<ApplicationSettingsCommands *>(host.added.back().get());
    host.test_app.settings.m_live = true;  // changes reach the bus, as in the program
    host.start_bus();
  }
  // Depends on the order in which the plugin lists its commands: set first, toggle second.
  Command &set() { return *plugin->commands[0]; }
  Command &toggle() { return *plugin->commands[1]; }
  ApplicationSettings &settings() { return host.test_app.settings; }
};

TEST_F(SettingsCommandsTest, ResultsOfSetAndToggle) {
  struct Case {
    const char *line;
    // 1 is for a line with the wrong number of words. An unknown key or a refused value still
    // gives 0, so the message and `close` tell it from success.
    int32_t status;
    const char *message;
    bool close;
  };
  const Case cases[] = {
      {"set graphics_swapchain_fps_limit 90", 0, "ok", true},
      {"set graphics_swapchain_fps_limit", 1, "invalid syntax", false},
      {"set graphics_swapchain_fps_limit 90 now", 1, "invalid syntax", false},
      {"set Graphics_swapchain_vsync off", 0, "no command matched", false},
      {"set graphics_swapchain_vsync maybe", 0, "invalid argument: not a boolean", false},
      {"set graphics_swapchain_fps_limit 6x", 0, "invalid argument: invalid input string", false},
      {"set test_style hjkl", 0, "invalid argument: hjkl not a valid argument for test_style", false},
      {"set test_style BLENDER", 0, "ok", true},
      // Outside the range: refused, so no frame period divides by zero.
      {"set graphics_swapchain_fps_limit 0", 0, "invalid argument: 0 is outside 15 to 144", false},
      {"set export_jpeg_quality -5", 0, "invalid argument: -5 is outside 1 to 100", false},
      {"set graphics_swapchain_fps_limit 99999999999", 0, "invalid argument: number out of range", false},
      {"set graphics_flip_budget_ms nan", 0, "invalid argument: nan is outside 0 to 5", false},
      {"toggle export_jpeg_quality", 0, "Setting is not of type bool", false},
      {"toggle", 1, "invalid syntax", false},
      {"toggle no_such_key", 0, "no command matched", false},
  };
  for (const Case &c : cases) {
    // rfind with position 0 can match only at the start, so this is a prefix test that picks the
    // command for the line.
    Command &cmd = std::string(c.line).rfind("set", 0) == 0 ? set() : toggle();
    const CommandResult r = cmd.execute(c.line, host.app());
    EXPECT_EQ(r.status, c.status) << c.line;
    EXPECT_EQ(r.message, c.message) << c.line;
    EXPECT_EQ(r.close, c.close) << c.line;
  }
  // 90 comes from the first case: the later 6x, 0 and 99999999999 left it alone. The JPEG quality
  // still has its starting value, since both -5 and the toggle were refused.
  EXPECT_EQ(settings().graphics_swapchain_fps_limit.get(), 90);
  EXPECT_EQ(settings().export_jpeg_quality.get(), 80);
}

TEST_F(SettingsCommandsTest, ASetFiresOneChangeAndLogsTheAttempt) {
  pm_test::LogCapture capture;
  // Drops whatever the setup recorded, so the comparison below sees the hooks of this one command.
  host.hooks.log.clear();
  // The doubled spaces are deliberate: they must not count as empty words, and the logged key and
  // value come out without them.
  EXPECT_EQ(set().execute("set  graphics_swapchain_fps_limit  90", host.app()).message, "ok");
  EXPECT_EQ(host.hooks.log, (std::vector<std::string>{"setting graphics_swapchain_fps_limit"}));
  EXPECT_EQ(settings().graphics_swapchain_fps_limit.value_string(), "90");
  const auto texts = capture.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "try to set 'graphics_swapchain_fps_limit' to '90'"), texts.end());

  host.hooks.log.clear();
  EXPECT_EQ(set().execute("set graphics_swapchain_vsync maybe", host.app()).close, false);
  EXPECT_TRUE(host.hooks.log.empty());  // a refused value changes nothing
  EXPECT_EQ(capture.texts(spdlog::level::err).back(), "invalid argument: not a boolean");
}

TEST_F(SettingsCommandsTest, ToggleFlipsBoolsEachTime) {
  // The starting value is read rather than assumed, so the test holds whichever default the
  // setting has.
  const bool before = settings().graphics_swapchain_vsync.get();
  EXPECT_EQ(toggle().execute("toggle graphics_swapchain_vsync", host.app()).message, "ok");
  EXPECT_NE(settings().graphics_swapchain_vsync.get(), before);
  EXPECT_EQ(toggle().execute("toggle graphics_swapchain_vsync", host.app()).message, "ok");
  EXPECT_EQ(settings().graphics_swapchain_vsync.get(), before);
}

TEST_F(SettingsCommandsTest, CompletionsOfferKeysWithTheirTypes) {
  auto texts = [](const std::vector<Completion> &cs) {
    std::vector<std::string> t;
    for (const Completion &c : cs) t.push_back(c.text);
    return t;
  };
  const auto sets = set().completions("set graphics_s", host.app());
  // Both keys start with graphics_s. They come back with vsync before fps_limit, which is not
  // alphabetical order, and the comparison depends on that order.
  EXPECT_EQ(texts(sets), (std::vector<std::string>{"set graphics_swapchain_vsync", "set graphics_swapchain_fps_limit"}));
  EXPECT_EQ(sets[0].usage, "set graphics_swapchain_vsync <bool>");
  EXPECT_EQ(sets[0].arguments, "bool");
  // The usage is built from the reported argument text, so the wording of the range can change
  // without breaking this check.
  EXPECT_EQ(sets[1].usage, "set graphics_swapchain_fps_limit <" + sets[1].arguments + ">");
  // The frame limit has the same prefix but is no bool, so toggle does not offer it.
  EXPECT_EQ(texts(toggle().completions("toggle graphics_s", host.app())),
            (std::vector<std::string>{"toggle graphics_swapchain_vsync"}));
  // Once a value follows the key, the single completion is the line as typed.
  EXPECT_EQ(texts(set().completions("set graphics_swapchain_fps_limit 90", host.app())),
            (std::vector<std::string>{"set graphics_swapchain_fps_limit 90"}));
  // An empty key prefix offers nothing instead of the whole list, and toggle offers nothing after
  // a second word.
  EXPECT_TRUE(set().completions("set ", host.app()).empty());
  EXPECT_TRUE(toggle().completions("toggle a b", host.app()).empty());
}

}  // namespace
