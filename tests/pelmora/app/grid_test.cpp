// The grid in a real Application: a folder fills the masonry and its thumbnails arrive; keys
// rate, reject, select and export an album; the plugins' priorities, loaded band, owed
// renders, filter and preview; the workspace's file-browser state and Reveal.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_test.h"
#include "pelmora/Exporter.h"
#include "pelmora/command.h"
#include "pelmora/plugin.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugins/bindings/GridBindings.h"
#include "pelmora/plugins/ui/Grid.h"
#include "pelmora/plugins/ui/GridPhotoPrioritizer.h"
#include "pelmora/plugins/ui/GridThumbnailManager.h"
#include "pelmora/plugins/ui/PreviewPopup.h"
#include "pelmora/plugins/ui/SequenceFilter.h"
#include "pelmora/settings.h"
#include "pelmora/ui/components/EditTileComponent.h"
#include "pelmora/ui/components/EditTileType.h"
#include "pelmora/ui/components/ExportPanel.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/FileBrowserState.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "pelmora/ui/workspaces/reveal.h"
#include "support/log_capture.h"
#include "vunt/Button.h"
#include "vunt/FileBrowser.h"
#include "vunt/Gui.h"
#include "vunt/Popup.h"
#include "vunt/Rating.h"
#include "vunt/TextField.h"

namespace pelmora {
namespace {

using ui::components::EditTile;
using ui::workspaces::GridWorkspace;

// Goes through app.plugins in order and returns the first one that is a T or derives from it, or
// null when there is none, so callers assert the result. The application keeps ownership: the
// pointer must not outlive it.
template <typename T>
T *find_plugin(Application &app) {
  for (const std::unique_ptr<Plugin> &p : app.plugins)
    if (auto *t = dynamic_cast<T *>(p.get())) return t;
  return nullptr;
}

// The event starts zeroed, so fields not set here, such as repeat, stay off. Keycode and scancode
// are passed separately and nothing checks that they belong together: the caller must name the
// same key twice.
SDL_Event key_down(SDL_Keycode k, SDL_Scancode s, Uint16 mod = 0) {
  SDL_Event e{};
  e.type = SDL_EVENT_KEY_DOWN;
  e.key.key = k;
  e.key.scancode = s;
  e.key.mod = mod;
  e.key.down = true;
  return e;
}

// Fixture with a folder of three small DNG files and the application's grid workspace. A test
// calls open() when it needs tiles, then drives the application through handle_event and checks
// tiles, sidecars or plugins.
class GridTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    folder = root / "photos";
    std::filesystem::create_directories(folder);
    // Tests rely on these names giving tiles 0, 1 and 2 in alphabetical order, and on the count of
    // three.
    for (const char *name : {"a.dng", "b.dng", "c.dng"}) write_dng(600, 400, std::string("photos/") + name);
    ws = app->grid_workspace();
    ASSERT_TRUE(ws);
  }
  // As the frame loop does: a frame (layout and drawing) between passes.
  bool frames_until(const std::function<bool()> &done) {
    // The frame is drawn before the condition is asked, so done() sees tiles that have been laid
    // out at least once.
    return run_passes_until([&] {
      app->render_frame();
      return done();
    });
  }
  // The cast is unchecked: the index must be below num_tiles(), and what the masonry holds at it
  // must be an EditTile.
  EditTile *tile(int i) { return static_cast<EditTile *>(ws->grid_masonry->tile(size_t(i))); }
  // True when each tile's syncer holds an image. An empty grid counts as not shown, otherwise
  // open() could stop waiting before there is a tile at all.
  bool thumbnails_shown() {
    for (size_t i = 0; i < ws->grid_masonry->num_tiles(); ++i)
      if (tile(int(i))->syncer->kind() != TextureToImageHandleSyncer::IMAGE) return false;
    return ws->grid_masonry->num_tiles() > 0;
  }
  // Returns void because ASSERT_TRUE leaves the function with a plain return. The description is
  // built on failure, when it tells which tile the wait was stuck on.
  void open() {
    app->open_path(folder);
    ASSERT_TRUE(frames_until([&] { return thumbnails_shown(); })) << describe();
  }
  // Text for a failed wait: the layout numbers first, since a tile outside the view may have no
  // thumbnail due, then the render state of each tile.
  std::string describe() {
    const ui::components::Masonry &m = *ws->grid_masonry;
    std::string out = "tiles " + std::to_string(m.num_tiles()) + " size " + std::to_string(m.size.x) + "x" +
                      std::to_string(m.size.y) + " per row " + std::to_string(m.tiles_per_row()) + " view " +
                      std::to_string(m.viewport_min.y) + ".." + std::to_string(m.viewport_max.y) + "\n";
    for (size_t i = 0; i < m.num_tiles(); ++i) {
      EditTile *t = tile(int(i));
      out += "  tile " + std::to_string(i) + " syncer " + std::to_string(t->syncer->kind()) + " " + t->syncer->text() + " in flight " +
             std::to_string(t->render_in_flight.load()) + " signal " + std::to_string(bool(t->render.signal)) +
             " state " + std::to_string(int(t->render.signal.state())) + " job " + std::to_string(bool(t->job)) + "\n";
    }
    return out;
  }
  // Reads the file afresh on each call, so a check sees what is on disk and not what the
  // application holds in memory. With exceptions turned off, a missing or broken file parses to a
  // discarded value.
  nlohmann::json sidecar(const std::string &name) {
    std::ifstream in(folder / (name + ".pma"));
    return nlohmann::json::parse(in, nullptr, false);
  }

  std::filesystem::path folder;
  GridWorkspace *ws = nullptr;
};

TEST_F(GridTest, AFolderFillsTheGridAndItsThumbnailsArrive) {
  EXPECT_EQ(ws->grid_masonry->num_tiles(), 0u);
  EXPECT_NE(ws->grid_masonry->empty_hint().find("Open a folder with pictures in the File Browser on the left"),
            std::string::npos);
  // rfind with position 0 can match at the start alone, so this tests for a prefix.
  EXPECT_EQ(ws->preset_masonry->empty_hint().rfind("No presets yet.", 0), 0u) << "the preset sidebar's";
  open();
  ASSERT_EQ(ws->grid_masonry->num_tiles(), 3u);
  EXPECT_EQ(tile(0)->edit->name, "a.dng");
  EXPECT_EQ(tile(2)->edit->name, "c.dng");
  EXPECT_EQ(ws->focussed_tile_index(), 0);
  EXPECT_EQ(ws->find_edit_index(app->sequence->filtered[1].get()), 1);
  // A thumbnail that has arrived must also have given back its in-flight count; a count left above
  // zero would make later renders of that tile look as if one were still running.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tile(i)->render_in_flight.load(), 0u);

  std::filesystem::create_directories(root / "empty");
  app->open_path(root / "empty");
  // No pass runs between open_path and this check: the old folder's tiles must be gone when the
  // call returns.
  EXPECT_EQ(ws->grid_masonry->num_tiles(), 0u);
  EXPECT_EQ(ws->grid_masonry->empty_hint(), "No RAW photos in this folder.\n(" + (root / "empty").string() + ")");
  EXPECT_EQ(plugins::ui::all_filtered_message(12),
            "No photos left after \xf3\xb0\x88\xb2 filtering.\nAdjust the filter above.\n(12 photos in total)");
}

TEST_F(GridTest, RatingKeysWriteTheSidecarOfEverySelectedPhoto) {
  open();
  pm_test::LogCapture log;  // shortcuts log on the default logger
  // The level is saved, lowered to trace for one key press so that the shortcut's line gets
  // through to the capture, and put back at once, as the default logger is shared by the whole
  // process.
  const spdlog::level::level_enum level = spdlog::default_logger_raw()->level();
  spdlog::default_logger_raw()->set_level(spdlog::level::trace);
  SDL_Event three = key_down(SDLK_3, SDL_SCANCODE_3);
  app->handle_event(three);
  spdlog::default_logger_raw()->set_level(level);
  EXPECT_TRUE(log.contains("Executing keyboard shortcut set rating to 3"));
  EXPECT_EQ(app->status_text, "set rating to 3");
  // Read straight after handle_event with no pass in between, so the sidecar has to be written
  // while the key is handled.
  EXPECT_EQ(sidecar("a.dng")["edits"][0]["rating"], 3);
  EXPECT_EQ(sidecar("a.dng")["edits"][0]["rejected"], false);
  // The stars are read from the tile's component after a frame, which gives the tile a chance to
  // take over the new rating.
  app->render_frame();
  EXPECT_EQ(static_cast<ui::components::EditTileComponent *>(tile(0)->component)->rating->rating, 3);

  SDL_Event x = key_down(SDLK_x, SDL_SCANCODE_X);
  app->handle_event(x);
  EXPECT_EQ(sidecar("a.dng")["edits"][0]["rejected"], true);
  EXPECT_EQ(sidecar("a.dng")["edits"][0]["rating"], 3) << "rejecting keeps the rating";
  // The photo is rated 3 already, so the check after this key shows that the rating is kept and
  // not cleared.
  SDL_Event shift3 = key_down(SDLK_3, SDL_SCANCODE_3, SDL_KMOD_LSHIFT);
  SDL_Event one = key_down(SDLK_1, SDL_SCANCODE_1);
  app->handle_event(shift3);
  EXPECT_EQ(sidecar("a.dng")["edits"][0]["rating"], 3) << "a held modifier rates nothing";

  // Select all, then 1: each photo gets its own sidecar; rating un-rejects.
  SDL_Event a = key_down(SDLK_a, SDL_SCANCODE_A);
  app->handle_event(a);
  EXPECT_EQ(app->status_text, "Select all");
  EXPECT_EQ(ws->get_selection(), (std::vector<int>{0, 1, 2}));
  app->handle_event(one);
  // a.dng comes in rejected with rating 3 from the steps above, so for it both values have to
  // change; b.dng and c.dng had no rating key before.
  for (const char *name : {"a.dng", "b.dng", "c.dng"}) {
    EXPECT_EQ(sidecar(name)["edits"][0]["rating"], 1) << name;
    EXPECT_EQ(sidecar(name)["edits"][0]["rejected"], false) << name;
  }
  // The same key works as a toggle: with everything selected it falls back to the focussed tile,
  // which is still 0, and not to an empty selection.
  app->handle_event(a);
  EXPECT_EQ(app->status_text, "Deselect all");
  EXPECT_EQ(ws->get_selection(), (std::vector<int>{0}));
}

TEST_F(GridTest, TheAlbumNumbersTheSelectionInTileOrder) {
  open();
  // Selected 2, then 0, then 1.
  ws->grid_masonry->focus_tile(2, false, 0);
  // Picked out of order on purpose: the tiles are 0, 1, 2 whatever the order of the clicks.
  ws->grid_masonry->toggle_tile_selection(0, false);
  ws->grid_masonry->toggle_tile_selection(1, false);
  SDL_Event ctrl_e = key_down(SDLK_e, SDL_SCANCODE_E, SDL_KMOD_LCTRL);
  app->handle_event(ctrl_e);
  vunt::Gui &gui = *app->main_window->gui();
  ASSERT_FALSE(gui.popups.empty());
  ui::components::ExportPanel *panel = nullptr;
  // The newest popup is the last in the list. The loop stops at the first child that is an
  // ExportPanel; panel is null again if the last child tried is something else.
  for (auto &c : gui.popups.back()->children)
    if ((panel = dynamic_cast<ui::components::ExportPanel *>(c.get()))) break;
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->m_queue_button->text_layout.text, "Queue 3 Export Jobs");
  EXPECT_EQ(panel->m_path->text, (folder / "export_album").string());

  // A parent that is missing, then a file in the way: reported, nothing created, popup kept.
  pm_test::LogCapture log;
  // Two levels are missing here. The export may create the album folder itself but not its parent,
  // so the path is marked invalid and nothing appears on disk.
  panel->m_path->set_text((root / "missing" / "album").string());
  panel->m_queue_button->on_click();
  EXPECT_FALSE(std::filesystem::exists(root / "missing"));
  EXPECT_TRUE(panel->m_path->flags & vunt::Component::INVALID);
  // The temporary stream is closed at the end of this statement, so the file is on disk before the
  // button is pressed.
  std::ofstream(root / "in_the_way") << "x";
  panel->m_path->set_text((root / "in_the_way").string());
  panel->m_queue_button->on_click();
  EXPECT_TRUE(log.contains("could not create output directory"));
  EXPECT_TRUE(log.contains("output directory path exists, but is not a directory"));
  ASSERT_FALSE(gui.popups.empty());

  panel->m_path->set_text((folder / "export_album").string());
  panel->m_queue_button->on_click();
  // Queueing returns before the pictures are written. Frames and passes have to go on until no
  // export is pending, or the files may not exist yet.
  ASSERT_TRUE(frames_until([&] { return app->exporter->pending_count() == 0; }));
  for (const char *name : {"0000.jpg", "0001.jpg", "0002.jpg"})
    EXPECT_TRUE(std::filesystem::exists(folder / "export_album" / name)) << name;
}

// Typed as in the command bar: the one command that takes the whole line fully.
CommandResult run_command(Application &app, const std::string &line) {
  // Plugins and their commands are tried in order and the first full match is run; a partial match
  // is passed over. The result is that of the command.
  for (const std::unique_ptr<Plugin> &p : app.plugins)
    for (const std::shared_ptr<Command> &c : p->commands)
      if (c->match(line, &app) == MatchResult::FULL) return c->execute(line, &app);
  // ADD_FAILURE marks the test as failed but does not return, which is why it can be used in a
  // function with a result; the caller then gets a default CommandResult.
  ADD_FAILURE() << "no command takes " << line;
  return {};
}

// The export commands act on the grid's selection, and move_rejected on its rejected photo.
TEST_F(GridTest, TypedCommandsActOnTheGridSelection) {
  open();
  SDL_Event a = key_down(SDLK_a, SDL_SCANCODE_A);
  app->handle_event(a);
  ASSERT_EQ(ws->get_selection(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(run_command(*app, "export 95").status, 0);
  // Counted before another pass runs: three selected photos give three pending exports.
  EXPECT_EQ(app->exporter->pending_count(), 3);
  EXPECT_EQ(run_command(*app, "export_album trip").status, 0);
  // One wait covers both commands, as their exports share the pending count.
  ASSERT_TRUE(frames_until([&] { return app->exporter->pending_count() == 0; }));
  for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
    EXPECT_TRUE(std::filesystem::exists(folder / "export" / name)) << name;
  // A typed name numbers the files from 001 with the name in front, while the popup's album in the
  // test above starts at 0000 without one.
  for (const char *name : {"trip_001.jpg", "trip_002.jpg", "trip_003.jpg"})
    EXPECT_TRUE(std::filesystem::exists(folder / "export_album" / name)) << name;

  // Without a name the album popup opens once the grid is laid out again.
  vunt::Gui &gui = *app->main_window->gui();
  // Counted beforehand so that the check is for one more popup, whatever else is open.
  const size_t popups = gui.popups.size();
  EXPECT_EQ(run_command(*app, "export_album").status, 0);
  app->render_frame();
  ASSERT_EQ(gui.popups.size(), popups + 1);
  bool panel = false;
  for (auto &c : gui.popups.back()->children) panel |= dynamic_cast<ui::components::ExportPanel *>(c.get()) != nullptr;
  EXPECT_TRUE(panel);
  gui.popups.back()->close();
  app->render_frame();

  // b alone, rejected: it moves with its sidecar, a and c stay.
  ws->grid_masonry->focus_tile(1, false, 0);
  // The x key rejects the whole selection, and all three tiles were selected above. It has to be
  // narrowed to b, or a and c would be rejected and moved as well.
  ws->grid_masonry->select_only_focussed_tile(true);
  SDL_Event x = key_down(SDLK_x, SDL_SCANCODE_X);
  app->handle_event(x);
  ASSERT_EQ(sidecar("b.dng")["edits"][0]["rejected"], true);
  const CommandResult moved = run_command(*app, "move_rejected");
  EXPECT_EQ(moved.message, "Moved 1 photos succesfully (0 failed).\n");
  EXPECT_TRUE(std::filesystem::exists(folder / "rejected" / "b.dng"));
  EXPECT_TRUE(std::filesystem::exists(folder / "rejected" / "b.dng.pma"));
  EXPECT_FALSE(std::filesystem::exists(folder / "b.dng"));
  for (const char *name : {"a.dng", "c.dng"}) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
}

TEST_F(GridTest, PrioritiesFollowTheVisibleBandRatingAndSelection) {
  using P = plugins::ui::GridPhotoPrioritizer;
  // 5 per row, tiles 10 to 29 visible.
  struct Case {
    int i, value;
  };
  // Inside the band the value starts at 1000 and loses 10 per tile: 14 is four after 10, so 960.
  // Outside it is minus 10 per tile of distance to the nearer edge: 34 is five past 29, so -50,
  // and 0 is ten before 10, so -100. A visible tile thus comes before a hidden one.
  const Case cases[] = {{10, 1000}, {14, 960}, {15, 950}, {29, 810}, {30, -10}, {34, -50}, {35, -60}, {9, -10}, {0, -100}};
  for (const Case &c : cases) EXPECT_EQ(P::band_priority(c.i, 10, 29), c.value) << c.i;

  open();
  P *prioritizer = find_plugin<P>(*app);
  ASSERT_TRUE(prioritizer);
  // Set directly on the edit, without a key or an event, hence the explicit update_priorities()
  // below.
  app->sequence->filtered[2]->rating = 5;
  prioritizer->update_priorities();
  const auto grid_slot = [&](int i) { return app->sequence->filtered[size_t(i)]->priorities[photo::GRID].load(); };
  EXPECT_EQ(grid_slot(1), 990);
  EXPECT_EQ(grid_slot(2), 980 + 1000) << "five stars";
  // The photo behind the edit gets the same value as the edit: 980 for its place and 1000 for the
  // stars.
  EXPECT_EQ(app->sequence->filtered[2]->photo->priorities[photo::GRID].load(), 1980);
  app->event_bus->e_grid_selection_changed(1);
  // Selection adds 20000 to the 990 of its place, far more than the stars add, so the selected
  // tile goes first.
  EXPECT_EQ(grid_slot(1), 20990);
  app->event_bus->e_grid_selection_changed(1);
  // The bonus must not pile up: a second event for the same tile would otherwise give 40990.
  EXPECT_EQ(grid_slot(1), 20990) << "the same tile twice";
  app->event_bus->e_grid_selection_changed(0);
  // Moving the selection takes the bonus off the old tile before the new one has it: tile 1 is
  // back at 990 and tile 0 has 1000 + 20000.
  EXPECT_EQ(grid_slot(1), 990);
  EXPECT_EQ(grid_slot(0), 21000);
}

TEST_F(GridTest, OnlyTheKeptRowsHoldThumbnails) {
  using M = plugins::ui::GridThumbnailManager;
  // Two extra rows of five on both sides: 10 - 10 = 0 and 29 + 10 = 39, both ends included.
  EXPECT_EQ(M::kept_range(10, 29, 2, 5), (std::pair<int, int>{0, 39}));
  // A last index below the first stands for an empty range.
  EXPECT_EQ(M::kept_range(40, 0, 0, 5), (std::pair<int, int>{40, 0})) << "nothing visible: nothing kept";
  open();
  M *manager = find_plugin<M>(*app);
  ASSERT_TRUE(manager);
  // Scroll the view off every tile: with no extra rows all thumbnails go.
  manager->m_extra_rows.set(0);
  ws->grid_masonry->viewport_min = {0, 100000};
  ws->grid_masonry->viewport_max = {1000, 100800};
  // Called directly, with no frame after the viewport was set by hand, so the manager works with
  // exactly these bounds.
  manager->update_thumbnails();
  for (int i = 0; i < 3; ++i) {
    // Both holders have to let go, the syncer with its image and the render with its texture.
    EXPECT_EQ(tile(i)->syncer->kind(), TextureToImageHandleSyncer::NONE) << i;
    EXPECT_FALSE(tile(i)->render.texture) << i;
  }
  ws->grid_masonry->viewport_min = {0, 0};
  ws->grid_masonry->viewport_max = {1000, 800};
  manager->update_thumbnails();
  EXPECT_TRUE(frames_until([&] { return thumbnails_shown(); }));
}

TEST_F(GridTest, ARenderAskedForWhileOneRunsIsOwedAndDelivered) {
  open();
  plugins::ui::Grid *grid = find_plugin<plugins::ui::Grid>(*app);
  ASSERT_TRUE(grid);
  // The debug level is needed because the wait below counts the debug lines that announce a render
  // start.
  pm_test::LogCapture log(log::pm());
  log::pm().set_level(spdlog::level::debug);
  EditTile *t = tile(1);
  plugins::ui::fire_render(app.get(), t, false, nullptr);
  plugins::ui::fire_render(app.get(), t, false, nullptr);  // in flight: marked dirty
  // Bit 0 of dirty records the second request, which found a render in flight and did not start
  // one of its own.
  EXPECT_EQ(t->dirty & 1, 1);
  // Three conditions, because in flight can be zero for a moment between the end of the first
  // render and the start of the owed one; two starts and nothing owed show that the second one
  // really ran.
  EXPECT_TRUE(frames_until([&] {
    size_t starts = 0;
    for (const std::string &s : log.texts(spdlog::level::debug))
      starts += s.rfind("Start thumbnail rendering due to update", 0) == 0;
    return starts >= 2 && t->render_in_flight.load() == 0 && grid->owed_renders() == 0;
  }));
  log::pm().set_level(spdlog::level::info);
  EXPECT_EQ(t->dirty & 1, 0);
  EXPECT_EQ(t->syncer->kind(), TextureToImageHandleSyncer::IMAGE);
}

TEST_F(GridTest, TheFilterHidesRatingsBelowItsStart) {
  open();
  plugins::ui::SequenceFilter *filter = find_plugin<plugins::ui::SequenceFilter>(*app);
  ASSERT_TRUE(filter);
  // Bit n of the mask lets rating n through, so 0x3f is ratings 0 to 5. From 3 up leaves bits 3, 4
  // and 5: 8 + 16 + 32 = 0x38.
  EXPECT_EQ(plugins::ui::SequenceFilter::rating_mask_from(0x3f, 3), 0x38u);
  // Bits 6 to 8 (0x1c0) are not ratings and are carried over, while ratings 0 to 5 are all
  // switched on: 0x1c0 + 0x3f = 0x1ff.
  EXPECT_EQ(plugins::ui::SequenceFilter::rating_mask_from(0x1c0, 0), 0x1ffu) << "higher bits stay";
  // Rating 4 passes a filter from 3, so the filter key alone hides nothing.
  for (auto &e : app->sequence->edits) e->rating = 4;
  SDL_Event alt3 = key_down(SDLK_3, SDL_SCANCODE_3, SDL_KMOD_LALT);
  app->handle_event(alt3);
  EXPECT_EQ(app->sequence->filter_rating_mask, 0x38u);
  EXPECT_EQ(ws->grid_masonry->num_tiles(), 3u);

  // Rated 2 with the filter from 3: it stays until the next workspace switch ...
  SDL_Event two = key_down(SDLK_2, SDL_SCANCODE_2);
  app->handle_event(two);
  EXPECT_EQ(ws->grid_masonry->num_tiles(), 3u);
  // Leaving the grid and coming back applies the filter again: a.dng with rating 2 (bit 2, not in
  // 0x38) drops out and b.dng becomes tile 0.
  app->main_window->show_develop_workspace();
  app->main_window->show_grid_workspace();
  EXPECT_EQ(ws->grid_masonry->num_tiles(), 2u);
  EXPECT_EQ(ws->focussed_tile_index(), 0) << "on the next photo that passes";
  EXPECT_EQ(tile(0)->edit->name, "b.dng");
  // ... or at once when asked to.
  filter->m_filter_immediately.set(true);
  // The key now rates b.dng, which has the focus, and it goes without a workspace switch.
  app->handle_event(two);
  EXPECT_EQ(ws->grid_masonry->num_tiles(), 1u);
  EXPECT_EQ(tile(0)->edit->name, "c.dng");
  SDL_Event clear = key_down(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, SDL_KMOD_LALT);
  app->handle_event(clear);
  // The photos hidden above come back, since filtering takes them off the grid and not out of the
  // sequence.
  EXPECT_EQ(ws->grid_masonry->num_tiles(), 3u);
}

TEST_F(GridTest, SpaceTogglesThePreviewOfTheFocussedTile) {
  open();
  plugins::ui::PreviewPopup *preview = find_plugin<plugins::ui::PreviewPopup>(*app);
  ASSERT_TRUE(preview);
  SDL_Event space = key_down(SDLK_SPACE, SDL_SCANCODE_SPACE);
  app->handle_event(space);
  ASSERT_TRUE(preview->open());
  EXPECT_EQ(preview->m_tile_index, 0);
  ASSERT_TRUE(preview->m_image);
  // The preview shows the tile's own texture, not a second render of the photo.
  EXPECT_EQ(preview->m_image->texture(), tile(0)->syncer->texture());
  SDL_Event right = key_down(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
  app->handle_event(right);
  EXPECT_EQ(preview->m_tile_index, 1) << "follows the focus";
  EXPECT_EQ(preview->m_image->texture(), tile(1)->syncer->texture());
  app->handle_event(space);
  EXPECT_FALSE(preview->open());
  // Opened once more so that the workspace switch has a popup to close.
  app->handle_event(space);
  ASSERT_TRUE(preview->open());
  app->main_window->show_develop_workspace();
  EXPECT_FALSE(preview->open()) << "a switch closes it";
}

TEST_F(GridTest, GridKeysStepAndTheWheelChangesTheTileSize) {
  open();
  SDL_Event end = key_down(SDLK_END, SDL_SCANCODE_END);
  app->handle_event(end);
  EXPECT_EQ(ws->focussed_tile_index(), 2);
  SDL_Event home = key_down(SDLK_HOME, SDL_SCANCODE_HOME);
  app->handle_event(home);
  EXPECT_EQ(ws->focussed_tile_index(), 0);
  SDL_Event right = key_down(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
  right.key.repeat = true;
  app->handle_event(right);
  EXPECT_EQ(ws->focussed_tile_index(), 1) << "arrows repeat";
  SDL_Event h = key_down(SDLK_h, SDL_SCANCODE_H);
  app->handle_event(h);
  EXPECT_EQ(ws->focussed_tile_index(), 1) << "h belongs to another style";

  // An object of its own, so the accumulator starts untouched by the wheel handling of the running
  // application.
  plugins::bindings::GridBindings bindings(app.get());
  EXPECT_EQ(bindings.accumulate_wheel(1'000'000'000, 1.0f), 0) << "one notch: 1.0, not more";
  // A little of the first notch has faded by now, to about 0.95. The second brings it to about
  // 1.95, which is above 1.0: one step is returned and 0.95 stays.
  EXPECT_EQ(bindings.accumulate_wheel(1'100'000'000, 1.0f), 1);
  EXPECT_NEAR(bindings.wheel_accumulator, 0.95f, 0.01f);
  // After this much longer gap next to nothing is left of the 0.95, so the sum is about -0.5 and
  // too small for a step back.
  EXPECT_EQ(bindings.accumulate_wheel(9'000'000'000, -0.5f), 0) << "faded: about -0.5";
  SDL_Event wheel{};
  wheel.type = SDL_EVENT_MOUSE_WHEEL;
  wheel.wheel.y = 1;
  EXPECT_FALSE(bindings.input_event(wheel)) << "without Ctrl the grid scrolls";
}

TEST_F(GridTest, FileBrowserEventsKeepTheStateAndRevealOpensTheFolder) {
  const std::filesystem::path fb = GridWorkspace::file_browser_state_file();
  std::filesystem::remove(fb);
  // The state lives outside the fixture, so it is emptied here along with the file; a folder left
  // expanded by an earlier test would change which events count as a change.
  ui::workspaces::file_browser_state() = {};
  vunt::FileBrowserEvent e;
  e.kind = vunt::FileBrowserEvent::COLLAPSED;
  e.path = folder;
  ws->on_file_browser_event(e);
  EXPECT_FALSE(std::filesystem::exists(fb)) << "nothing collapsed: nothing written";
  e.kind = vunt::FileBrowserEvent::EXPANDED;
  ws->on_file_browser_event(e);
  ASSERT_TRUE(std::filesystem::exists(fb));
  // Removed so that its absence after the repeated event proves that no second write took place.
  std::filesystem::remove(fb);
  ws->on_file_browser_event(e);
  EXPECT_FALSE(std::filesystem::exists(fb)) << "expanded already";
  e.kind = vunt::FileBrowserEvent::FOCUSSED;
  ws->on_file_browser_event(e);
  std::ifstream in(fb);
  // Compared as raw text and not as parsed JSON, which also fixes the key order and the compact
  // form.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{\"expanded\":[\"" + folder.string() + "\"],\"focussed\":\"" + folder.string() + "\"}");
  e.kind = vunt::FileBrowserEvent::OPEN;
  ws->on_file_browser_event(e);
  ASSERT_TRUE(app->sequence);
  EXPECT_EQ(app->sequence->folder, folder);

  std::vector<std::vector<std::string>> launched;
  // The launcher is shared by the whole process. It is replaced so that no file manager is
  // started, and must be put back before the test ends because the lambda refers to the local
  // list.
  ui::workspaces::ProgramLauncher saved = ui::workspaces::program_launcher();
  ui::workspaces::program_launcher() = [&](const std::vector<std::string> &argv) {
    launched.push_back(argv);
    return true;
  };
  EXPECT_TRUE(ui::workspaces::reveal_in_file_manager(folder / "b.dng"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ui::workspaces::reveal_in_file_manager(folder / "gone.dng"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Path does not exist: \"" + (folder / "gone.dng").string() + "\"\n");
  ui::workspaces::program_launcher() = saved;
  // A single entry: the existing photo opened its folder, not the file itself, and the missing
  // path launched nothing.
  EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{{"xdg-open", folder.string()}}));
}

}  // namespace
}  // namespace pelmora
