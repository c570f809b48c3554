// The adjustment yanker on a real Application: copy, paste, load and store with what they
// announce and write, the commands' answers, the copy dialog and the shortcuts.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "pelmora/command.h"
#include "pelmora/event_bus.h"
#include "pelmora/plugins/photo/AdjustmentYanker.h"
#include "pelmora/settings.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "photo_plugins_test.h"
#include "vunt/Button.h"
#include "vunt/Checkbox.h"
#include "vunt/PieMenu.h"
#include "vunt/Popup.h"

namespace pelmora::plugins::photo {
namespace {

namespace groups = corvane::adjustment_groups;

// Every edit hook and preset announcement, in order.
struct Spy : Plugin {
  // One record for each e_edit_adjusted call. The shared pointer keeps the edit alive until the
  // record is cleared, so comparing it later is valid.
  struct Adjusted {
    std::shared_ptr<pelmora::photo::Edit> edit;
    uint64_t groups;
    bool final;
  };
  explicit Spy(Application *a) : Plugin(a, "Spy") {}
  void e_edit_adjusted(EditRef e, uint64_t g, bool f) override { adjusted.push_back({e, g, f}); }
  void e_app_presets_changed() override { ++presets_changed; }
  std::vector<Adjusted> adjusted;
  int presets_changed = 0;
};

// Searches depth first, a parent before its children, and returns the first component that is a T
// and satisfies match, or null. The predicate sees only components of type T. The result is
// borrowed from the tree and ends with it.
template <typename T>
T *find_in(vunt::Component *c, const std::function<bool(T &)> &match) {
  if (auto *t = dynamic_cast<T *>(c); t && match(*t)) return t;
  if (auto *container = dynamic_cast<vunt::Container *>(c))
    for (const std::unique_ptr<vunt::Component> &child : container->children)
      if (T *found = find_in<T>(child.get(), match)) return found;
  return nullptr;
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, which
// makes the JSON parse in the callers throw instead of passing quietly.
std::string read_text(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// As the menu runs an action: from a copy, since closing the popup frees the menu.
void press_copy(vunt::PieMenu &menu) {
  const std::function<void()> action = menu.item(4).action;
  action();
}

// Uses the yanker the Application itself created and adds a Spy beside it, with four photos open
// and tile 0 focused. Tests copy from one tile, move the selection, paste, and then read the
// edits, the Spy's records and the sidecars. The Application owns both plugins, so the pointers
// here are only borrowed.
class Yanker : public PhotoPluginsTest {
 protected:
  void SetUp() override {
    PhotoPluginsTest::SetUp();
    for (const std::unique_ptr<Plugin> &p : app->plugins)
      if (auto *y = dynamic_cast<AdjustmentYanker *>(p.get())) yanker = y;
    ASSERT_TRUE(yanker);
    // Adding a plugin may move the list's storage but not the plugins themselves, so the yanker
    // found above stays valid.
    spy = &add<Spy>();
    app->event_bus->subscribe(spy, EVENT_GROUP_EDIT);
    app->event_bus->subscribe(spy, EVENT_GROUP_APP);
    open_photos(4);
    grid = app->grid_workspace();
    ASSERT_EQ(grid->grid_masonry->num_tiles(), 4u);
    grid->grid_masonry->focus_tile(0, false, 0);
  }
  // The source: every section away from its default.
  void change_everything(int i) {
    // The values and the mask are set together. The store test expects the preset's groups to
    // equal this mask, so a value added here needs its group's bit as well.
    corvane::AdjustmentsModel &m = *edit(i)->adjustments;
    m.raw_noise_amplitude.value = 0.7f;
    m.base_exposure.value = 1.5f;
    m.white_level.value = 0.8f;
    m.crop_rotation.value = 0.25;
    m.contrast.value = 0.6f;
    m.saturation.value = -0.3f;
    m.m_modified_groups = groups::DENOISE | groups::EXPOSURE | groups::WHITE_LEVEL | groups::STRAIGHTEN |
                          groups::CONTRAST | groups::SATURATION;
  }
  // Needs at least one tile, as the first entry is read unconditionally. Focus is dropped, the
  // first tile focused and the rest toggled on: {1, 2, 3} focuses 1, then toggles 2 and 3. The
  // first is skipped in the loop because toggling would switch it off again, and a later tile
  // listed twice would also end up off.
  void select_only(std::initializer_list<int> tiles) {
    grid->grid_masonry->focus_tile(-1, false, 0);
    grid->grid_masonry->focus_tile(*tiles.begin(), false, 0);
    for (int t : tiles)
      if (t != *tiles.begin()) grid->grid_masonry->toggle_tile_selection(t, false);
  }
  // Runs the first of the yanker's commands that matches the line in full. When none does, the
  // test is marked as failed but continues with a default result.
  CommandResult run(const std::string &line) {
    for (const std::shared_ptr<Command> &c : yanker->commands)
      if (c->match(line, app.get()) == FULL) return c->execute(line, app.get());
    ADD_FAILURE() << "no command runs " << line;
    return {};
  }
  // The suffix follows the whole file name, as in p01.nef.pma.
  std::filesystem::path sidecar(int i) { return edit(i)->photo->path.string() + ".pma"; }

  AdjustmentYanker *yanker = nullptr;
  Spy *spy = nullptr;
  ui::workspaces::GridWorkspace *grid = nullptr;
};

TEST_F(Yanker, CopiedCorrectionPastesOntoEverySelectedTileAndNothingElse) {
  change_everything(0);
  EXPECT_EQ(run("copyc").message, "ok");
  select_only({1, 2, 3});
  const CommandResult pasted = run("paste");
  EXPECT_EQ(pasted.message, "ok");
  EXPECT_TRUE(pasted.close);
  ASSERT_EQ(spy->adjusted.size(), 3u);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const corvane::AdjustmentsModel &m = *edit(i)->adjustments;
    // The Spy's records are expected in tile order, so entry 0 belongs to tile 1 and entry 2 to
    // tile 3.
    EXPECT_EQ(spy->adjusted[size_t(i - 1)].edit, edit(i));
    EXPECT_EQ(spy->adjusted[size_t(i - 1)].groups, groups::COLOR_CORRECTION);
    EXPECT_TRUE(spy->adjusted[size_t(i - 1)].final);
    EXPECT_FLOAT_EQ(m.base_exposure.value, 1.5f);
    EXPECT_FLOAT_EQ(m.white_level.value, 0.8f);
    // The source holds contrast 0.6, noise 0.7 and rotation 0.25. They lie outside the copied
    // correction, so the targets must keep their defaults.
    EXPECT_FLOAT_EQ(m.contrast.value, 0.0f);
    EXPECT_FLOAT_EQ(m.raw_noise_amplitude.value, 0.0f);
    EXPECT_EQ(m.crop_rotation.value, 0.0);
    // The edit saver wrote what was pasted.
    const nlohmann::json stored = nlohmann::json::parse(read_text(sidecar(i)));
    // The sidecar is read straight after the command with no frame rendered in between, so the
    // write has to happen while the paste is being announced.
    EXPECT_FLOAT_EQ(stored["edits"][0]["adjustments"]["base_exposure"].get<float>(), 1.5f);
  }
  EXPECT_FALSE(std::filesystem::exists(sidecar(0))) << "the source is not touched";
}

TEST_F(Yanker, PasteTakesOnlyWhatTheLastCopyHeld) {
  // Pasting from an empty buffer still answers ok; only the missing announcement shows that
  // nothing was applied.
  EXPECT_EQ(run("paste").message, "ok");
  EXPECT_TRUE(spy->adjusted.empty()) << "nothing copied yet";

  change_everything(0);
  struct Case {
    const char *copy;
    uint64_t buffer;
    bool exposure, rotation, contrast;
  };
  // The order matters: copy_crop comes first, so the next row would still show the crop groups if
  // a copy merged into the buffer. It must hold STYLE alone.
  const Case cases[] = {
      {"copy_crop", groups::CROP_AND_STRAIGHTEN, false, true, false},
      {"copys", groups::STYLE, false, false, true},
      {"copy_style", groups::STYLE, false, false, true},
      {"copy_correction", groups::COLOR_CORRECTION, true, false, false},
      {"copya", groups::ALL_GROUPS, true, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.copy);
    select_only({0});
    run(c.copy);
    EXPECT_EQ(yanker->m_buffers.at("0").m_modified_groups, c.buffer) << "a copy replaces the buffer";
    // Values pasted in the round before would otherwise remain: the rotation from copy_crop would
    // make the copys row see 0.25 where it expects none.
    edit(1)->adjustments->reset();
    select_only({1});
    spy->adjusted.clear();
    run("paste");
    ASSERT_EQ(spy->adjusted.size(), 1u);
    EXPECT_EQ(spy->adjusted[0].groups, c.buffer);
    const corvane::AdjustmentsModel &m = *edit(1)->adjustments;
    // Each side is a yes or no: did the source's value arrive, and should it have. Exact
    // comparison works because a paste carries the value over unchanged.
    EXPECT_EQ(m.base_exposure.value == 1.5f, c.exposure);
    EXPECT_EQ(m.crop_rotation.value == 0.25, c.rotation);
    EXPECT_EQ(m.contrast.value == 0.6f, c.contrast);
  }
}

TEST_F(Yanker, CopyWithoutAFocusedEditDoesNothing) {
  grid->grid_masonry->focus_tile(-1, false, 0);
  EXPECT_EQ(run("copya").message, "ok");
  // A copy with no focused edit must not even create an empty buffer, though the command answers
  // ok.
  EXPECT_TRUE(yanker->m_buffers.empty());
}

TEST_F(Yanker, StoreWritesTheModifiedGroupsAndLoadMergesIntoTheBuffer) {
  change_everything(0);
  const CommandResult stored = run("store Bright");
  EXPECT_EQ(stored.message, "ok");
  EXPECT_EQ(spy->presets_changed, 1);
  const pelmora::photo::Preset *preset = app->presets.find("Bright");
  ASSERT_TRUE(preset);
  // The preset carries the source's mask, and the file checked below holds only adjustments from
  // those groups: base_exposure is present, while orientation, which was never modified, is
  // absent.
  EXPECT_EQ(preset->adjustments.m_modified_groups, edit(0)->adjustments->m_modified_groups);
  // One whole file, no temporary one beside it.
  const nlohmann::json file = nlohmann::json::parse(read_text(preset->file));
  EXPECT_EQ(file["name"], "Bright");
  EXPECT_TRUE(file["adjustments"].contains("base_exposure"));
  EXPECT_FALSE(file["adjustments"].contains("orientation"));
  const auto files = std::distance(std::filesystem::directory_iterator(app->presets.folder),
                                   std::filesystem::directory_iterator());
  EXPECT_EQ(files, 1);

  // The buffer keeps a crop copied before; the preset's groups join it, its own winning.
  edit(2)->adjustments->crop_scale.value = 2.0;
  edit(2)->adjustments->crop_rotation.value = -0.5;
  // COMPOSITION brings in the crop scale, which the preset lacks, while STRAIGHTEN overlaps with
  // the preset. One shows what the buffer keeps, the other which side wins.
  edit(2)->adjustments->m_modified_groups = groups::COMPOSITION | groups::STRAIGHTEN;
  select_only({2});
  run("copy_crop");
  select_only({3});
  spy->adjusted.clear();
  // Load does two things: it merges the preset into the buffer and then applies the whole buffer
  // to the selected edit, announcing it once with the merged groups.
  EXPECT_EQ(run("load Bright").message, "ok");
  // The buffer's crop groups and the preset's six are joined. For edit 3 that means scale 2.0 from
  // the buffer and exposure 1.5 from the preset; rotation is in both, and the preset's 0.25
  // replaces the buffer's -0.5.
  const uint64_t merged = preset->adjustments.m_modified_groups | groups::CROP_AND_STRAIGHTEN;
  EXPECT_EQ(yanker->m_buffers.at("0").m_modified_groups, merged);
  ASSERT_EQ(spy->adjusted.size(), 1u);
  EXPECT_EQ(spy->adjusted[0].edit, edit(3));
  EXPECT_EQ(spy->adjusted[0].groups, merged);
  EXPECT_TRUE(spy->adjusted[0].final);
  EXPECT_FLOAT_EQ(edit(3)->adjustments->base_exposure.value, 1.5f);
  EXPECT_EQ(edit(3)->adjustments->crop_scale.value, 2.0) << "from the buffer";
  EXPECT_EQ(edit(3)->adjustments->crop_rotation.value, 0.25) << "from the preset";
}

TEST_F(Yanker, CommandAnswers) {
  change_everything(0);
  struct Case {
    const char *line;
    bool focused;
    std::string message;
    int32_t status;
    bool close;
  };
  // A wrong number of arguments answers with status 0 and leaves the command bar open, so only the
  // message tells it from success. Without a focused edit, load reports that before it looks for
  // the preset, hence two answers for the same line. Repeated and trailing blanks are dropped:
  // "store  Spaced " stores "Spaced".
  const Case cases[] = {
      {"load", true, "Too many arguments.", 0, false},
      {"store", true, "Too many arguments.", 0, false},
      {"load a b", true, "Too many arguments.", 0, false},
      {"store  a   b", true, "Too many arguments.", 0, false},
      {"load Missing", true, "Error: Preset not found: Missing", 1, false},
      {"load Missing", false, "Error: No edit selected", 1, false},
      {"store New", false, "Error: No edit selected", 1, false},
      {"store  Spaced ", true, "ok", 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    grid->grid_masonry->focus_tile(c.focused ? 0 : -1, false, 0);
    // A copy, not a reference, so that the comparison after the command would notice a change to
    // the edit.
    const corvane::AdjustmentsModel before = *edit(0)->adjustments;
    const CommandResult r = run(c.line);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.close, c.close);
    EXPECT_FLOAT_EQ(edit(0)->adjustments->base_exposure.value, before.base_exposure.value);
  }
  EXPECT_TRUE(app->presets.find("Spaced"));
  EXPECT_FALSE(app->presets.find("New"));
}

TEST_F(Yanker, CopyDialogShakesOnNothingAndRemembersTheSelection) {
  change_everything(0);
  vunt::Popup *popup = yanker->open_copy_dialog();
  ASSERT_TRUE(popup);
  EXPECT_EQ(app->main_window->popup(), popup);
  auto *menu = find_in<vunt::PieMenu>(popup, [](vunt::PieMenu &) { return true; });
  auto *remember = find_in<vunt::Checkbox>(popup, [](vunt::Checkbox &) { return true; });
  ASSERT_TRUE(menu && remember);
  // Items 0 to 3 are the sections to choose from; item 4 is the one that carries out the copy.
  ASSERT_EQ(menu->item_count(), 5);
  EXPECT_EQ(menu->item(4).label, "Copy!");
  EXPECT_FALSE(remember->checked);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(menu->item(i).selected);

  press_copy(*menu);
  EXPECT_TRUE(yanker->m_buffers.empty()) << "nothing chosen, nothing copied";
  // With nothing chosen, each section gets a shake time instead of the dialog closing, which draws
  // the user to what is missing.
  for (int i = 0; i < 4; ++i) EXPECT_GT(menu->item_component(i)->shake_until, 0u) << i;
  EXPECT_EQ(app->main_window->popup(), popup) << "it stays open";

  // Item 1 stands for the colour correction and item 3 for the style, as the masks below confirm.
  menu->item(1).selected = menu->item(3).selected = true;
  remember->checked = true;
  press_copy(*menu);
  EXPECT_EQ(yanker->m_buffers.at("0").m_modified_groups, groups::COLOR_CORRECTION | groups::STYLE);
  EXPECT_EQ(yanker->m_remembered_selection, groups::COLOR_CORRECTION | groups::STYLE);
  // Rendering a frame removes the closed popup, so menu and remember point to nothing valid from
  // here on and are looked up again in the new dialog.
  app->render_frame();  // the closed popup goes
  EXPECT_EQ(app->main_window->popup(), nullptr);

  popup = yanker->open_copy_dialog();
  menu = find_in<vunt::PieMenu>(popup, [](vunt::PieMenu &) { return true; });
  remember = find_in<vunt::Checkbox>(popup, [](vunt::Checkbox &) { return true; });
  EXPECT_TRUE(remember->checked);
  // The remembered mask has to be turned back into item selections: correction and style give
  // items 1 and 3, and the others stay off.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(menu->item(i).selected, i == 1 || i == 3) << i;
  // Unchecked, a copy leaves what was remembered.
  remember->checked = false;
  menu->item(1).selected = false;
  press_copy(*menu);
  // Item 1 was switched off, leaving only item 3, so the buffer narrows to the style while the
  // remembered pair stays as it was.
  EXPECT_EQ(yanker->m_buffers.at("0").m_modified_groups, groups::STYLE);
  EXPECT_EQ(yanker->m_remembered_selection, groups::COLOR_CORRECTION | groups::STYLE);

  popup = yanker->open_copy_dialog();
  auto *copy_all =
      find_in<vunt::Button>(popup, [](vunt::Button &b) { return b.text_layout.text == "Copy All"; });
  ASSERT_TRUE(copy_all);
  // This button goes past the menu: the buffer receives every group whatever the sections show as
  // selected.
  copy_all->click();
  EXPECT_EQ(yanker->m_buffers.at("0").m_modified_groups, groups::ALL_GROUPS);
}

TEST_F(Yanker, ShortcutsFollowTheBindingStyle) {
  change_everything(0);
  // The buffer needs content, as a paste from an empty one announces nothing and the pasting rows
  // could not be told from the others.
  run("copyc");
  select_only({1});
  // Hands the key straight to the yanker, so the result is its own answer, with no other plugin or
  // component taking the key first.
  auto key = [&](SDL_Keycode k, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = k;
    e.key.mod = mod;
    e.key.down = true;
    return yanker->input_event(e);
  };
  struct Case {
    int style;
    SDL_Keycode key;
    Uint16 mod;
    bool pastes, opens_dialog;
  };
  // Each key is tried in a style that accepts it and one that does not: plain P pastes in 4 but
  // not in 1, Ctrl+V in 1 and 2 but not in 4, and Ctrl+C opens the dialog in 2 but not in 1.
  const Case cases[] = {
      {4, SDLK_p, 0, true, false},        {1, SDLK_p, 0, false, false},
      {1, SDLK_v, SDL_KMOD_LCTRL, true, false}, {2, SDLK_v, SDL_KMOD_LCTRL, true, false},
      {4, SDLK_v, SDL_KMOD_LCTRL, false, false}, {2, SDLK_c, SDL_KMOD_LCTRL, false, true},
      {1, SDLK_c, SDL_KMOD_LCTRL, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " key " << c.key);
    app->settings->bindings_type.set(BindingsType(c.style));
    spy->adjusted.clear();
    // The row before the last leaves the dialog open, which the last row would mistake for its
    // own.
    app->main_window->set_popup(nullptr, nullptr);
    const bool consumed = key(c.key, c.mod);
    // The key is consumed only when it did something; otherwise it has to remain available to
    // others.
    EXPECT_EQ(consumed, c.pastes || c.opens_dialog);
    EXPECT_EQ(spy->adjusted.size(), c.pastes ? 1u : 0u);
    EXPECT_EQ(app->main_window->popup() != nullptr && app->main_window->popup_owner() == yanker, c.opens_dialog);
  }
}

}  // namespace
}  // namespace pelmora::plugins::photo
