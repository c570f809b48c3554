/*
 * Runs command lines against a plugin attached to a fake host, then checks the returned result,
 * the calls and hooks the host recorded, and the files left on disk. The fixture puts the plugin
 * in the host, keeps a raw pointer to it and then starts the bus; a line is run by the first
 * command that fully matches it. The move_rejected tests work on real files in a scratch folder,
 * so they compare what stayed with what arrived in "rejected". The last test calls the rename
 * helper directly, without a host.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "fake_command_host.h"
#include "pelmora/plugins/commands/ApplicationCommands.h"
#include "pelmora/settings.h"
#include "scratch.h"
#include "support/log_capture.h"

namespace {

using namespace pelmora;
using namespace pelmora::plugins::commands;
namespace fs = std::filesystem;

struct ApplicationCommandsTest : ::testing::Test {
  pm_test::FakeCommandHost host;
  fs::path dir = pm_test::fresh_folder("photos");
  Plugin *plugin;
  ApplicationCommandsTest() {
    host.added.push_back(std::make_unique<ApplicationCommands>(host.app()));
    // The host owns the plugin. The raw pointer stays valid if the vector grows, because only the
    // unique_ptr moves, not the object.
    plugin = host.added.back().get();
    host.start_bus();
  }
  // A line that no command fully matches fails the test and yields an empty result, so a misspelt
  // command can't pass unnoticed.
  CommandResult run(const std::string &line) {
    for (auto &c : plugin->commands)
      if (c->match(line, host.app()) == FULL) return c->execute(line, host.app());
    ADD_FAILURE() << line;
    return {};
  }
  // The sidecar name is the whole photo name plus ".pma", so "a.nef" gets "a.nef.pma" beside it.
  std::shared_ptr<photo::Edit> photo(const std::string &name, bool rejected, bool sidecar) {
    auto e = host.add_photo(dir, name);
    e->rejected = rejected;
    if (sidecar) std::ofstream(dir / (name + ".pma")) << "{}";
    return e;
  }
};

TEST_F(ApplicationCommandsTest, NamesAndAliasesDoTheSame) {
  struct Case {
    const char *line;
    const char *call;
  };
  const Case cases[] = {{"grid", "workspace 1"},     {"g", "workspace 1"},       {"develop", "workspace 2"},
                        {"edit", "workspace 2"},     {"e", "workspace 2"},       {"d", "workspace 2"},
                        {"config", "workspace 4"},   {"settings", "workspace 4"}, {"quit", "quit"},
                        {"q", "quit"},               {"fullscreen", "fullscreen"}, {"fs", "fullscreen"}};
  for (const Case &c : cases) {
    // Cleared per case, so the comparison below proves exactly one host call for each alias.
    host.calls.clear();
    EXPECT_EQ(run(c.line).message, "ok") << c.line;
    EXPECT_EQ(host.calls, (std::vector<std::string>{c.call})) << c.line;
  }
  host.has_workspaces = false;
  const CommandResult r = run("config");
  EXPECT_EQ(r.message, "not available");
  EXPECT_FALSE(r.close);
}

TEST_F(ApplicationCommandsTest, BlenderChoosesTheBindingStyle) {
  // Starts from a style other than the expected one, so the 2 read back can only come from the
  // command.
  host.test_app.settings.bindings_type.m_value = BindingsType(4);
  EXPECT_EQ(run("blender").message, "ok");
  EXPECT_EQ(int(host.test_app.settings.bindings_type.get()), 2);
}

TEST_F(ApplicationCommandsTest, FullscreenKeysInEveryWorkspace) {
  for (int w : {1, 2, 4}) {
    host.test_app.workspace = w;
    // Only the scancode is filled in here and the keycode stays zero, so F11 has to be recognised
    // by its scancode.
    SDL_Event f11{};
    f11.type = SDL_EVENT_KEY_DOWN;
    f11.key.scancode = SDL_SCANCODE_F11;
    SDL_Event alt_return{};
    alt_return.type = SDL_EVENT_KEY_DOWN;
    alt_return.key.key = SDLK_RETURN;
    alt_return.key.scancode = SDL_SCANCODE_RETURN;
    alt_return.key.mod = SDL_KMOD_LALT;
    EXPECT_TRUE(plugin->input_event(f11));
    EXPECT_TRUE(plugin->input_event(alt_return));
  }
  // Three workspaces times two shortcuts: each press reached the host exactly once.
  EXPECT_EQ(host.calls.size(), 6u);
}

TEST_F(ApplicationCommandsTest, MoveRejectedWithoutAFolder) {
  const CommandResult r = run("move_rejected");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.message, "No folder opened");
  EXPECT_FALSE(r.close);
}

TEST_F(ApplicationCommandsTest, MoveRejectedMovesOnlyRejectedPhotosWithTheirSidecars) {
  // A sequence must be set first; without one the command stops at "No folder opened".
  host.seq = std::make_shared<photo::EditSequence>(dir, false, false, nullptr);
  auto gone = photo("a.nef", true, true);
  photo("b.nef", false, true);
  auto alone = photo("c.nef", true, false);
  auto mixed = photo("d.nef", true, false);
  auto second = std::make_shared<photo::Edit>(mixed->photo);
  mixed->photo->edits.push_back(second);  // one of its two edits is kept
  auto no_edits = photo("e.nef", true, false);
  no_edits->photo->edits.clear();  // edits not known: not a rejected photo
  host.developed = gone;

  pm_test::LogCapture capture;
  const CommandResult r = run("move_rejected");
  // The two are a.nef and c.nef. Photos are counted, not files, so the sidecar of a.nef adds
  // nothing to the number.
  EXPECT_EQ(r.message, "Moved 2 photos succesfully (0 failed).\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.close);
  EXPECT_TRUE(fs::exists(dir / "rejected" / "a.nef"));
  EXPECT_TRUE(fs::exists(dir / "rejected" / "a.nef.pma"));
  EXPECT_TRUE(fs::exists(dir / "rejected" / "c.nef"));
  for (const char *stays : {"b.nef", "b.nef.pma", "d.nef", "e.nef"}) EXPECT_TRUE(fs::exists(dir / stays)) << stays;
  EXPECT_FALSE(fs::exists(dir / "a.nef"));
  EXPECT_FALSE(fs::exists(dir / "a.nef.pma"));
  // The developed edit's sidecar is written before anything moves; the sequence closes after.
  EXPECT_EQ(host.hooks.log.front(), "leaving a.nef");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"close sequence"}));
  const auto texts = capture.texts(spdlog::level::info);
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Moved " + (dir / "a.nef").string() + " to " + (dir / "rejected" / "a.nef").string()),
            texts.end());
}

TEST_F(ApplicationCommandsTest, MoveRejectedNeverReplacesAndMovesNeitherFileOnAClash) {
  host.seq = std::make_shared<photo::EditSequence>(dir, false, false, nullptr);
  photo("a.nef", true, true);
  photo("b.nef", true, true);
  photo("c.nef", true, true);
  fs::create_directories(dir / "rejected");
  // The two clashes differ: for a.nef the photo's name is taken, for b.nef only the sidecar's.
  // Either one must keep both files of the pair in place, so only c.nef moves.
  std::ofstream(dir / "rejected" / "a.nef") << "older";
  std::ofstream(dir / "rejected" / "b.nef.pma") << "older";
  const CommandResult r = run("move_rejected");
  EXPECT_EQ(r.status, 1);
  // rfind with position 0 tests for a prefix; the reasons for the failures follow the line with
  // the counts.
  EXPECT_EQ(r.message.rfind("Moved 1 photos succesfully (2 failed).\n", 0), 0u) << r.message;
  EXPECT_NE(r.message.find("Cannot move " + (dir / "a.nef").string()), std::string::npos) << r.message;
  for (const char *stays : {"a.nef", "a.nef.pma", "b.nef", "b.nef.pma"}) EXPECT_TRUE(fs::exists(dir / stays)) << stays;
  std::ifstream older(dir / "rejected" / "a.nef");
  std::string content;
  older >> content;
  EXPECT_EQ(content, "older");
  EXPECT_TRUE(fs::exists(dir / "rejected" / "c.nef.pma"));
}

TEST_F(ApplicationCommandsTest, MoveRejectedReportsAFolderItCannotMake) {
  host.seq = std::make_shared<photo::EditSequence>(dir, false, false, nullptr);
  photo("a.nef", true, false);
  // A regular file holds the name the folder needs, so creating the directory fails and the photo
  // counts as failed.
  std::ofstream(dir / "rejected") << "a file";
  const CommandResult r = run("move_rejected");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.message.rfind("Moved 0 photos succesfully (1 failed).\nCannot create directory ", 0), 0u) << r.message;
  EXPECT_TRUE(fs::exists(dir / "a.nef"));
}

TEST(RenameNoReplace, RefusesAnExistingTarget) {
  const fs::path dir = pm_test::fresh_folder("rename");
  std::ofstream(dir / "a") << "a";
  std::ofstream(dir / "b") << "b";
  const auto clash = rename_no_replace(dir / "a", dir / "b");
  // An assertion that stops the test, because error() may only be read when the result holds no
  // success.
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().system_error, std::errc::file_exists);
  EXPECT_TRUE(fs::exists(dir / "a"));
  EXPECT_TRUE(rename_no_replace(dir / "a", dir / "c"));
  EXPECT_FALSE(fs::exists(dir / "a"));
}

}  // namespace
