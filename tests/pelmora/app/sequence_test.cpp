// Opening folders and photos in a real Application (SDL's dummy driver): the sequence, its hooks,
// rescans, the start-up scan through the main thread, drops, pausing and the release at shutdown.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_test.h"
#include "child_process.h"
#include "corvane/engine.h"
#include "corvane/engine_memory_pools.h"
#include "pelmora/application.h"
#include "pelmora/application_discover_photos.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/photo/Sidecar.h"
#include "pelmora/plugin.h"
#include "support/log_capture.h"

namespace pelmora {
namespace {

// Writes the sequence and edit hooks it receives, in order.
struct HookRecorder : Plugin {
  // The mask asks for the app and edit event groups, which are the two that the overridden hooks
  // below belong to. A hook from another group would also need its group added here.
  explicit HookRecorder(Application *app) : Plugin(app, "hooks") { event_mask = EVENT_GROUP_APP | EVENT_GROUP_EDIT; }
  void e_app_sequence_filter_changed() override { log.push_back("filter changed"); }
  void e_app_sequence_unloading() override {
    log.push_back("unloading");
    // The callback runs inside the hook, so a test can look at the application at the very moment
    // the old sequence is announced. It is empty by default and then skipped.
    if (on_unloading) on_unloading();
  }
  void e_app_sequence_changed() override { log.push_back("changed"); }
  void e_edit_photo_unloaded(PhotoRef photo) override { log.push_back("photo unloaded " + photo->path.filename().string()); }
  void e_edit_unloaded(EditRef edit) override { log.push_back("edit unloaded " + edit->name); }
  std::vector<std::string> log;
  std::function<void()> on_unloading;
};

// Each test starts with a folder of three photo files, an empty folder and a recorder plugged into
// the application, so the hook log begins empty and holds just what the test itself triggers.
class SequenceTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    std::filesystem::create_directories(root / "photos");
    std::filesystem::create_directories(root / "empty");
    for (const char *name : {"a.nef", "b.nef", "c.nef"}) photo_file(name);
    app->plugins.push_back(std::make_unique<HookRecorder>(app.get()));
    // The application owns the recorder and this pointer only borrows it, so it must not be used
    // after app.reset(). The event bus is handed its plugin list again below, because the recorder
    // was added after the base SetUp had finished.
    hooks = static_cast<HookRecorder *>(app->plugins.back().get());
    app->event_bus->set_plugins(app->plugin_pointers());
  }
  std::filesystem::path photo_file(const std::string &name) {
    const auto p = root / "photos" / name;
    // The content is 20000 zero bytes, so these photos can be listed, rated and saved, but no test
    // here may expect an image from them. The temporary stream closes the file at the end of the
    // statement, before the path is returned.
    std::ofstream(p, std::ios::binary) << std::string(20000, '\0');
    return p;
  }

  HookRecorder *hooks = nullptr;
  // Hook order of a full switch to another folder. A rescan of the same folder differs: it has no
  // "filter changed" entry.
  const std::vector<std::string> k_switch = {"unloading", "filter changed", "changed"};
};

TEST_F(SequenceTest, OpeningAFolderInstallsItOnceWithThreeHooks) {
  EXPECT_EQ(app->presets.folder, std::filesystem::path(Application::get_app_data_path()) / "presets");
  // open_path does its work before it returns: the sequence and all three hooks are checked
  // straight after the call, with no pass of the main loop in between.
  app->open_path(root / "photos");
  ASSERT_TRUE(app->sequence);
  EXPECT_EQ(app->sequence->folder, root / "photos");
  ASSERT_EQ(app->sequence->photos.size(), 3u);
  EXPECT_EQ(hooks->log, k_switch);

  // The EXIF of every photo is on its way.
  const std::shared_ptr<photo::Photo> a = app->sequence->photos[0];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The loop only sleeps and runs no passes, so the EXIF has to arrive without help from the main
  // thread. The deadline turns a load that never finishes into a failed check instead of a hang.
  while (!a->exif_if_ready() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(a->exif_if_ready());

  // The open folder, named again or through one of its files, is not scanned again.
  const std::shared_ptr<photo::EditSequence> first = app->sequence;
  // The capture begins after the first open, so a "Reloaded directory" line found in it could only
  // come from the two calls below.
  pm_test::LogCapture log(log::pm());
  app->open_path(root / "photos" / "b.nef");
  // "photos/" and "photos" compare unequal as filesystem paths, so this call catches a comparison
  // with the open folder that forgets the trailing slash.
  app->open_path(root / "photos/");
  EXPECT_EQ(app->sequence, first);
  EXPECT_EQ(hooks->log, k_switch);
  EXPECT_FALSE(log.contains("Reloaded directory"));
  EXPECT_TRUE(log.contains("Opened " + (root / "photos" / "b.nef").string()));
}

TEST_F(SequenceTest, AnEmptyFolderOpensEmptyWithAWarningAMissingOneLeavesNoSequence) {
  app->open_path(root / "photos");
  app->sequence->filter_rating_mask = 0x38;
  pm_test::LogCapture log(log::pm());
  app->open_path(root / "empty");
  ASSERT_TRUE(app->sequence);
  EXPECT_TRUE(app->sequence->photos.empty());
  EXPECT_EQ(app->sequence->filter_rating_mask, 0x38u) << "the filter goes to the next sequence";
  // The whole list is compared, so a second warning would fail here as well as a wrong text.
  EXPECT_EQ(log.texts(spdlog::level::warn),
            std::vector<std::string>{"No compatible RAW image files found in " + (root / "empty").string() + "."});

  // Two folders have been opened by now, which left six entries. Once cleared, the log shows that
  // a missing folder still runs all three hooks, so a listener must cope with there being no
  // sequence when "changed" arrives.
  hooks->log.clear();
  app->open_path(root / "gone");
  EXPECT_FALSE(app->sequence);
  EXPECT_EQ(hooks->log, k_switch);
}

TEST_F(SequenceTest, TheOldSequenceIsAnnouncedWhileItsPhotosStillHoldTheirEdits) {
  app->open_path(root / "photos");
  const std::filesystem::path photos = app->sequence->folder;
  // A weak pointer keeps the test from prolonging the photo's life: if lock() succeeds inside the
  // hook, something else still holds the photo.
  std::weak_ptr<photo::Photo> a = app->sequence->photos[0];
  bool saved = false;
  // An ASSERT in this lambda leaves only the lambda, not the test. In that case `saved` stays
  // false, and the check after open_path reports it.
  hooks->on_unloading = [&] {
    // A saver listening here writes the old photos, not emptied ones.
    ASSERT_TRUE(app->sequence);
    EXPECT_EQ(app->sequence->folder, photos);
    const std::shared_ptr<photo::Photo> p = a.lock();
    ASSERT_TRUE(p);
    ASSERT_FALSE(p->edits.empty());
    p->edits[0]->rating = 4;
    saved = bool(photo::save_sidecar(*p));
  };
  hooks->log.clear();
  app->open_path(root / "empty");
  EXPECT_TRUE(saved);
  EXPECT_EQ(hooks->log, k_switch);
  EXPECT_TRUE(std::filesystem::exists(root / "photos" / "a.nef.pma"));
}

TEST_F(SequenceTest, ARescanAnnouncesTheGonePhotosThenLetsThemGo) {
  app->open_path(root / "photos");
  // The photo that will vanish is held weakly, so that its release can be seen, while the
  // surviving one is held strongly, so that its address can be compared after the rescan.
  std::weak_ptr<photo::Photo> c = app->sequence->find_photo(root / "photos" / "c.nef");
  const std::shared_ptr<photo::Photo> a = app->sequence->photos[0];
  std::filesystem::remove(root / "photos" / "c.nef");
  // One file goes and one comes, so the count stays at three (a, b, d). The size check alone would
  // therefore pass without any rescan; the hook log and the expired pointer show that it took
  // place.
  photo_file("d.nef");
  hooks->log.clear();
  ASSERT_TRUE(app->rescan_sequence());
  EXPECT_EQ(hooks->log, (std::vector<std::string>{"photo unloaded c.nef", "edit unloaded c.nef", "unloading", "changed"}));
  // The same object is kept for a file that is still there, so edits and loaded data attached to
  // it survive a rescan.
  EXPECT_EQ(app->sequence->photos[0], a);
  EXPECT_EQ(app->sequence->photos.size(), 3u);
  EXPECT_TRUE(c.expired());
}

TEST_F(SequenceTest, TheStartUpScanArrivesOnTheMainThread) {
  // The scan is given the address of this flag, so it is declared before both scan handles and
  // outlives them.
  std::atomic<bool> ready{true};
  // The path names one file, yet the sequence that arrives holds all three photos of its folder.
  StartUpScan scan = launch_discover_photos(*app, root / "photos" / "b.nef", &ready);
  ASSERT_TRUE(run_passes_until([&] { return bool(app->sequence); }));
  EXPECT_EQ(app->sequence->photos.size(), 3u);
  EXPECT_EQ(hooks->log, k_switch);
  scan = {};

  pm_test::LogCapture log;  // reports go to the default logger
  // With the sequence cleared, the last check proves that the scan of an empty folder installs
  // nothing. open_path behaves differently there: it installs an empty sequence and logs a
  // warning, where this scan logs an error.
  app->sequence.reset();
  StartUpScan empty = launch_discover_photos(*app, root / "empty", &ready);
  ASSERT_TRUE(run_passes_until([&] { return log.contains("No compatible RAW image files found in"); }));
  EXPECT_EQ(log.texts(spdlog::level::err).size(), 1u) << log.text();
  EXPECT_FALSE(app->sequence);
}

TEST_F(SequenceTest, ADroppedFolderOpens) {
  const std::string path = (root / "photos").string();
  SDL_Event drop{};
  drop.type = SDL_EVENT_DROP_FILE;
  // The event only points into `path`, so the string has to stay alive until handle_event returns.
  drop.drop.data = path.c_str();
  app->handle_event(drop);
  ASSERT_TRUE(app->sequence);
  EXPECT_EQ(app->sequence->photos.size(), 3u);
}

TEST_F(SequenceTest, InTheGridNothingIsPaused) {
  app->open_path(root / "photos");
  const std::shared_ptr<photo::Photo> a = app->sequence->photos[0];
  std::shared_ptr<corvane::EngineDataFrame> frame(app->engine->create_data_frame(corvane::ds::DataSource(a->path)));
  a->engine_data_frame = frame;
  // Set by hand, so that finding it false afterwards can only be the work of
  // update_thumbnail_pausing.
  frame->paused = true;
  pm_test::LogCapture log(log::pm());
  app->update_thumbnail_pausing();
  EXPECT_TRUE(log.contains("pause thumbnails: false"));
  EXPECT_FALSE(frame->paused.load());
}

TEST_F(SequenceTest, ShutdownLetsThePhotosGo) {
  app->open_path(root / "photos");
  std::weak_ptr<photo::Photo> photo = app->sequence->photos[0];
  std::weak_ptr<photo::Edit> edit = app->sequence->photos[0]->edits[0];
  // Photo and edit hold each other through shared pointers, so neither would ever be freed unless
  // shutdown breaks the cycle.
  std::shared_ptr<photo::Edit> held = edit.lock();  // a holder outside the sequence
  app.reset();
  // Shutdown emptied the photo's list of edits. The photo itself lives on through held->photo, so
  // an outside holder of an edit never sees its photo disappear; dropping that last holder frees
  // both.
  EXPECT_TRUE(held->photo->edits.empty());
  EXPECT_FALSE(photo.expired());
  held.reset();
  EXPECT_TRUE(photo.expired());
  EXPECT_TRUE(edit.expired());
}

// The built program with a folder, a photo of it, and a folder without photos on its command line.
TEST_F(SequenceTest, TheProgramOpensWhatItsCommandLineNames) {
  struct Case {
    std::filesystem::path path;
    std::string expected;
  };
  const Case cases[] = {
      {root / "photos", "Reloaded directory: number of matches with original photos: 0"},
      {root / "photos" / "b.nef", "Opened " + (root / "photos" / "b.nef").string() + " in its folder's sequence."},
      {root / "empty", "No compatible RAW image files found in " + (root / "empty").string() + "."},
  };
  for (const Case &c : cases) {
    // HOME lies in the scratch folder, so the program does not touch the configuration of the user
    // who runs the tests. The dummy video driver lets it start without a display.
    pelmora_test::ChildProcess program({PM_BINARY_DIR "/pelmora", "-v", "pm=debug", c.path.string()},
                                       {{"HOME", (root / "home").string()}, {"XDG_DATA_HOME", ""}, {"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_TRUE(program.started());
    // The signal is sent only after the expected line was seen. Sent earlier, it could end the
    // program before the path was opened.
    EXPECT_TRUE(program.read_until(c.expected)) << program.output();
    program.send_signal(SIGTERM);
    // Exit code 0 means the program handled SIGTERM and left by itself; the signal's default
    // action would have killed it without an exit code.
    EXPECT_EQ(program.wait(), 0) << program.output();
  }
}

}  // namespace
}  // namespace pelmora
