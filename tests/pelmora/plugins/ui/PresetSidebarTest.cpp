// The preset sidebar in a real Application: placeholders, previews of the focused photo with
// their priorities and refreshes, choosing a preset in either workspace, a list out of step,
// and the rename and delete dialogs with the store's errors.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_test.h"
#include "corvane/adjustments/AdjustmentGroups.h"
#include "pelmora/application_services.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugins/ui/PresetSidebar.h"
#include "pelmora/ui/components/EditTileType.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "support/log_capture.h"
#include "vunt/Button.h"
#include "vunt/Label.h"
#include "vunt/PieMenu.h"
#include "vunt/Popup.h"
#include "vunt/TextField.h"

namespace pelmora::plugins::ui {
namespace {

namespace groups = corvane::adjustment_groups;
using pelmora::ui::components::EditTile;
using pelmora::ui::components::Masonry;

// The preview starts as the photo's own adjustments, then takes over the groups named in the
// preset's mask, except denoise. In the first row exposure becomes the preset's 2.0, contrast
// stays at the photo's 0.3, and noise stays at 0.2 although the preset's mask includes it.
TEST(PresetPreview, TakesThePresetsGroupsButDenoise) {
  corvane::AdjustmentsModel focused;
  focused.raw_noise_amplitude.value = 0.2f;
  focused.base_exposure.value = 0.5f;
  focused.contrast.value = 0.3f;
  // Differs from the masks in the table, so the last check can tell the preset's mask from the
  // photo's.
  focused.m_modified_groups = groups::DENOISE | groups::EXPOSURE | groups::CONTRAST;
  struct Case {
    const char *what;
    uint64_t preset_groups;
    float noise, exposure, contrast;
  };
  const Case cases[] = {
      {"denoise and exposure", groups::DENOISE | groups::EXPOSURE, 0.2f, 2.0f, 0.3f},
      {"contrast", groups::CONTRAST, 0.2f, 0.5f, 1.0f},
      {"nothing", 0, 0.2f, 0.5f, 0.3f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    corvane::AdjustmentsModel preset;
    preset.raw_noise_amplitude.value = 1.0f;
    preset.base_exposure.value = 2.0f;
    preset.contrast.value = 1.0f;
    preset.m_modified_groups = c.preset_groups;
    corvane::AdjustmentsModel preview;
    // Neither the photo nor the preset sets saturation, so the 0.0 expected below shows that the
    // preview is overwritten as a whole and not merged into.
    preview.saturation.value = 0.9f;  // left from an earlier refresh
    compose_preview_adjustments(preview, focused, preset);
    EXPECT_FLOAT_EQ(preview.raw_noise_amplitude.value, c.noise);
    EXPECT_FLOAT_EQ(preview.base_exposure.value, c.exposure);
    EXPECT_FLOAT_EQ(preview.contrast.value, c.contrast);
    EXPECT_FLOAT_EQ(preview.saturation.value, 0.0f);
    EXPECT_EQ(preview.m_modified_groups, c.preset_groups) << "the preset's mask, denoise included";
  }
}

// Records what the event bus delivers, so a test can check which edits were changed, with which
// groups, and whether the change was final. The shared_ptr in an entry keeps its edit alive for
// comparison even if the sequence has been replaced.
struct Spy : Plugin {
  explicit Spy(Application *a) : Plugin(a, "Spy") {}
  void e_edit_adjusted(EditRef e, uint64_t g, bool f) override { adjusted.push_back({e, g, f}); }
  void e_app_presets_changed() override { ++presets_changed; }
  struct Adjusted {
    std::shared_ptr<photo::Edit> edit;
    uint64_t groups;
    bool final;
  };
  std::vector<Adjusted> adjusted;
  int presets_changed = 0;
};

// Searches depth first, testing a component before its children, and returns the first match or
// null. A component that `match` rejects is still descended into. A null start is fine, since
// dynamic_cast of null gives null. The result stays owned by the tree and is valid as long as its
// popup.
template <typename T>
T *find_in(vunt::Component *c, const std::function<bool(T &)> &match) {
  if (auto *t = dynamic_cast<T *>(c); t && match(*t)) return t;
  if (auto *container = dynamic_cast<vunt::Container *>(c))
    for (const std::unique_ptr<vunt::Component> &child : container->children)
      if (T *found = find_in<T>(child.get(), match)) return found;
  return nullptr;
}
// Gives null when no button bears the label; the callers click the result directly, so the label
// has to exist in that popup.
vunt::Button *button(vunt::Component *popup, const std::string &label) {
  return find_in<vunt::Button>(popup, [&](vunt::Button &b) { return b.text_layout.text == label; });
}

class PresetSidebarTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The sidebar under test is the one the application created itself, found by its type among
    // the plugins.
    for (const std::unique_ptr<Plugin> &p : app->plugins)
      if (auto *s = dynamic_cast<PresetSidebar *>(p.get())) sidebar = s;
    ASSERT_TRUE(sidebar);
    // The application owns the spy; `spy` stays valid when the list grows, because the vector
    // moves the owning pointers and not the objects.
    app->plugins.push_back(std::make_unique<Spy>(app.get()));
    spy = static_cast<Spy *>(app->plugins.back().get());
    // The spy joins after the application was set up, so it is subscribed by hand to the two
    // groups whose events it records.
    app->event_bus->subscribe(spy, EVENT_GROUP_EDIT);
    app->event_bus->subscribe(spy, EVENT_GROUP_APP);
    grid = app->grid_workspace();
    develop = static_cast<pelmora::ui::workspaces::DevelopWorkspace *>(app->main_window->develop_workspace.get());
    folder = root / "photos";
    std::filesystem::create_directories(folder);
  }
  // "Lifted" holds denoise and exposure, "Punchy" contrast.
  void store_presets() {
    corvane::AdjustmentsModel lifted;
    lifted.raw_noise_amplitude.value = 1.0f;
    lifted.base_exposure.value = 2.0f;
    // The mask decides which values of the model belong to the preset; the others are not applied
    // when it is chosen.
    ASSERT_TRUE(app->presets.save_preset("Lifted", lifted, groups::DENOISE | groups::EXPOSURE));
    corvane::AdjustmentsModel punchy;
    punchy.contrast.value = 1.0f;
    ASSERT_TRUE(app->presets.save_preset("Punchy", punchy, groups::CONTRAST));
  }
  // Renders a frame before each check, since the previews reach their tiles through the frames.
  // The result says whether the condition was met.
  bool frames_until(const std::function<bool()> &done) {
    return run_passes_until([&] {
      app->render_frame();
      return done();
    });
  }
  // True when there are exactly `n` tiles and each has finished: no render in flight, and a syncer
  // that holds an image, not a text. The exact count keeps a list that still has its old length
  // from passing. For `n` of 0 an empty list is enough.
  static bool drawn(const Masonry *m, size_t n) {
    if (m->num_tiles() != n) return false;
    for (size_t i = 0; i < n; ++i) {
      const auto *t = static_cast<const EditTile *>(m->tile(i));
      // The order matters: the syncer may still be null, so it is tested before kind() is called
      // on it.
      if (t->render_in_flight.load() != 0 || !t->syncer ||
          t->syncer->kind() != TextureToImageHandleSyncer::IMAGE)
        return false;
    }
    return true;
  }
  // Three photos, the first focussed, its previews drawn.
  void open_photos() {
    for (const char *name : {"a.dng", "b.dng", "c.dng"}) write_dng(600, 400, std::string("photos/") + name);
    app->open_path(folder);
    ASSERT_TRUE(app->sequence);
    // Focusing the tile is what gives the sidebar a photo to preview.
    grid->focus_tile(0);
    ASSERT_TRUE(frames_until([&] { return drawn(grid->preset_masonry, app->presets.presets.size()); }));
  }
  // Spells out the conditions of drawn() tile by tile, so that a wait that gave up shows which
  // preview hung and in which state.
  static std::string describe(const Masonry *m) {
    std::string out = "tiles " + std::to_string(m->num_tiles()) + "\n";
    for (size_t i = 0; i < m->num_tiles(); ++i) {
      const auto *t = static_cast<const EditTile *>(m->tile(i));
      out += "  in flight " + std::to_string(t->render_in_flight.load()) + " syncer " +
             (t->syncer ? std::to_string(t->syncer->kind()) + " " + t->syncer->text() : std::string("none")) + "\n";
    }
    return out;
  }
  // Indexes count in the filtered sequence, so 0 is a.dng after open_photos(). The reference goes
  // stale when another folder is opened.
  const std::shared_ptr<photo::Edit> &edit(int i) { return app->sequence->filtered[size_t(i)]; }
  EditTile *tile(Masonry *m, int i) { return static_cast<EditTile *>(m->tile(size_t(i))); }
  // The suffix is added to the whole file name, so a.dng has the sidecar a.dng.pma.
  std::filesystem::path sidecar(int i) { return edit(i)->photo->path.string() + ".pma"; }

  PresetSidebar *sidebar = nullptr;
  Spy *spy = nullptr;
  pelmora::ui::workspaces::GridWorkspace *grid = nullptr;
  pelmora::ui::workspaces::DevelopWorkspace *develop = nullptr;
  std::filesystem::path folder;
};

TEST_F(PresetSidebarTest, PlaceholdersSayWhatIsMissing) {
  // The literal is split before "Develop" because 'D' and 'e' are hexadecimal digits; joined, they
  // would be read as part of the escape in front of them.
  const std::string none_grid = "No presets yet.\nYou can create them in the \xf3\xb1\xac\xa0\xc2\xa0" "Develop workspace";
  const std::string none_develop = "No presets yet.\nSave your current adjustments as a preset with the button above.";
  EXPECT_EQ(grid->preset_masonry->empty_hint(), none_grid);
  EXPECT_EQ(develop->m_presets->empty_hint(), none_develop);
  store_presets();
  // Saving or deleting in the store does not announce itself, so the event is sent by hand before
  // the sidebar is checked.
  app->event_bus->e_app_presets_changed();
  EXPECT_EQ(grid->preset_masonry->empty_hint(), "Select a photo see preview the presets.");
  // With presets in the store the develop hint is empty, while the grid's goes on to ask for a
  // photo.
  EXPECT_EQ(develop->m_presets->empty_hint(), "");
  EXPECT_EQ(grid->preset_masonry->num_tiles(), 0u) << "no photo to preview";
  ASSERT_TRUE(app->presets.delete_preset("Lifted"));
  ASSERT_TRUE(app->presets.delete_preset("Punchy"));
  app->event_bus->e_app_presets_changed();
  EXPECT_EQ(grid->preset_masonry->empty_hint(), none_grid);
  EXPECT_EQ(develop->m_presets->empty_hint(), none_develop);
}

TEST_F(PresetSidebarTest, PreviewsShowTheFocusedPhotoWithEachPreset) {
  store_presets();
  open_photos();
  corvane::AdjustmentsModel &own = *edit(0)->adjustments;
  own.raw_noise_amplitude.value = 0.2f;
  own.base_exposure.value = 0.5f;
  own.contrast.value = 0.3f;
  // The values above were written straight into the model without an event. Focusing the tile
  // again makes the sidebar compose its previews from them.
  grid->focus_tile(0);
  Masonry *m = grid->preset_masonry;
  ASSERT_EQ(m->num_tiles(), 2u);
  struct Case {
    const char *name;
    uint64_t mask;
    float noise, exposure, contrast;
  };
  const Case cases[] = {{"Lifted", groups::DENOISE | groups::EXPOSURE, 0.2f, 2.0f, 0.3f},
                        {"Punchy", groups::CONTRAST, 0.2f, 0.5f, 1.0f}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].name);
    const photo::Edit &preview = *tile(m, i)->edit;
    // The tile and the sidebar's list must share the same edit object, not equal copies; a
    // difference is treated as a list out of step.
    EXPECT_EQ(tile(m, i)->edit, sidebar->m_preset_edits[size_t(i)]);
    EXPECT_EQ(preview.name, cases[i].name);
    EXPECT_EQ(preview.photo, edit(0)->photo);
    EXPECT_EQ(preview.adjustments->m_modified_groups, cases[i].mask);
    EXPECT_FLOAT_EQ(preview.adjustments->raw_noise_amplitude.value, cases[i].noise);
    EXPECT_FLOAT_EQ(preview.adjustments->base_exposure.value, cases[i].exposure);
    EXPECT_FLOAT_EQ(preview.adjustments->contrast.value, cases[i].contrast);
    // The priority grows with the position in the list: 42000 for "Lifted", 42001 for "Punchy".
    EXPECT_EQ(preview.priorities[photo::DEVELOP].load(), 42000 + i);
  }
  EXPECT_EQ(edit(0)->photo->edits.size(), 1u) << "previews never reach the sidecar";

  // Choosing applies every group of the preset, denoise included, to the selection.
  spy->adjusted.clear();
  // Index 0 is "Lifted". Noise becomes 1.0 here although its preview kept the photo's 0.2, and
  // contrast stays at 0.3 because the preset does not hold that group.
  app->event_bus->e_grid_preset_chosen(0);
  ASSERT_EQ(spy->adjusted.size(), 1u);
  EXPECT_EQ(spy->adjusted[0].edit, edit(0));
  EXPECT_EQ(spy->adjusted[0].groups, groups::DENOISE | groups::EXPOSURE);
  EXPECT_TRUE(spy->adjusted[0].final);
  EXPECT_FLOAT_EQ(edit(0)->adjustments->raw_noise_amplitude.value, 1.0f);
  EXPECT_FLOAT_EQ(edit(0)->adjustments->base_exposure.value, 2.0f);
  EXPECT_FLOAT_EQ(edit(0)->adjustments->contrast.value, 0.3f);
}

TEST_F(PresetSidebarTest, AnOpenedFolderIsPreviewedAtOnceAndAnEmptyOneClearsTheSidebar) {
  store_presets();
  for (const char *name : {"a.dng", "b.dng"}) write_dng(600, 400, std::string("photos/") + name);
  app->open_path(folder);  // the grid focusses its first photo without announcing it
  ASSERT_TRUE(frames_until([&] { return drawn(grid->preset_masonry, 2); }));
  EXPECT_EQ(tile(grid->preset_masonry, 0)->edit->photo, edit(0)->photo);

  std::filesystem::create_directories(root / "empty");
  app->open_path(root / "empty");
  // Checked without rendering a frame, so opening the empty folder must itself clear the list.
  EXPECT_EQ(grid->preset_masonry->num_tiles(), 0u) << "no previews of a photo no longer shown";
  EXPECT_TRUE(sidebar->m_preset_edits.empty());
}

TEST_F(PresetSidebarTest, CommittedChangesOfTheFocusedPhotoRenderThePreviewsAgain) {
  store_presets();
  open_photos();
  Masonry *m = grid->preset_masonry;
  // A copy of the owning pointers. It keeps the preview edits alive, so the comparisons by
  // identity below cannot be misled by a reused address.
  const std::vector<std::shared_ptr<photo::Edit>> previews = sidebar->m_preset_edits;
  const EditTile *first = tile(m, 0);
  // Taken as a baseline, because the previews drawn by open_photos() have already moved the
  // counter.
  const int32_t finished = sidebar->m_finished_previews;

  struct Step {
    const char *what;
    int edit;
    bool final;
    bool refreshes;
  };
  const Step steps[] = {
      {"dragging", 0, false, false},
      {"another photo than the focussed one", 1, true, false},
      {"committed", 0, true, true},
      {"committed again", 0, true, true},
  };
  int refreshes = 0;
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    // Over the four steps the focussed photo is raised three times, by 0.75 in all, and the other
    // photo once.
    edit(s.edit)->adjustments->contrast.value += 0.25f;
    app->event_bus->e_edit_adjusted(edit(s.edit), groups::CONTRAST, s.final);
    // The bool counts as 0 or 1, so `refreshes` is the number of refreshes expected so far.
    refreshes += s.refreshes;
    // Holds at once for a step that refreshes nothing, since the tiles are still drawn from
    // before.
    ASSERT_TRUE(frames_until([&] { return drawn(m, 2); }));
    EXPECT_EQ(tile(m, 0), first) << "the tiles stay";
    // Two previews finish per refresh: the counter stays at the baseline for the first two steps,
    // then goes to 2 and 4 below it.
    EXPECT_EQ(sidebar->m_preset_edits, previews) << "and so do their edits";
    // Counted down per finished preview, across refreshes, never set back.
    EXPECT_EQ(sidebar->m_finished_previews, finished - 2 * refreshes);
    // The grid priority is unset until the first refresh, then follows the position in the list.
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(previews[size_t(i)]->priorities[photo::GRID].load(), refreshes ? 42000 + i : photo::k_no_priority);
  }
  // "Lifted" holds no contrast: its preview follows the photo's; "Punchy" keeps its own.
  EXPECT_FLOAT_EQ(previews[0]->adjustments->contrast.value, edit(0)->adjustments->contrast.value);
  EXPECT_FLOAT_EQ(previews[1]->adjustments->contrast.value, 1.0f);

  // A preset added without the announcement: the count differs, so the sidebar is rebuilt.
  corvane::AdjustmentsModel warm;
  ASSERT_TRUE(app->presets.save_preset("Warm", warm, groups::WHITE_BALANCE));
  app->event_bus->e_edit_adjusted(edit(0), groups::CONTRAST, true);
  EXPECT_EQ(m->num_tiles(), 3u);
  // A rebuild makes new edits, unlike a refresh, which reuses them. `previews` still owns the old
  // ones, so a new edit cannot have the same address.
  EXPECT_NE(sidebar->m_preset_edits[0], previews[0]);
  EXPECT_EQ(sidebar->m_inconsistencies, 0) << "a new count is no inconsistency";
}

TEST_F(PresetSidebarTest, ChoosingInDevelopAppliesToThePhotoOnScreenOnly) {
  store_presets();
  open_photos();
  // Gives the grid a focus and a selection that leave out photo 0, so applying the preset to the
  // wrong workspace's photos would show.
  grid->grid_masonry->focus_tile(1, false, 0);
  grid->grid_masonry->toggle_tile_selection(2, false);
  develop_edit(app.get(), edit(0));
  ASSERT_TRUE(frames_until([&] { return drawn(develop->m_presets, 2); }))
      << describe(develop->m_presets);
  EXPECT_EQ(tile(develop->m_presets, 1)->edit->photo, edit(0)->photo) << "develop previews the photo on screen";

  spy->adjusted.clear();
  // Index 1 is "Punchy", which holds just contrast.
  app->event_bus->e_grid_preset_chosen(1);
  ASSERT_EQ(spy->adjusted.size(), 1u);
  EXPECT_EQ(spy->adjusted[0].edit, edit(0));
  EXPECT_FLOAT_EQ(edit(0)->adjustments->contrast.value, 1.0f);
  EXPECT_FLOAT_EQ(edit(1)->adjustments->contrast.value, 0.0f) << "the grid's selection is not on screen";
  EXPECT_FALSE(std::filesystem::exists(sidecar(1)));

  app->main_window->show_grid_workspace();  // the developed photo becomes the grid's focus
  // The focus moved when the grid was shown, so the selection of photos 1 and 2 is made anew.
  grid->grid_masonry->focus_tile(1, false, 0);
  grid->grid_masonry->toggle_tile_selection(2, false);
  spy->adjusted.clear();
  app->event_bus->e_grid_preset_chosen(1);
  // The focussed tile counts as selected along with the toggled one, which makes two events, in
  // sequence order: entry 0 is photo 1 and entry 1 is photo 2.
  ASSERT_EQ(spy->adjusted.size(), 2u);
  for (int i : {1, 2}) {
    EXPECT_EQ(spy->adjusted[size_t(i - 1)].edit, edit(i));
    EXPECT_FLOAT_EQ(edit(i)->adjustments->contrast.value, 1.0f);
    // No frame is rendered between the choice and this read, so the sidecar has to be written by
    // the time the event call returns.
    const nlohmann::json stored = nlohmann::json::parse(std::ifstream(sidecar(i)));
    EXPECT_FLOAT_EQ(stored["edits"][0]["adjustments"]["contrast"].get<float>(), 1.0f);
  }
}

TEST_F(PresetSidebarTest, AListOutOfStepIsRebuiltWithOneWarning) {
  store_presets();
  open_photos();
  Masonry *m = grid->preset_masonry;
  struct Case {
    const char *what;
    std::function<void()> provoke;
  };
  // With two presets the valid indexes are 0 and 1, so 2 is the first one past the end. The last
  // case replaces the sidebar's edit while the tile keeps the old one; the adjustment event then
  // starts a refresh that meets the mismatch.
  const Case cases[] = {
      {"an index past the list", [&] { app->event_bus->e_grid_preset_chosen(2); }},
      {"a negative index", [&] { app->event_bus->e_grid_preset_chosen(-1); }},
      {"a tile with another edit",
       [&] {
         sidebar->m_preset_edits[1] = std::make_shared<photo::Edit>(edit(0)->photo);
         app->event_bus->e_edit_adjusted(edit(0), groups::CONTRAST, true);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    spy->adjusted.clear();
    const int before = sidebar->m_inconsistencies;
    // Created inside the loop so that the count of one holds for this case alone.
    pm_test::LogCapture log(pm_test::LogCapture::AllLoggers{});
    c.provoke();
    EXPECT_EQ(sidebar->m_inconsistencies, before + 1);
    EXPECT_EQ(log.count("out of step"), 1u) << log.text();
    // The last case sends an adjustment event itself, which the spy records; this is why one entry
    // with the contrast group is accepted.
    EXPECT_TRUE(spy->adjusted.size() <= 1u && (spy->adjusted.empty() || spy->adjusted[0].groups == groups::CONTRAST))
        << "no preset was applied";
    // The list is already whole again when the event call returns, before a frame is rendered.
    ASSERT_EQ(m->num_tiles(), 2u);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(tile(m, i)->edit, sidebar->m_preset_edits[size_t(i)]);
    // Lets the rebuilt previews finish, so the next case does not start with renders in flight.
    ASSERT_TRUE(frames_until([&] { return drawn(m, 2); }));
  }
}

TEST_F(PresetSidebarTest, MenuRenamesAndDeletesWithTheStoresErrors) {
  store_presets();
  open_photos();
  pelmora::ui::MainWindow &w = *app->main_window;
  // Index 5 is beyond the two presets, so the call has to return without opening a popup.
  PresetSidebar::spawn_right_click_menu(app.get(), {}, {}, 5, grid);
  EXPECT_EQ(w.popup(), nullptr) << "no preset 5";

  // The pie menu of "Punchy", recorded with the workspace that asked for it.
  grid->preset_menu({10, 10}, {1, 1}, 1);
  vunt::Popup *menu_popup = w.popup();
  ASSERT_TRUE(menu_popup);
  // Tells the menu from the rename dialog, which has a text field.
  EXPECT_FALSE(find_in<vunt::TextField>(menu_popup, [](vunt::TextField &) { return true; }));
  EXPECT_EQ(w.popup_owner(), grid);
  auto *pie = find_in<vunt::PieMenu>(menu_popup, [](vunt::PieMenu &) { return true; });
  ASSERT_TRUE(pie);
  ASSERT_EQ(pie->item_count(), 2);
  EXPECT_EQ(pie->item(0).label, "Delete");
  EXPECT_EQ(pie->item(1).label, "Rename");
  // A copy, so the function stays valid while it runs even if opening the dialog destroys the menu
  // that holds it.
  const std::function<void()> rename = pie->item(1).action;  // as the menu runs it
  rename();

  vunt::Popup *dialog = w.popup();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(w.popup_owner(), grid);
  EXPECT_TRUE(find_in<vunt::Label>(dialog, [](vunt::Label &l) {
    return l.text_layout.text == "Rename preset 'Punchy' to \xf3\xb0\x98\x8e ... ?";
  }));
  auto *field = find_in<vunt::TextField>(dialog, [](vunt::TextField &) { return true; });
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text, "Punchy");

  {
    // Another preset's name: the field shakes, the error is shown, the dialog stays.
    pm_test::LogCapture log(pm_test::LogCapture::AllLoggers{});
    // Counted relative to what is there now, since the list may still hold the closed menu.
    const size_t shown = w.gui()->popups.size();
    field->set_text("Lifted");
    button(dialog, "Rename")->click();
    // Starts at zero; a later time means that the field has been told to shake.
    EXPECT_GT(field->shake_until, 0u);
    EXPECT_TRUE(log.contains("Another preset has already this name.")) << log.text();
    ASSERT_EQ(w.gui()->popups.size(), shown + 1) << "the error's dialog";
    EXPECT_TRUE(find_in<vunt::Label>(w.gui()->popups.back().get(), [](vunt::Label &l) {
      return l.text_layout.text.find("Cannot rename preset to 'Lifted'") != std::string::npos;
    }));
    EXPECT_TRUE(app->presets.find("Punchy"));
    // The dialog is looked up by its address in the Gui's list, because the error's popup now lies
    // on top of it.
    EXPECT_TRUE(std::find_if(w.gui()->popups.begin(), w.gui()->popups.end(),
                             [&](const auto &p) { return p.get() == dialog; }) != w.gui()->popups.end());
    // Takes the error away, so that the rename dialog is what remains for the next attempt.
    w.gui()->close_popup(w.gui()->popups.back().get());  // the error report
  }
  // Enter in the field renames.
  spy->presets_changed = 0;
  field->set_text("Bold");
  // Calls the field's submit handler, a second way to the same rename as the button.
  field->on_submit();
  EXPECT_FALSE(app->presets.find("Punchy"));
  EXPECT_TRUE(std::filesystem::exists(app->presets.folder / "Bold.json"));
  EXPECT_EQ(spy->presets_changed, 1);
  EXPECT_EQ(w.popup(), nullptr);
  ASSERT_EQ(grid->preset_masonry->num_tiles(), 2u);
  // The renamed preset moves from index 1 to 0: the list is in order of name, and "Bold" comes
  // before "Lifted".
  EXPECT_EQ(tile(grid->preset_masonry, 0)->edit->name, "Bold");

  // Delete: "No, keep." keeps it, "Yes, delete!" takes it away.
  spawn_delete_dialog(app.get(), "Bold", grid);
  dialog = w.popup();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(find_in<vunt::Label>(
      dialog, [](vunt::Label &l) { return l.text_layout.text == "Delete preset 'Bold'?\nAre you sure?"; }));
  EXPECT_FALSE(find_in<vunt::TextField>(dialog, [](vunt::TextField &) { return true; }));
  button(dialog, "No, keep.")->click();
  EXPECT_TRUE(app->presets.find("Bold"));
  spawn_delete_dialog(app.get(), "Bold", grid);
  button(w.popup(), "Yes, delete!")->click();
  EXPECT_FALSE(app->presets.find("Bold"));
  // One for the rename and one for this delete; the refused one announced nothing.
  EXPECT_EQ(spy->presets_changed, 2);
  EXPECT_EQ(grid->preset_masonry->num_tiles(), 1u);

  // A file gone underneath: the store's error, the dialog stays.
  spawn_delete_dialog(app.get(), "Lifted", grid);
  dialog = w.popup();
  // Removed behind the store's back while the dialog is open, so the store still lists "Lifted"
  // when the button is clicked.
  std::filesystem::remove(app->presets.folder / "Lifted.json");
  pm_test::LogCapture log(pm_test::LogCapture::AllLoggers{});
  button(dialog, "Yes, delete!")->click();
  EXPECT_TRUE(log.contains("Preset file not found: ")) << log.text();
  // Still 2: a delete that failed is not announced.
  EXPECT_EQ(spy->presets_changed, 2);
}

}  // namespace
}  // namespace pelmora::plugins::ui
