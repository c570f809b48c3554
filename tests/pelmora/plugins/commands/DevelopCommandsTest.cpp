/*
 * Checks the develop commands on the selected photos: rotating, resetting groups of adjustments,
 * and stepping to the next or previous photo. A line goes through find(), which asks each command
 * whether it matches in the host's current workspace, and run() then executes the match. Effects
 * are read from the edits themselves and from the hook log, where each adjustment shows the photo,
 * a mask of the groups touched and "commit".
 */
#include <gtest/gtest.h>

#include "fake_command_host.h"
#include "pelmora/plugins/commands/DevelopCommands.h"
#include "scratch.h"

namespace {

using namespace pelmora;

struct DevelopCommandsTest : ::testing::Test {
  pm_test::FakeCommandHost host;
  std::filesystem::path dir = pm_test::fresh_folder("photos");
  Plugin *plugin;
  DevelopCommandsTest() {
    host.added.push_back(std::make_unique<plugins::commands::DevelopCommands>(host.app()));
    plugin = host.added.back().get();
    host.start_bus();
  }
  // Null means that no command fully matches in the current workspace. Tests use that to show that
  // a command isn't offered, so it's no error here.
  Command *find(const std::string &line) {
    for (auto &c : plugin->commands)
      if (c->match(line, host.app()) == FULL) return c.get();
    return nullptr;
  }
  CommandResult run(const std::string &line) {
    Command *c = find(line);
    // ASSERT macros only work in functions returning void, so the failure is recorded here and the
    // next line guards against the null pointer.
    EXPECT_NE(c, nullptr) << line;
    return c ? c->execute(line, host.app()) : CommandResult{};
  }
};

TEST_F(DevelopCommandsTest, NamesComeFromTheResetTable) {
  std::vector<std::string> names;
  // The cast below is unchecked: it holds only while every command of this plugin is a
  // FunctionCommand. The comparison also fixes the order of registration and of the aliases.
  for (auto &c : plugin->commands)
    for (const std::string &n : static_cast<FunctionCommand &>(*c).names) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"rotate_left", "rol", "rotate_right", "ror", "reset", "reset_all", "reset_crop",
                                             "reset_color_correction", "reset_cc", "reset_style", "reset_quality",
                                             "next", "previous", "prev"}));
}

TEST_F(DevelopCommandsTest, FourQuarterTurnsOfEachSelectedPhotoComeBack) {
  host.selected = {host.add_photo(dir, "a.nef"), host.add_photo(dir, "b.nef"), host.add_photo(dir, "c.nef")};
  const std::vector<int> expected = {8, 3, 6, 1};  // counter-clockwise from 1
  for (int turn = 0; turn < 4; ++turn) {
    EXPECT_EQ(run("rol").message, "ok");
    for (auto &e : host.selected) EXPECT_EQ(e->photo->get_orientation(), expected[turn]) << turn;
  }
  // Four turns of three photos give one committed adjustment per photo and turn. The rotation's
  // mask 0x80 is a single group, which lies inside the 0x380 that reset_crop touches.
  EXPECT_EQ(host.hooks.log.size(), 12u);
  EXPECT_EQ(host.hooks.log[0], "adjusted a.nef 0x80 commit");
  // After four turns the photo is back at 1, and a clockwise turn from there gives 6, the reverse
  // of the last step above (6 to 1).
  EXPECT_EQ(run("rotate_right").message, "ok");
  EXPECT_EQ(host.selected[0]->photo->get_orientation(), 6);
  // "rollback" does not begin the command "rol".
  EXPECT_EQ(find("rollback"), nullptr);
}

TEST_F(DevelopCommandsTest, ResetsTouchTheirGroupsOnly) {
  auto edit = host.add_photo(dir, "a.nef");
  host.selected = {edit};
  struct Case {
    const char *line;
    const char *hook;
    uint64_t modified_after;  // the lens group comes back when the lens correction is switched off
  };
  // A reset clears the bits of its mask: 0xffffff without 0x38 leaves 0xffffc7. The full resets
  // clear all 24 bits, and then bit 23 (0x800000) is set again.
  const Case cases[] = {{"reset_cc", "adjusted a.nef 0x38 commit", 0xffffc7},
                        {"reset_crop", "adjusted a.nef 0x380 commit", 0xfffc7f},
                        {"reset_style", "adjusted a.nef 0x1ffc00 commit", 0xe003ff},
                        {"reset_quality", "adjusted a.nef 0x7 commit", 0xfffff8},
                        {"reset", "adjusted a.nef 0xffffff commit", 0x800000},
                        {"reset_all", "adjusted a.nef 0xffffff commit", 0x800000}};
  for (const Case &c : cases) {
    host.hooks.log.clear();
    // Every case starts with all groups marked as modified, so a bit cleared outside the command's
    // own mask would show.
    edit->adjustments->m_modified_groups = 0xffffff;
    EXPECT_EQ(run(c.line).message, "ok") << c.line;
    EXPECT_EQ(host.hooks.log, (std::vector<std::string>{c.hook})) << c.line;
    EXPECT_EQ(edit->adjustments->m_modified_groups, c.modified_after) << c.line;
  }
}

TEST_F(DevelopCommandsTest, NoSelectionFiresNothing) {
  for (const char *line : {"rol", "ror", "reset", "reset_cc"}) {
    const CommandResult r = run(line);
    EXPECT_EQ(r.message, "No edit selected") << line;
    EXPECT_FALSE(r.close);
  }
  EXPECT_TRUE(host.hooks.log.empty());
}

TEST_F(DevelopCommandsTest, NextAndPreviousOnlyInDevelop) {
  // The host doesn't start in the develop workspace, so neither command matches until the
  // workspace is set to 2.
  EXPECT_EQ(find("next"), nullptr);
  EXPECT_EQ(find("prev"), nullptr);
  host.test_app.workspace = 2;
  EXPECT_EQ(run("next").message, "ok");
  EXPECT_EQ(run("prev").message, "ok");
  EXPECT_EQ(run("previous").message, "ok");
  EXPECT_EQ(host.hooks.log, (std::vector<std::string>{"next", "previous", "previous"}));
}

}  // namespace
