/*
 * Tests the help, debug and overlay code. Help output is compared for chosen workspaces and
 * binding styles, using a small plugin whose shortcuts are known. The debug commands are driven by
 * key events and command lines, and their effects are read from the debug bits, the GUI settings
 * and the host's logs. The overlay functions need no host: they turn plain inputs into text, lines
 * and a panel size, so they are called directly.
 */
#include <gtest/gtest.h>

#include "corvane/gpu/ShaderDebugBits.h"
#include "fake_command_host.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/plugins/commands/DebugCommands.h"
#include "pelmora/plugins/commands/DebugOverlay.h"
#include "pelmora/plugins/commands/HelpCommands.h"
#include "pelmora/settings.h"
#include "support/fake_window_system.h"
#include "vunt/Container.h"
#include "vunt/Gui.h"

namespace {

using namespace pelmora;
using namespace pelmora::plugins::commands;

// A plugin with shortcuts for several workspaces and styles.
struct Bindings : Plugin {
  explicit Bindings(Application *app) : Plugin(app, "Bindings") {
    // The context is a mask of workspaces: 1 is the grid, 2 is develop, and all bits set means
    // everywhere. The first field of each key combination is a mask in the same manner, but for
    // binding styles.
    auto add = [this](uint32_t context, const char *description, std::initializer_list<KeyCombination> keys) {
      shortcuts.push_back(std::make_shared<KeyboardShortcut>(context, description, keys, [](Application *) {}));
    };
    add(2, "develop only", {{0xFFFFFFFF, 0, KEY_BY_KEYCODE, SDLK_e, {}}});
    add(0xFFFFFFFF, "everywhere", {{0xFFFFFFFF, SDL_KMOD_CTRL, KEY_BY_KEYCODE, SDLK_s, {}},
                                   {0xFFFFFFFF, 0, KEY_BY_KEYCODE, SDLK_F2, {}}});
    add(1, "grid in style 4", {{4, 0, KEY_BY_KEYCODE, SDLK_j, {}}});
    // One shortcut with a different key per style: help must list K in style 2 and L in style 4,
    // never both.
    add(1, "grid in style 2 or 4", {{2, 0, KEY_BY_KEYCODE, SDLK_k, {}}, {4, 0, KEY_BY_KEYCODE, SDLK_l, {}}});
  }
};

struct HelpTest : ::testing::Test {
  pm_test::FakeCommandHost host;
  // HelpCommands has to be added last, because help() and the version test take their commands
  // from the last plugin.
  HelpTest() {
    host.added.push_back(std::make_unique<Bindings>(host.app()));
    host.added.push_back(std::make_unique<DebugCommands>(host.app(), false));
    host.added.push_back(std::make_unique<HelpCommands>(host.app()));
    host.start_bus();
  }
  Command &help() { return *host.added.back()->commands[0]; }
};

TEST_F(HelpTest, KeyboardHelpPerWorkspaceAndStyle) {
  auto &style = host.test_app.settings.bindings_type;
  struct Case {
    int workspace;
    int style;
    const char *text;
  };
  // Lines follow the order in which the shortcuts were added, and a shortcut with no key for the
  // current style is left out altogether. In the grid with style 4, J and L appear but K doesn't.
  // The debug plugin is registered as well, yet its shortcuts stay hidden here.
  const Case cases[] = {
      {2, 2, "E: develop only\nCtrl+S, or F2: everywhere\n"},
      {1, 2, "Ctrl+S, or F2: everywhere\nK: grid in style 2 or 4\n"},
      {1, 4, "Ctrl+S, or F2: everywhere\nJ: grid in style 4\nL: grid in style 2 or 4\n"},
      {4, 1, "Ctrl+S, or F2: everywhere\n"},
  };
  for (const Case &c : cases) {
    host.test_app.workspace = c.workspace;
    // The style is written straight into the setting's stored value, without going through set().
    style.m_value = BindingsType(c.style);
    const CommandResult r = help().execute("help_keyboard", host.app());
    EXPECT_EQ(r.message, c.text) << c.workspace << "/" << c.style;
    EXPECT_FALSE(r.close);
  }
}

TEST_F(HelpTest, DebugShortcutsOnlyWhenAskedFor) {
  host.test_app.workspace = 4;
  EXPECT_EQ(help().execute("help_keyboard", host.app()).message.find("print ui tree"), std::string::npos);
  host.test_app.settings.debug_help_keyboard_debug.set(true);
  const std::string text = help().execute("help_keyboard", host.app()).message;
  // Key names of scancodes need the video subsystem's key map, which tests go without.
  EXPECT_NE(text.find(": print ui tree\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Alt+"), std::string::npos) << text;
  EXPECT_NE(text.find(": render jobs\n"), std::string::npos) << text;
}

TEST_F(HelpTest, VersionHasThreePiecesUnderBothNames) {
  Command &version = *host.added.back()->commands[1];
  const CommandResult a = version.execute("version", host.app());
  const CommandResult b = version.execute("help_version", host.app());
  EXPECT_EQ(a.message, b.message);
  EXPECT_FALSE(a.close);
  // The prefix ends at the second opening bracket, so the text inside that bracket isn't compared.
  EXPECT_EQ(a.message.rfind("Pelmora: 1.2.3 (abcdef0) (", 0), 0u) << a.message;
  EXPECT_NE(a.message.find("\nCorvane: 1.2.3 (abcdef0) ("), std::string::npos);
  EXPECT_NE(a.message.find(")\n\n"), std::string::npos);
  EXPECT_EQ(version.match("help_version", host.app()), FULL);
}

// Collects the first name of each command and leaves out the aliases. The cast is unchecked and
// needs every command to be a FunctionCommand.
std::vector<std::string> names_of(const Plugin &p) {
  std::vector<std::string> out;
  for (const auto &c : p.commands) out.push_back(static_cast<const FunctionCommand &>(*c).names.front());
  return out;
}

TEST(DebugCommands, CrashCommandsOnlyInDebugBuilds) {
  pm_test::FakeCommandHost host;
  const std::vector<std::string> common = {"print_ui_tree", "render_ui_tree", "reload_shader", "print_jobs",
                                           "print_jobs_(debug_info)", "render_jobs", "print_alive_resources_by_name",
                                           "print_alive_resources", "print_dead_resources", "render_resources",
                                           "snapshot_dot", "debug_msd", "stacktrace", "reload_dir"};
  // The second argument stands in for the kind of build, so one test binary can check both lists.
  DebugCommands release(host.app(), false);
  EXPECT_EQ(names_of(release), common);
  DebugCommands debug(host.app(), true);
  std::vector<std::string> all = common;
  // trap goes to the front and segfault to the end, so the other commands keep their order in both
  // lists.
  all.insert(all.begin(), "trap");
  all.push_back("segfault");
  EXPECT_EQ(names_of(debug), all);
  EXPECT_EQ(debug.commands.front()->match("trap", host.app()), NONE);  // develop only
  // Without the argument the plugin must follow the build itself. Comparing the two truth values
  // makes this line hold in debug and release builds alike.
  EXPECT_EQ(k_debug_build, names_of(DebugCommands(host.app())).back() == "segfault");
}

// Adds a GUI on a fake window system, which the host reaches through gui_ptr. The debug bits live
// outside the fixture and would carry over from one test to the next, so the constructor clears
// both words.
struct DebugTest : ::testing::Test {
  pm_test::FakeCommandHost host;
  // Must stay above gui: members are built in the order of declaration, and gui is constructed
  // from it.
  test_support::FakeWindowSystem system;
  vunt::Gui gui{nullptr, system};
  DebugCommands *debug;
  DebugTest() {
    gui.root = std::make_unique<vunt::Container>();
    host.gui_ptr = &gui;
    host.added.push_back(std::make_unique<DebugCommands>(host.app(), false));
    debug = static_cast<DebugCommands *>(host.added.back().get());
    host.start_bus();
    app_debug_bits() = 0;
    corvane::gpu::set_shader_debug_bits(0);
  }
  ~DebugTest() override { corvane::gpu::set_shader_debug_bits(0); }
  // Fills in scancode and keycode, so shortcuts bound by either can match. The result tells
  // whether the plugin consumed the key.
  bool press(SDL_Scancode scancode, uint16_t mod) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = scancode;
    e.key.key = SDL_GetKeyFromScancode(scancode);
    e.key.mod = mod;
    return debug->input_event(e);
  }
  CommandResult run(const std::string &line) {
    for (auto &c : debug->commands)
      if (c->match(line, host.app()) == FULL) return c->execute(line, host.app());
    ADD_FAILURE() << line;
    return {};
  }
};

TEST_F(DebugTest, DigitShortcutsFlipTheBits) {
  // Digit n flips bit n, so 3 gives 1 << 3 = 8 and a second press clears it. The second press uses
  // the right Ctrl key: either side counts.
  EXPECT_TRUE(press(SDL_SCANCODE_3, SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT));
  EXPECT_EQ(app_debug_bits(), 8u);
  EXPECT_TRUE(press(SDL_SCANCODE_3, SDL_KMOD_RCTRL | SDL_KMOD_LSHIFT));
  EXPECT_EQ(app_debug_bits(), 0u);
  EXPECT_TRUE(press(SDL_SCANCODE_0, SDL_KMOD_CTRL | SDL_KMOD_SHIFT));
  EXPECT_EQ(app_debug_bits(), 1u);
  host.hooks.log.clear();
  // With Alt added, the digit acts on the shader bits and leaves the application bits alone.
  // Changing shader bits also reports an adjustment of all groups, so that the picture is rendered
  // again.
  EXPECT_TRUE(press(SDL_SCANCODE_1, SDL_KMOD_CTRL | SDL_KMOD_SHIFT | SDL_KMOD_ALT));
  EXPECT_EQ(corvane::gpu::get_shader_debug_bits(), 2u);
  EXPECT_EQ(app_debug_bits(), 1u);
  EXPECT_EQ(host.hooks.log, (std::vector<std::string>{"adjusted - 0xffffff commit"}));  // no photo focused
  EXPECT_TRUE(gui.redraw_pending);
}

TEST_F(DebugTest, RenderUiTreeCyclesBothModes) {
  std::vector<std::pair<uint32_t, int32_t>> seen;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(run("render_ui_tree").message, "ok");
    seen.push_back({gui.settings.debug_draw, gui.settings.debug_layout});
  }
  // Both settings advance together, and the third run returns them to 0, which switches the
  // drawing off.
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, int32_t>>{{1, 2}, {2, 4}, {0, 0}}));
}

TEST_F(DebugTest, ReloadShaderOnlyInDevelopAndOnlyAfterALoad) {
  EXPECT_FALSE(press(SDL_SCANCODE_F5, 0));  // the grid
  host.test_app.workspace = 2;
  host.reload_fails = true;
  // The key counts as consumed even though the load fails. What the failure holds back is the
  // adjustment that would render again.
  EXPECT_TRUE(press(SDL_SCANCODE_F5, 0));
  EXPECT_TRUE(host.hooks.log.empty());  // nothing rendered again after a failed load
  host.reload_fails = false;
  EXPECT_EQ(run("reload_shader").message, "ok");
  EXPECT_EQ(host.hooks.log, (std::vector<std::string>{"adjusted - 0xffffff commit"}));
  // Two loads were tried, the failed one and the good one; the press in the grid never got that
  // far.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reload shaders", "reload shaders"}));
}

TEST_F(DebugTest, ReloadDirResults) {
  // refresh_dir is another name for reload_dir.
  CommandResult r = run("refresh_dir");
  EXPECT_EQ(r.message, "No directory opened");
  EXPECT_FALSE(r.close);
  host.seq = std::make_shared<photo::EditSequence>("/nowhere", false, false, nullptr);
  host.hooks.log.clear();
  r = run("reload_dir");
  EXPECT_EQ(r.message, "Reloaded");
  // The order matters: listeners hear "unloading" before the folder is read again and "changed"
  // afterwards.
  EXPECT_EQ(host.hooks.log, (std::vector<std::string>{"unloading", "changed"}));
  host.rescan_result = corvane::Error("photo", "Cannot walk /nowhere");
  r = run("reload_dir");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.message.rfind("Error", 0), 0u) << r.message;
}

TEST_F(DebugTest, StacktraceStaysInTheBar) {
  const CommandResult r = run("bt");
  // With close false the command bar stays open, so the trace can be read.
  EXPECT_FALSE(r.close);
  EXPECT_FALSE(r.message.empty());
}

TEST_F(DebugTest, JobEventsAreHeardOnlyAfterTheSettingFirstChanged) {
  auto &subscribers = host.bus->subscribers;
  auto in_jobs = [&] {
    const auto &jobs = subscribers[1];  // group 0x2
    return std::find(jobs.begin(), jobs.end(), debug) != jobs.end();
  };
  EXPECT_FALSE(in_jobs());
  host.test_app.settings.m_live = true;
  // Setting the value to false is enough to subscribe: the change itself counts, not the value.
  // The value then decides whether a finished job asks for a redraw, as the two events below show.
  host.test_app.settings.debug_rerender_job_events.set(false);
  EXPECT_TRUE(in_jobs());
  gui.redraw_pending = false;
  host.bus->e_jobs_job_finished(nullptr);
  EXPECT_FALSE(gui.redraw_pending);
  host.test_app.settings.debug_rerender_job_events.set(true);
  host.bus->e_jobs_job_finished(nullptr);
  EXPECT_TRUE(gui.redraw_pending);
}

TEST(DebugOverlay, HighlightRecoveryLines) {
  struct Case {
    uint64_t bits;
    const char *text;
  };
  // Some bits act in combination. Bit 0 hides the others, so 0x3 prints only the "disabled" line.
  // Bit 1 with bit 2 or 3 replaces bit 1's own text, as for 0x6 and 0xa. Bits 4 and 2 are
  // independent, so 0x14 prints both texts in a row, bit 4 first. Bits without a meaning here,
  // such as 0x40, print nothing.
  const Case cases[] = {
      {0x3, " -> hightlight recovery disabled Bits[0]"},
      {0x2, " -> highlight_recovery: show near-clipping color channels Bits[1]"},
      {0xa, " -> highlight_recovery: show non-clipping highlights [0.3 - 0.99] only Bits[1,3]"},
      {0x6, " -> highlight_recovery: show non-clipping colors only Bits[1,2]"},
      {0x14, " -> highlight_recovery: experiment: push ref_color to white Bits[4] -> highlight_recovery: show "
             "hsv_weight Bits[2]"},
      {0x8, " -> highlight_recovery: show ref_color Bits[3]"},
      {0x20, " -> highlight_recovery: enable blend to white Bits[5]"},
      {0x40, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(highlight_recovery_text(c.bits), c.text) << c.bits;
}

TEST(DebugOverlay, TextForChosenBits) {
  OverlayInputs in;
  EXPECT_EQ(debug_overlay_text(in), "");
  // Any one input switches the overlay on; both bit words are then printed in full, as 32 binary
  // digits, even when they are zero.
  in.jobs = true;
  EXPECT_EQ(debug_overlay_text(in), "debug bits: " + std::string(32, '0') + "\nshader debug bits: " +
                                        std::string(32, '0') + "\n\nView stats:\n");
  in = {};
  in.shader_bits = 0x40;
  const std::string t = debug_overlay_text(in);
  // 0x40 is bit 6: 25 zeros and the seven digits 1000000 make up the 32.
  EXPECT_NE(t.find("shader debug bits: " + std::string(25, '0') + "1000000\n\n\n\nView stats"), std::string::npos) << t;

  in = {};
  in.resources = true;
  in.tracker_report = "3 resources\n";
  // Zeroed, so the fields not set below, such as the start of the CPU time, count as 0. The inputs
  // refer to stats and stats to this array, so both must live until the text is built.
  bgfx::ViewStats views[2] = {};
  std::snprintf(views[0].name, sizeof views[0].name, "ui");
  views[0].cpuTimeEnd = 2500000;  // 2.5 ms in ns
  views[0].gpuTimeBegin = 7000000;  // the GPU's own clock
  // The duration is the difference, 7400000 - 7000000 = 400000 ns, printed as 400.0us. The large
  // start value would show up if the end alone were used.
  views[0].gpuTimeEnd = 7400000;
  views[0].gpuFrameNum = 9;
  std::snprintf(views[1].name, sizeof views[1].name, "thumbnail");
  views[1].view = 1;
  views[1].cpuTimeEnd = 100000;  // not yet measured on the GPU
  bgfx::Stats stats;
  stats.numTextures = 12;
  stats.numDraw = 40;
  // 3 << 20 bytes print as 3.00 MB, so a megabyte is 2^20 bytes here.
  stats.textureMemoryUsed = 3 << 20;
  stats.rtMemoryUsed = 1 << 20;
  stats.numViews = 2;
  stats.viewStats = views;
  in.stats = &stats;
  in.live_textures = 5;
  in.live_frame_buffers = 2;
  const std::string r = debug_overlay_text(in);
  // The second view has no GPU measurement, so its column holds a dash and not 0.0us, which would
  // read as a real time.
  for (const char *line : {"\nResources\n\n3 resources\nbgfx stats:\n", "  textures    :   12/   0\n",
                           "  draw calls  :   40\n", "  textures mem:   3.00 MB\n", "  rt       mem:   1.00 MB\n",
                           "  gpu::Texture: 5\n", "  gpu::FrameBuffer: 2\n",
                           "  0 ui                      400.0us GPU     2500.0us CPU\n",
                           "  1 thumbnail                   -   GPU      100.0us CPU\n", "Wait submit:      0.0us\n"})
    EXPECT_NE(r.find(line), std::string::npos) << line << " in\n" << r;
  EXPECT_EQ(r.find("  memory"), std::string::npos);  // the layer gives no maximum
}

TEST(DebugOverlay, LinesAndPanel) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line\n";
  // 200 lines are cut to 128, the most the overlay takes.
  EXPECT_EQ(overlay_lines(text).size(), 128u);
  // The empty line in the middle counts, which keeps the spacing of the text.
  EXPECT_EQ(overlay_lines("a\n\nb").size(), 3u);
  // Three lines of 11 plus 18 give a height of 51, and the width of 100 grows by 20 to 120.
  const OverlayPanel p = overlay_panel(3, 100);
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 52);
  EXPECT_EQ(p.width, 120);
  EXPECT_EQ(p.height, 3 * 11 + 18);
}

}  // namespace
