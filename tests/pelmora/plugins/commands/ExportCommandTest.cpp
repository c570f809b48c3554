/*
 * Tests the export commands and the automatic exporter against a fake host that collects queued
 * exports, so no image has to be rendered. The manual commands take the selection, work out
 * quality and target path, and queue one job per photo. The automatic exporter instead listens to
 * bus events: it remembers the edit being developed and queues it when the user moves on. Both
 * fixtures register their plugin before starting the bus.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "fake_command_host.h"
#include "pelmora/plugins/commands/ExportCommand.h"
#include "pelmora/plugins/photo/AutoExporter.h"
#include "scratch.h"

namespace {

using namespace pelmora;
using pelmora::plugins::commands::album_file_name;
using pelmora::plugins::commands::ExportCommand;

struct ExportCommandTest : ::testing::Test {
  pm_test::FakeCommandHost host;
  std::filesystem::path dir = pm_test::fresh_folder("photos");
  Plugin *plugin;
  ExportCommandTest() {
    host.added.push_back(std::make_unique<ExportCommand>(host.app()));
    plugin = host.added.back().get();
    host.start_bus();
  }
  // Picks the command by its position, export first and export_album second, so the order of
  // registration matters. It calls execute directly and skips match, so these tests say nothing
  // about where a command is offered.
  CommandResult run(const std::string &line) {
    Command &c = *plugin->commands[line.rfind("export_album", 0) == 0 ? 1 : 0];
    return c.execute(line, host.app());
  }
};

TEST_F(ExportCommandTest, QualityFromTheLineOrTheSetting) {
  host.selected = {host.add_photo(dir, "a.nef"), host.add_photo(dir, "b.nef")};
  struct Case {
    const char *line;
    int quality;  // 0: refused
  };
  // A single argument must be a whole number from 1 to 100, so 0, -5, 300 and "9x" are refused.
  // With two arguments, as in "export 95 fast", the 95 is ignored and the setting's 80 applies.
  // Extra spaces before the number don't matter.
  const Case cases[] = {{"export", 80}, {"export 95", 95}, {"export 95 fast", 80}, {"export  100", 100},
                        {"export best", 0}, {"export 300", 0}, {"export 0", 0},    {"export -5", 0},
                        {"export 9x", 0}};
  for (const Case &c : cases) {
    host.queued.clear();
    const CommandResult r = run(c.line);
    if (c.quality == 0) {
      EXPECT_EQ(r.status, 1) << c.line;
      EXPECT_EQ(r.message.rfind("invalid argument: ", 0), 0u) << c.line << ": " << r.message;
      EXPECT_FALSE(r.close);
      EXPECT_TRUE(host.queued.empty()) << c.line;
      continue;
    }
    EXPECT_EQ(r.message, "ok") << c.line;
    // Stops the test on a wrong count, because the checks below index the first two entries.
    ASSERT_EQ(host.queued.size(), 2u) << c.line;
    for (const auto &q : host.queued) {
      EXPECT_EQ(q.settings.quality, c.quality) << c.line;
      EXPECT_EQ(q.settings.bit_depth, 8);
      EXPECT_TRUE(q.settings.save_exif);
    }
    // The target lies in an "export" folder beside the photo, and .jpg replaces the photo's
    // extension instead of being appended.
    EXPECT_EQ(host.queued[0].path, dir / "export" / "a.jpg");
    EXPECT_EQ(host.queued[1].path, dir / "export" / "b.jpg");
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "export"));
}

TEST_F(ExportCommandTest, NothingSelectedIsStillOkAndNoExporterIsNotAvailable) {
  EXPECT_EQ(run("export").message, "ok");
  // With a photo selected, "not available" can only be due to the missing exporter.
  host.selected = {host.add_photo(dir, "a.nef")};
  host.has_exporter = false;
  const CommandResult r = run("export");
  EXPECT_EQ(r.message, "not available");
  EXPECT_FALSE(r.close);
}

TEST_F(ExportCommandTest, AFolderThatCannotBeMadeIsAResultNotAnException) {
  host.selected = {host.add_photo(dir, "a.nef")};
  // Regular files hold both folder names, so creating either directory must fail.
  std::ofstream(dir / "export") << "a file where the folder would go";
  std::ofstream(dir / "export_album") << "a file where the folder would go";
  for (const char *line : {"export", "export_album trip"}) {
    CommandResult r;
    EXPECT_NO_THROW(r = run(line)) << line;
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_NE(r.message.find("Cannot create folder"), std::string::npos) << line << ": " << r.message;
    EXPECT_FALSE(r.close);
  }
  EXPECT_TRUE(host.queued.empty());
}

TEST_F(ExportCommandTest, AlbumNumbersFollowTheTileOrder) {
  // The host visits the selection in ascending tile order: tiles 2, 5, 7.
  host.selected = {host.add_photo(dir, "tile2.nef"), host.add_photo(dir, "tile5.nef"), host.add_photo(dir, "tile7.nef")};
  EXPECT_EQ(run("export_album trip").message, "ok");
  ASSERT_EQ(host.queued.size(), 3u);
  EXPECT_EQ(host.queued[0].path, dir / "export_album" / "trip_001.jpg");
  EXPECT_EQ(host.queued[0].edit->name, "tile2.nef");
  EXPECT_EQ(host.queued[1].path, dir / "export_album" / "trip_002.jpg");
  EXPECT_EQ(host.queued[2].path, dir / "export_album" / "trip_003.jpg");
  EXPECT_EQ(host.queued[2].settings.quality, 80);

  // Only the first word after the command becomes the album name, and the counter starts at 001
  // again for each run.
  host.queued.clear();
  EXPECT_EQ(run("export_album my trip").message, "ok");
  EXPECT_EQ(host.queued[0].path.filename(), "my_001.jpg");
}

TEST(AlbumFileName, KeepsCounterAndExtensionAndStaysInTheFolder) {
  EXPECT_EQ(album_file_name("trip", 1), "trip_001.jpg");
  // The counter is padded to three digits but not limited to them.
  EXPECT_EQ(album_file_name("trip", 1000), "trip_1000.jpg");
  EXPECT_EQ(album_file_name("../up", 2), ".._up_002.jpg");  // no separator left
  const std::string long_name(200, 'x');
  const std::string cut = album_file_name(long_name, 7);
  // 91 bytes of the name plus the 8 of "_007.jpg". Only the name is shortened, since losing the
  // counter would give two photos the same file.
  EXPECT_EQ(cut.size(), 99u);
  EXPECT_EQ(cut.substr(cut.size() - 8), "_007.jpg");
  EXPECT_NE(album_file_name(long_name, 7), album_file_name(long_name, 8));
  // A cut never splits a character: "ä" is two bytes.
  std::string umlauts;
  // 60 characters make 120 bytes. Cutting at 91 would end inside the 46th character, so the cut
  // has to fall on an even byte count, such as 90.
  for (int i = 0; i < 60; ++i) umlauts += "\xc3\xa4";
  const std::string u = album_file_name(umlauts, 1);
  EXPECT_LE(u.size(), 99u);
  EXPECT_EQ(u.substr(0, u.size() - 8).size() % 2, 0u);
}

TEST_F(ExportCommandTest, AlbumWithoutANameOpensTheAlbumPopup) {
  EXPECT_EQ(run("export_album").message, "ok");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"album ui"}));
  host.has_workspaces = false;
  EXPECT_EQ(run("export_album").message, "not available");
}

// The same workspace is used for both checks: export still matches there while export_album
// doesn't.
TEST_F(ExportCommandTest, AlbumIsOfferedInTheGridOnly) {
  host.test_app.workspace = 2;
  EXPECT_EQ(plugin->commands[1]->match("export_album", host.app()), NONE);
  EXPECT_EQ(plugin->commands[0]->match("export", host.app()), FULL);
}

// Drives the exporter through bus events and reads what it queued. The pointer has the concrete
// type because the tests set export_automatic on it.
struct AutoExporterTest : ::testing::Test {
  pm_test::FakeCommandHost host;
  std::filesystem::path dir = pm_test::fresh_folder("photos");
  plugins::photo::AutoExporter *auto_exporter;
  AutoExporterTest() {
    host.added.push_back(std::make_unique<plugins::photo::AutoExporter>(host.app()));
    auto_exporter = static_cast<plugins::photo::AutoExporter *>(host.added.back().get());
    host.start_bus();
  }
  // The queue isn't cleared between the steps of a test, so the expected lists grow from one check
  // to the next.
  std::vector<std::string> exported() {
    std::vector<std::string> out;
    for (const auto &q : host.queued) out.push_back(q.edit->name);
    return out;
  }
};

TEST_F(AutoExporterTest, ExportsTheEditBeingLeftOnce) {
  auto a = host.add_photo(dir, "a.nef"), b = host.add_photo(dir, "b.nef"), c = host.add_photo(dir, "c.nef");
  pelmora::EventBus &bus = *host.bus;
  // Off: nothing, whatever happens.
  bus.e_develop_edit_opened(a);
  bus.e_develop_edit_opened(b);
  bus.e_workspace_entered_grid();
  EXPECT_TRUE(exported().empty());

  // b was opened while the setting was off and is still exported when left: the open edit is
  // tracked whatever the setting says.
  auto_exporter->export_automatic.set(true);
  bus.e_develop_edit_opened(c);  // leaves b
  EXPECT_EQ(exported(), (std::vector<std::string>{"b.nef"}));
  EXPECT_EQ(host.queued[0].path, dir / "export" / "b.jpg");
  EXPECT_EQ(host.queued[0].settings.quality, 80);

  bus.e_workspace_entered_grid();  // leaves c
  bus.e_workspace_entered_grid();  // c was exported already
  bus.e_develop_edit_opened(a);    // nor again when the next edit opens
  EXPECT_EQ(exported(), (std::vector<std::string>{"b.nef", "c.nef"}));

  // A rejected edit: not on the next photo, but on the way to the grid.
  a->rejected = true;
  bus.e_develop_edit_opened(b);
  EXPECT_EQ(exported().size(), 2u);
  b->rejected = true;
  bus.e_workspace_entered_grid();
  // b had been exported near the start; opening it again makes it due once more.
  EXPECT_EQ(exported().back(), "b.nef");

  // A refilter drops the edit without exporting it.
  bus.e_develop_edit_opened(c);
  // After this event the exporter has forgotten c, so opening a queues nothing. The grid event
  // then exports a, although it's still rejected.
  bus.e_app_sequence_changed();
  bus.e_develop_edit_opened(a);
  bus.e_workspace_entered_grid();
  EXPECT_EQ(exported(), (std::vector<std::string>{"b.nef", "c.nef", "b.nef", "a.nef"}));
}

TEST_F(AutoExporterTest, CommandSwitchesTheSetting) {
  Command &cmd = *auto_exporter->commands[0];
  struct Case {
    const char *line;
    int32_t status;
    const char *message;
    bool value_after;
  };
  // Each case starts from the value the previous one left. No argument or more than one changes
  // nothing and still answers "ok", while a single unknown word is refused. Case counts, so "On"
  // is an error.
  const Case cases[] = {{"autoexport on", 0, "ok", true},      {"autoexport false", 0, "ok", false},
                        {"autoexport true", 0, "ok", true},    {"autoexport yes", 1, "invalid argument: yes", true},
                        {"autoexport", 0, "ok", true},         {"autoexport off now", 0, "ok", true},
                        {"autoexport off", 0, "ok", false},    {"autoexport On", 1, "invalid argument: On", false}};
  for (const Case &c : cases) {
    const CommandResult r = cmd.execute(c.line, host.app());
    EXPECT_EQ(r.status, c.status) << c.line;
    EXPECT_EQ(r.message, c.message) << c.line;
    EXPECT_EQ(auto_exporter->export_automatic.get(), c.value_after) << c.line;
  }
  // Completions need at least one typed letter of the argument. They offer on and off only,
  // although true and false are accepted too.
  const auto o = cmd.completions("autoexport o", host.app());
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].text, "autoexport on");
  EXPECT_EQ(o[1].text, "autoexport off");
  EXPECT_EQ(o[0].usage, "autoexport <on|off>");
  EXPECT_TRUE(cmd.completions("autoexport", host.app()).empty());
  EXPECT_TRUE(cmd.completions("autoexport ", host.app()).empty());
}

}  // namespace
