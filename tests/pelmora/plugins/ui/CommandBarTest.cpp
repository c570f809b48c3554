// The command bar over the program's real command plugins: completions, hints, Tab, Return,
// the keys that open and close it, and its popup.
#include <gtest/gtest.h>

#include "../commands/fake_command_host.h"
#include "pelmora/plugins/ui/CommandBar.h"
#include "pelmora/settings.h"
#include "pelmora/ui/components/CommandBar.h"
#include "support/log_capture.h"
#include "vunt/TextField.h"
#include "vunt_test_support.h"

namespace {

using namespace pelmora;
using BarPlugin = pelmora::plugins::ui::CommandBar;

// Keeps the order, so comparing the result checks the ranking as well as the set.
std::vector<std::string> texts(const std::vector<Completion> &cs) {
  std::vector<std::string> t;
  for (const Completion &c : cs) t.push_back(c.text);
  return t;
}

// Every command plugin in the program's order, the crash commands included, then the bar.
struct CommandBarTest : ::testing::Test {
  // Declared before `host`, so it is destroyed after it; the host holds a pointer to this Gui.
  vunt_test::WidgetFixture ui;
  pm_test::FakeCommandHost host;
  BarPlugin *bar;
  CommandBarTest() {
    host.gui_ptr = &ui.gui;
    host.add_command_plugins();
    // The bar comes after the command plugins because it gathers their commands when it is
    // constructed. A test that adds a plugin later therefore builds a second bar to see it.
    host.added.push_back(std::make_unique<BarPlugin>(host.app()));
    bar = static_cast<BarPlugin *>(host.added.back().get());
    host.start_bus();
  }
  ~CommandBarTest() override {
    host.added.clear();  // before the Gui and its popups
  }
  // Returns whether the bar consumed the event; false leaves it to others, such as the text field.
  bool key(SDL_Keycode k, uint16_t mod = 0) { return bar->input_event(vunt_test::key(k, true, mod)); }
  bool text(const char *t) { return bar->input_event(vunt_test::text_input(t)); }
  vunt::TextField &field() { return *bar->m_bar->m_search; }
  // Typing as the field does it: the text, then its change callback.
  void type(const std::string &t) {
    field().set_text(t);
    field().cursor = int32_t(t.size());
    field().on_change();
  }
  void layout() {
    // Set by hand so that the call below does a layout pass, which is also when closed popups
    // leave the Gui's list.
    ui.gui.relayout_pending = true;
    ui.gui.layout(ui.ctx);
  }
};

TEST_F(CommandBarTest, CompletionOrderFullFirstNewestFirstThenPartial) {
  struct Case {
    int workspace;
    const char *text;
    std::vector<std::string> completions;
  };
  // The text has to be a start of a name, not the reverse: "rollback" gets nothing although "rol"
  // is a command. The workspace filters too: "n" finds "next" in workspace 2 and nothing in 1.
  // After a full name and a space the argument is completed, so "autoexport o" gives both "on" and
  // "off".
  const std::vector<Case> cases = {
      {1, "", {}},
      {1, "export", {"export", "export_album"}},
      {2, "export", {"export"}},  // the album is a grid command
      {1, "rol", {"rol"}},
      {1, "rollback", {}},
      {1, "ro", {"rotate_left", "rol", "rotate_right", "ror"}},
      {1, "reset_c", {"reset_crop", "reset_color_correction", "reset_cc"}},
      {1, "autoexport o", {"autoexport on", "autoexport off"}},
      {2, "n", {"next"}},
      {1, "n", {}},
      {1, "seg", {"segfault"}},
      {1, "e", {"edit", "e", "export", "export_album"}},
  };
  for (const Case &c : cases) {
    host.test_app.workspace = c.workspace;
    EXPECT_EQ(texts(bar->collect_completions(c.text).completions), c.completions) << c.text;
  }
}

TEST_F(CommandBarTest, ReturnRunsOnlyAFullMatchOrItsSingleCompletion) {
  struct Case {
    const char *text;
    const char *runs;  // null: nothing
  };
  // A lone completion is accepted for an argument but not for a name. "autoexport of" fits just
  // "off" and runs as "autoexport off", while "seg" fits just "segfault" and is refused.
  const Case cases[] = {
      {"seg", nullptr},  // a start of a name runs nothing, however few names it fits
      {"res", nullptr},
      {"rollback", nullptr},
      {"autoexport o", nullptr},  // two arguments fit
      {"autoexport of", "autoexport off"},
      {"rol", "rol"},
      {"export", "export"},
      {"quit", "quit"},
      {"set graphics_swapchain_fps_limit 90", "set graphics_swapchain_fps_limit 90"},
      {"toggle graphics_swapchain_vs", "toggle graphics_swapchain_vsync"},
      // A full name whose arguments get no completion runs as typed and says what is wrong.
      {"autoexport yes", "autoexport yes"},
      {"toggle no_such_key", "toggle no_such_key"},
  };
  for (const Case &c : cases) {
    // Choosing is separate from running, so "quit" can stand in the table without being executed.
    const BarPlugin::Collected collected = bar->collect_completions(c.text);
    const std::optional<Completion> chosen = BarPlugin::runnable(collected, c.text);
    if (!c.runs) {
      EXPECT_FALSE(chosen) << c.text << " runs " << (chosen ? chosen->text : "");
    } else {
      // Has to be fatal, because the next line dereferences the optional.
      ASSERT_TRUE(chosen) << c.text;
      EXPECT_EQ(chosen->text, c.runs);
    }
  }
}

TEST_F(CommandBarTest, HintAndTab) {
  // The bar must be open first: field() reaches through `m_bar`, the open popup.
  ASSERT_TRUE(key(SDLK_F3));
  struct Case {
    const char *typed;
    const char *hint;
    const char *after_tab;
  };
  // The hint is what the completions share beyond the typed text, and Tab appends it. For "expo"
  // the shared start is "export", 6 characters, less the 4 typed, which leaves "rt". Where the
  // completions part right after the text, or there are none, the hint is empty and Tab changes
  // nothing.
  const Case cases[] = {
      {"expo", "rt", "export"},           // "export" and "export_album" share "export"
      {"export", "", "export"},           // they differ right after the text
      {"help_k", "eyboard", "help_keyboard"},
      {"autoexport o", "", "autoexport o"},
      {"autoexport of", "f", "autoexport off"},
      {"zzz", "", "zzz"},
      {"SET graph", "", "SET graph"},     // names are compared with their case
  };
  for (const Case &c : cases) {
    type(c.typed);
    EXPECT_EQ(field().hint_text, c.hint) << c.typed;
    field().on_tab();
    EXPECT_EQ(field().text, c.after_tab) << c.typed;
    EXPECT_EQ(field().hint_text, "") << c.typed;
    EXPECT_EQ(field().cursor, int32_t(field().text.size()));
  }
}

TEST_F(CommandBarTest, CommonPrefixFoldsAsciiCase) {
  std::vector<Completion> cs = {{nullptr, "theme Dark", {}, {}}, {nullptr, "theme dark", {}, {}},
                                {nullptr, "theme darker", {}, {}}};
  // "theme Dark" and "theme dark" count as equal through all 10 characters, and "theme darker" is
  // longer, so the prefix is 10. The bare "theme" added below cuts it to 5, and an empty list
  // gives 0.
  EXPECT_EQ(BarPlugin::longest_common_prefix(cs), 10u);
  cs.push_back({nullptr, "theme", {}, {}});
  EXPECT_EQ(BarPlugin::longest_common_prefix(cs), 5u);
  EXPECT_EQ(BarPlugin::longest_common_prefix({}), 0u);
}

TEST_F(CommandBarTest, ReturnShowsTheResultAndClosesOnSuccess) {
  pm_test::LogCapture capture;
  ASSERT_TRUE(key(SDLK_F3));
  // Its one completion is "segfault"; running that would end the test process.
  type("seg");
  field().on_submit();
  ASSERT_TRUE(bar->is_open());  // nothing ran: the process is still here
  type("nothing_like_this");
  field().on_submit();
  EXPECT_TRUE(bar->is_open());
  const auto info = capture.texts(spdlog::level::info);
  EXPECT_NE(std::find(info.begin(), info.end(), "no matches found: 'nothing_like_this'"), info.end());

  // A full name with a bad argument does run. Its failure is shown in the popup, and the bar stays
  // open for a correction.
  type("autoexport yes");
  field().on_submit();
  ASSERT_TRUE(bar->is_open());
  EXPECT_EQ(bar->m_bar->results_text(), "invalid argument: yes");
  EXPECT_EQ(bar->m_bar->m_status, 1);

  type("set graphics_swapchain_vsync maybe");
  field().on_submit();
  ASSERT_TRUE(bar->is_open());
  EXPECT_EQ(bar->m_bar->results_text(), "invalid argument: not a boolean");
  EXPECT_EQ(bar->input_layer, 1);

  type("set graphics_swapchain_fps_limit 90");
  field().on_submit();
  // Success closes the bar and returns the input layer at once, while the popup object stays in
  // the Gui's list until a layout pass.
  EXPECT_FALSE(bar->is_open());
  EXPECT_EQ(bar->input_layer, 0);
  EXPECT_EQ(host.test_app.settings.graphics_swapchain_fps_limit.get(), 90);
  layout();  // the popup goes after the next layout
  EXPECT_TRUE(ui.gui.popups.empty());
}

TEST_F(CommandBarTest, AThrowingCommandIsAResult) {
  struct Thrower : Plugin {
    explicit Thrower(Application *a) : Plugin(a, "Thrower") {
      auto c = std::make_shared<FunctionCommand>(-1, "explode");
      c->set_callback([](const std::string &, Application *) -> CommandResult { throw std::runtime_error("boom"); });
      commands.push_back(c);
    }
  };
  // Inserting moves the owning pointers and not the plugins, so `bar` stays valid. The second bar
  // is built afterwards in order to pick up "explode".
  host.added.insert(host.added.begin(), std::make_unique<Thrower>(host.app()));
  BarPlugin own(host.app());
  ASSERT_TRUE(own.input_event(vunt_test::key(SDLK_F3)));
  own.m_bar->m_search->set_text("explode");
  EXPECT_NO_THROW(own.process_command());
  ASSERT_TRUE(own.is_open());
  EXPECT_EQ(own.m_bar->results_text(), "Error: boom");
  // The popup belongs to the Gui, which outlives this local bar, and closing a popup reports back
  // to its plugin. Dismissing here settles that while the plugin still exists.
  own.dismiss();
}

TEST_F(CommandBarTest, KeysThatOpenAndClose) {
  struct Case {
    SDL_Keycode key;
    uint16_t mod;
    // Whether the key is consumed while the bar is closed, and while it is open. In these rows a
    // key consumed when closed opens the bar, and one consumed when open closes it.
    bool consumed_closed, consumed_open;
  };
  // Modifiers must match exactly, with left and right counting alike: Ctrl+Shift+P works with
  // mixed sides, and an added Alt spoils it. Escape and Ctrl+C mean something to an open bar
  // alone.
  const Case cases[] = {
      {SDLK_F3, 0, true, true},
      {SDLK_p, SDL_KMOD_LCTRL | SDL_KMOD_RSHIFT, true, true},
      {SDLK_F3, SDL_KMOD_LSHIFT, false, false},
      {SDLK_p, SDL_KMOD_LCTRL, false, false},
      {SDLK_p, SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT | SDL_KMOD_LALT, false, false},
      {SDLK_ESCAPE, 0, false, true},
      {SDLK_ESCAPE, SDL_KMOD_LCTRL, false, false},
      {SDLK_c, SDL_KMOD_RCTRL, false, true},
      {SDLK_c, SDL_KMOD_CTRL | SDL_KMOD_SHIFT, false, false},
      {SDLK_F3, SDL_KMOD_NUM | SDL_KMOD_CAPS, true, true},  // lock keys do not count
  };
  for (const Case &c : cases) {
    ASSERT_FALSE(bar->is_open());
    EXPECT_EQ(key(c.key, c.mod), c.consumed_closed) << c.key << "/" << c.mod;
    if (bar->is_open()) bar->dismiss();
    ASSERT_TRUE(key(SDLK_F3));
    EXPECT_EQ(bar->input_layer, 1);
    EXPECT_EQ(key(c.key, c.mod), c.consumed_open) << c.key << "/" << c.mod;
    EXPECT_EQ(bar->is_open(), !c.consumed_open) << c.key << "/" << c.mod;
    if (bar->is_open()) bar->dismiss();
    EXPECT_EQ(bar->input_layer, 0);
    // Lets the dismissed popups go, so that they do not pile up from row to row.
    layout();
  }
  // ':' toggles and is never typed; other text is not the bar's.
  EXPECT_TRUE(text(":"));
  EXPECT_TRUE(bar->is_open());
  EXPECT_EQ(field().text, "");
  EXPECT_FALSE(text("a"));
  EXPECT_TRUE(text(":"));
  EXPECT_FALSE(bar->is_open());
  // Key repeats toggle as well.
  SDL_Event repeat = vunt_test::key(SDLK_F3);
  // The bar was closed just above, so a toggle by the repeated key has to open it.
  repeat.key.repeat = true;
  EXPECT_TRUE(bar->input_event(repeat));
  EXPECT_TRUE(bar->is_open());
}

TEST_F(CommandBarTest, EveryWayOfClosingReturnsTheInputLayer) {
  // The toolkit closing the popup (Escape routed to it, an outside click, a close of its own).
  ASSERT_TRUE(key(SDLK_F3));
  layout();
  // Goes round the plugin's own dismiss(), so the plugin learns of the closing through the popup.
  ui.gui.close_popup(bar->m_bar);
  EXPECT_FALSE(bar->is_open());
  EXPECT_EQ(bar->input_layer, 0);

  ASSERT_TRUE(key(SDLK_F3));
  layout();
  // A press near the window's corner, outside the popup.
  ui.gui.handle_event(vunt_test::button(true, 1, 1));
  EXPECT_FALSE(bar->is_open());
  EXPECT_EQ(bar->input_layer, 0);
  EXPECT_TRUE(ui.gui.popups.empty());

  // A bar opened again before the old popup went keeps its own state.
  ASSERT_TRUE(key(SDLK_F3));
  // Escape closes the first popup, but it stays in the Gui's list until the layout below. Its late
  // removal must not reset the input layer that the second popup has taken.
  ASSERT_TRUE(key(SDLK_ESCAPE));
  ASSERT_TRUE(key(SDLK_F3));
  layout();
  EXPECT_TRUE(bar->is_open());
  EXPECT_EQ(bar->input_layer, 1);
  EXPECT_EQ(ui.gui.popups.size(), 1u);
}

TEST_F(CommandBarTest, ACommandThatIsNotValidIsLeftOut) {
  struct Nameless : Plugin {
    // A FunctionCommand given no name, which fails validation.
    explicit Nameless(Application *a) : Plugin(a, "Nameless") { commands.push_back(std::make_shared<FunctionCommand>(-1)); }
  };
  host.added.insert(host.added.begin(), std::make_unique<Nameless>(host.app()));
  // Has to start before the second bar is built, since the message is logged during construction.
  pm_test::LogCapture capture;
  BarPlugin own(host.app());
  EXPECT_EQ(own.m_commands.size(), bar->m_commands.size());
  EXPECT_EQ(capture.texts(spdlog::level::critical),
            (std::vector<std::string>{"Not registering command, as it does not validate."}));
}

TEST(CommandBarPopup, ListsCompletionsOneALine) {
  ui::components::CommandBar popup;
  popup.set_commands({});
  EXPECT_EQ(popup.results_text(), "");
  // Each text is followed by a newline, the last one too. Setting a result replaces the shown text
  // but leaves the three entries in place.
  popup.set_commands({{nullptr, "a", {}, {}}, {nullptr, "b c", {}, {}}, {nullptr, "d", {}, {}}});
  EXPECT_EQ(popup.results_text(), "a\nb c\nd\n");
  popup.set_results_text("ok");
  EXPECT_EQ(popup.results_text(), "ok");
  EXPECT_EQ(popup.entries().size(), 3u);
}

TEST(CommandBarPopup, SizeFollowsTheWindow) {
  struct Case {
    vunt::vec2 root, fitted;
    float max_height;
    vunt::vec2 at_least;
  };
  // The fitted minimum agrees with 30 % of each side but at least 300: 2000x1000 gives 600x300,
  // while 800x600 would give 240x180 and is raised to 300x300. The height limit agrees with 60 %
  // of the window's: 600 and 360.
  const Case cases[] = {{{2000, 1000}, {600, 300}, 600, {600, 300}}, {{800, 600}, {300, 300}, 360, {400, 300}}};
  for (const Case &c : cases) {
    // A fresh Gui for each window size, so no popup of the previous row takes part.
    vunt_test::WidgetFixture ui;
    ui.gui.set_root_size(c.root);
    auto *popup = static_cast<ui::components::CommandBar *>(
        ui.gui.add_popup(std::make_unique<ui::components::CommandBar>()));
    ui.gui.relayout_pending = true;
    ui.gui.layout(ui.ctx);
    EXPECT_EQ(popup->fitted_minimum, c.fitted);
    EXPECT_EQ(popup->max_size_request.y, c.max_height);
    EXPECT_GE(popup->size.x, c.at_least.x);
    EXPECT_GE(popup->size.y, c.at_least.y);
    EXPECT_LE(popup->size.y, c.max_height);
    // Centred in the window.
    EXPECT_NEAR(popup->pos.x + popup->size.x / 2, c.root.x / 2, 1);
  }
}

}  // namespace
