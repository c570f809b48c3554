// The develop bindings: which key runs which shortcut in each binding style and workspace,
// repeats and typing left alone, what the pane and step shortcuts do, the command, and the
// automatic edit and its learning on the photo shown.
#include "pelmora/plugins/bindings/DevelopBindings.h"

#include <gtest/gtest.h>

#include "bindings_test.h"
#include "pelmora/command.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/settings.h"
#include "vunt/Gui.h"
#include "vunt/TextField.h"

namespace pelmora {
namespace {

using plugins::bindings::DevelopBindings;

// Feeds single key events to the bindings and reads what they did from the application's status
// text, the counting hooks, the panes and the photo's edit. Key tables go straight to the plugin,
// past the focus handling, while the typing test sends events through the application, where a
// focused field counts. The automatic edit and its learning finish later, so those tests run
// passes until the edit's confidence or the learned table changes. The constants are the left-hand
// modifiers; the key table also tries the right Shift.
constexpr Uint16 SHIFT = SDL_KMOD_LSHIFT, CTRL = SDL_KMOD_LCTRL, ALT = SDL_KMOD_LALT;

// Holds the plugin instance that the application itself created, so its shortcuts, commands and
// learned table are the ones in real use.
class DevelopBindingsTest : public BindingsTest {
 protected:
  // The base has to run first, since the plugin is looked up in the application it sets up. A
  // failed assertion here keeps the test body from running with a null pointer.
  void SetUp() override {
    BindingsTest::SetUp();
    bindings = plugin<DevelopBindings>();
    ASSERT_TRUE(bindings);
  }
  // Opens a synthetic DNG in the develop workspace and waits until it is installed.
  std::shared_ptr<photo::Edit> open_photo(const std::string &name) {
    // The edit refers to its photo and is also entered in the photo's list of edits, so it can be
    // found from both sides before develop gets it.
    auto photo = std::make_shared<photo::Photo>(write_dng(320, 240, name));
    auto edit = std::make_shared<photo::Edit>(photo);
    photo->edits.push_back(edit);
    develop->set_edit(edit);
    // An EXPECT and not an ASSERT, since an ASSERT can't be used in a function that returns a
    // value.
    EXPECT_TRUE(run_passes_until([&] { return develop->m_image_size.x() > 0; }));
    return edit;
  }
  // The description of the shortcut the key ran ("" none) and whether the plugin took it.
  std::string run(SDL_Keycode key, Uint16 mod, bool repeat = false) {
    // Emptied first, so a text left by the key before can't pass for this one's. A shortcut that
    // runs leaves its description here, which must agree with the answer of the plugin: taken
    // exactly when a text appears.
    app->status_text.clear();
    const bool consumed = bindings->input_event(key_event(true, key, mod, repeat));
    EXPECT_EQ(consumed, !app->status_text.empty());
    return app->status_text;
  }
  DevelopBindings *bindings = nullptr;
};

TEST_F(DevelopBindingsTest, KeysByStyleAndWorkspace) {
  const struct {
    // Workspace 1 is the grid, 2 develop and 4 the configuration. The style is the number behind
    // the bindings setting.
    int style, workspace;
    SDL_Keycode key;
    Uint16 mod;
    const char *shortcut;
  } rows[] = {
      // The Blender style, the default.
      {2, 2, SDLK_SPACE, 0, "Next photo"},
      {2, 2, SDLK_SPACE, SHIFT, "Previous photo"},
      {2, 2, SDLK_SPACE, SDL_KMOD_RSHIFT, "Previous photo"},
      {2, 2, SDLK_SPACE, CTRL, ""},
      {2, 2, SDLK_RIGHT, 0, "Next photo"},
      {2, 2, SDLK_LEFT, 0, "Previous photo"},
      {2, 2, SDLK_n, 0, ""},
      {2, 2, SDLK_n, SHIFT, "Toggle all panels"},
      {2, 2, SDLK_TAB, SHIFT, "Toggle all panels"},
      {2, 2, SDLK_TAB, 0, ""},
      {2, 2, SDLK_a, SHIFT, "Open/Collapase preset panel"},
      {2, 2, SDLK_r, CTRL, "Rotate left"},
      {2, 2, SDLK_r, CTRL | SHIFT, "Rotate right"},
      {2, 2, SDLK_v, CTRL | SHIFT, "Paste from previous"},
      {2, 2, SDLK_p, CTRL, ""},
      {2, 2, SDLK_e, CTRL | SHIFT, "Export develop photo"},
      {2, 2, SDLK_f, 0, "extract features"},
      {2, 2, SDLK_e, 0, ""},
      {2, 2, SDLK_e, ALT, "AutoEdit"},
      {2, 2, SDLK_e, CTRL, ""},
      {2, 2, SDLK_e, ALT | SHIFT, "AutoEdit: Learn"},
      // Style 4.
      {4, 2, SDLK_n, 0, "Next photo"},
      {4, 2, SDLK_n, SHIFT, "Previous photo"},
      {4, 2, SDLK_SPACE, 0, ""},
      {4, 2, SDLK_RIGHT, 0, "Next photo"},
      {4, 2, SDLK_TAB, 0, "Open/Collapase preset panel"},
      {4, 2, SDLK_TAB, SHIFT, "Toggle all panels"},
      {4, 2, SDLK_p, CTRL, "Paste from previous"},
      {4, 2, SDLK_v, CTRL | SHIFT, ""},
      {4, 2, SDLK_e, 0, "extract features"},
      {4, 2, SDLK_e, CTRL, "AutoEdit"},
      {4, 2, SDLK_e, ALT, ""},
      {4, 2, SDLK_e, CTRL | SHIFT, "Export develop photo"},
      // Style 1.
      {1, 2, SDLK_TAB, 0, "Open/Collapase preset panel"},
      {1, 2, SDLK_v, CTRL | SHIFT, "Paste from previous"},
      {1, 2, SDLK_r, CTRL, ""},
      {1, 2, SDLK_e, ALT, "AutoEdit"},
      {1, 2, SDLK_LEFT, 0, "Previous photo"},
      {1, 2, SDLK_e, ALT | SHIFT, "AutoEdit: Learn"},
      // The grid: only the analysis and the automatic edit.
      {2, 1, SDLK_SPACE, 0, ""},
      {2, 1, SDLK_RIGHT, 0, ""},
      {2, 1, SDLK_e, CTRL | SHIFT, ""},
      {2, 1, SDLK_f, 0, "extract features"},
      {2, 1, SDLK_e, ALT, "AutoEdit"},
      {2, 1, SDLK_e, ALT | SHIFT, "AutoEdit: Learn"},
      // The configuration: nothing.
      {2, 4, SDLK_f, 0, ""},
      {2, 4, SDLK_e, ALT | SHIFT, ""},
      {2, 4, SDLK_RIGHT, 0, ""},
  };
  for (const auto &r : rows) {
    // The rows share one application, so style and workspace are set anew for each. Row order
    // doesn't matter for the text that is compared.
    app->settings->bindings_type.set(BindingsType(r.style));
    show(r.workspace);
    EXPECT_EQ(run(r.key, r.mod), r.shortcut)
        << "style " << r.style << " workspace " << r.workspace << " key " << SDL_GetKeyName(r.key) << " mod " << r.mod;
  }
}

TEST_F(DevelopBindingsTest, RepeatsAndTypedKeysAreLeftAlone) {
  // A repeated press must be neither acted on nor taken; the fresh press two lines on brings the
  // count of next photos to 1.
  EXPECT_EQ(run(SDLK_RIGHT, 0, true), "") << "holding Right does not step through the photos";
  EXPECT_EQ(run(SDLK_SPACE, 0, true), "");
  EXPECT_EQ(run(SDLK_RIGHT, 0), "Next photo");

  // A text field being typed into passes Alt and Ctrl combinations on: they must not act.
  auto *field = develop->root->emplace<vunt::TextField>();
  field->focus();
  // Without a field that really takes the keyboard the loop below would prove nothing.
  ASSERT_TRUE(app->main_window->gui()->focused_takes_keyboard());
  // The first pair fixes the element type for the bare braces after it. The keys are ones that act
  // in the default style when nothing is typed into.
  for (const auto &[key, mod] : {std::pair{SDLK_e, ALT}, {SDLK_e, Uint16(ALT | SHIFT)}, {SDLK_e, Uint16(CTRL | SHIFT)},
                                 {SDLK_r, CTRL}, {SDLK_v, Uint16(CTRL | SHIFT)}, {SDLK_SPACE, 0}, {SDLK_f, 0}}) {
    app->status_text.clear();
    // Sent through the application and not to the plugin directly, so that the focused field has
    // its say.
    send(key_event(true, key, mod));
    EXPECT_EQ(app->status_text, "") << SDL_GetKeyName(key) << " " << mod;
  }
  // Still the single step from the fresh Right above, so the Space typed into the field moved
  // nothing.
  EXPECT_EQ(hooks->next, 1);
  app->main_window->gui()->forget(field);
  send(key_event(true, SDLK_SPACE, 0));
  EXPECT_EQ(hooks->next, 2) << "the same key once nothing is typed into";
}

TEST_F(DevelopBindingsTest, PanesStepsAndTheExtractCommand) {
  run(SDLK_SPACE, 0);
  run(SDLK_RIGHT, 0);
  run(SDLK_SPACE, SHIFT);
  // Space and Right both lead to the next photo, which makes two, and Shift+Space makes the one
  // step back.
  EXPECT_EQ(hooks->next, 2);
  EXPECT_EQ(hooks->previous, 1);

  // Both panes take the opposite of the left one's state.
  const struct {
    bool left, right, left_after, right_after;
  } toggles[] = {{true, false, false, false}, {false, true, true, true}, {true, true, false, false},
                 {false, false, true, true}};
  for (const auto &t : toggles) {
    develop->set_left_panel_shown(t.left);
    develop->set_right_panel_shown(t.right);
    EXPECT_EQ(run(SDLK_n, SHIFT), "Toggle all panels");
    EXPECT_EQ(develop->is_left_panel_shown(), t.left_after) << t.left << t.right;
    EXPECT_EQ(develop->is_right_panel_shown(), t.right_after) << t.left << t.right;
  }
  // The "preset panel" shortcut toggles the right pane alone.
  develop->set_left_panel_shown(true);
  develop->set_right_panel_shown(true);
  run(SDLK_a, SHIFT);
  EXPECT_TRUE(develop->is_left_panel_shown());
  EXPECT_FALSE(develop->is_right_panel_shown());
  run(SDLK_a, SHIFT);
  EXPECT_TRUE(develop->is_right_panel_shown());

  ASSERT_EQ(bindings->commands.size(), 1u);
  auto *command = dynamic_cast<FunctionCommand *>(bindings->commands[0].get());
  ASSERT_TRUE(command);
  EXPECT_EQ(command->names, std::vector<std::string>{"extract_features"});
  EXPECT_EQ(command->context, 3);
  // Eleven is also the number of different descriptions in the key table above, so a shortcut
  // added or dropped shows up here.
  EXPECT_EQ(bindings->shortcuts.size(), 11u);
}

TEST_F(DevelopBindingsTest, TheAutoEditKeysEditAndLearnFromThePhotoShown) {
  const std::shared_ptr<photo::Edit> edit = open_photo("a.dng");
  // "extract features", as the command would run it: the photo's features get made.
  ASSERT_EQ(run(SDLK_f, 0), "extract features");
  // Asks for the features again on each pass until they are ready, so the automatic edit that
  // follows finds them made.
  ASSERT_TRUE(run_passes_until([&] {
    const corvane::jrs::ResRef<ai::PhotoFeatures> f = app->extract_features(edit->photo, {});
    return f.state() == corvane::jrs::ResourceState::READY;
  }));

  ASSERT_EQ(run(SDLK_e, ALT), "AutoEdit");
  // The confidence is negative until the automatic edit has been applied, so reaching zero or more
  // marks its end.
  ASSERT_TRUE(run_passes_until([&] { return edit->auto_edit_confidence >= 0.0f; }));
  // The bits 0x08, 0x10 and 0x20 must all be set; other groups may be flagged as well.
  EXPECT_EQ(edit->adjustments->m_modified_groups & 0x38, 0x38u);
  EXPECT_EQ(edit->adjustments->source_illuminant.mode, corvane::SourceIlluminant::Mode::AUTO_EDIT);

  // Learning starts from an empty table, whatever an earlier press left.
  ai::LearnedParameters junk = bindings->m_auto_edit.learned_params();
  // The junk makes the weight at (0, 1) positive already. If learning did not clear the table, the
  // wait below would end at once and the weight would not be 1.
  junk.setConstant(7.0);
  bindings->m_auto_edit.add_learned_params(junk);
  // The value to be learned. With a weight of 1 it must come back as 0.5 at (2, 0).
  edit->adjustments->base_exposure.value = 0.5f;
  ASSERT_EQ(run(SDLK_e, ALT | SHIFT), "AutoEdit: Learn");
  ASSERT_TRUE(run_passes_until([&] { return bindings->m_auto_edit.learned_params()(0, 1) > 0; }));
  const ai::LearnedParameters table = bindings->m_auto_edit.learned_params();
  EXPECT_DOUBLE_EQ(table(0, 1), 1.0) << "one photo's weight, the junk cleared";
  EXPECT_NEAR(table(2, 0), 0.5, 1e-6);
}

// The right-click menus of both workspaces run the plugin's automatic edit and learning.
TEST_F(DevelopBindingsTest, TheRightClickMenusRunTheSameAutomaticEdit) {
  ui::workspaces::Workspace *grid = app->main_window->grid_workspace.get();
  // The menu entries are callbacks on the workspaces. All four must be set, since calling an empty
  // one would throw; the test then runs the two of develop.
  ASSERT_TRUE(grid->auto_edit && grid->learn_auto_edit && develop->auto_edit && develop->learn_auto_edit);
  const std::shared_ptr<photo::Edit> edit = open_photo("c.dng");
  develop->auto_edit();
  ASSERT_TRUE(run_passes_until([&] { return edit->auto_edit_confidence >= 0.0f; }));
  EXPECT_EQ(edit->adjustments->source_illuminant.mode, corvane::SourceIlluminant::Mode::AUTO_EDIT);
  develop->learn_auto_edit();
  // The same weight that the key's learning fills, read from the plugin: the menu works on its
  // table and not on one of its own.
  EXPECT_TRUE(run_passes_until([&] { return bindings->m_auto_edit.learned_params()(0, 1) > 0; }));
}

TEST_F(DevelopBindingsTest, AnAutomaticEditStillPendingWhenThePluginGoesIsSafe) {
  const std::shared_ptr<photo::Edit> edit = open_photo("b.dng");
  // A second instance owned by the test, so it can be destroyed while the application and its own
  // plugins go on.
  auto own = std::make_unique<DevelopBindings>(app.get());
  app->status_text.clear();
  ASSERT_TRUE(own->input_event(key_event(true, SDLK_e, ALT)));
  ASSERT_TRUE(own->input_event(key_event(true, SDLK_e, ALT | SHIFT)));
  own.reset();  // the jobs wait for the features yet
  // The edit is still applied after its plugin is gone, so the pending work must not reach back
  // into the destroyed instance.
  EXPECT_TRUE(run_passes_until([&] { return edit->auto_edit_confidence >= 0.0f; }));
}

}  // namespace
}  // namespace pelmora
