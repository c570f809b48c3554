// Game controllers on a real Application, driven through SDL virtual joysticks: the stick
// curve, summed pads, frame-rate independent rates, white balance without a chromaticity,
// buttons in develop and not in the grid, continuous updates, bounded commits, text fields.
#include "pelmora/plugins/bindings/GameControllerDevelopBindings.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_test.h"
#include "corvane/color/Temperature.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "support/log_capture.h"
#include "vunt/Gui.h"

namespace pelmora::plugins::bindings {
namespace {

using ui::workspaces::DevelopWorkspace;
using Mode = corvane::SourceIlluminant::Mode;
// Moves sticks and buttons of virtual pads and checks the focused edit's model, the recorded
// adjustment events, the log and the sidecar. Axis values are set on the joystick and read by the
// plugin at its next update; tests call that update themselves with a chosen time step when
// numbers matter, and run application passes when events or jobs have to arrive. The plugin holds
// a moved value as pending until it commits it, so tests bring the sticks to rest and update once
// before measuring anew.
constexpr float k_full = 0.7225f;  // the curve at full deflection

// A plugin that only listens and keeps the edit events in order, so tests can tell a running
// change from a final one and see which edit it was for.
struct Recorder : Plugin {
  struct Call {
    // A shared pointer, so the edit stays alive and comparable even after develop has moved on.
    std::shared_ptr<photo::Edit> edit;
    uint64_t groups;
    bool final;
  };
  explicit Recorder(Application *a) : Plugin(a, "Recorder") { event_mask = EVENT_GROUP_EDIT; }
  void e_edit_adjusted(EditRef edit, uint64_t groups, bool final) override { calls.push_back({edit, groups, final}); }
  int count(bool final) const {
    int n = 0;
    // The comparison adds 1 or 0, so the same loop counts final and running events.
    for (const Call &c : calls) n += c.final == final;
    return n;
  }
  std::vector<Call> calls;
};

// Just the type and the button are filled in; the event names no particular pad, and is meant for
// calling the plugin directly.
SDL_Event button_event(SDL_GamepadButton button) {
  SDL_Event e{};
  e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
  e.gbutton.button = uint8_t(button);
  e.gbutton.down = true;
  return e;
}

// Owns the virtual pads and two synthetic photos, with edit(0) on a.dng and edit(1) on b.dng.
class GameController : public AppTest {
 protected:
  struct Pad {
    // The instance id, which stays with the pad, unlike the device index that shifts as others
    // come and go.
    SDL_JoystickID id;
    SDL_GameController *controller;  // the test's own handle, to find the bindings
  };

  void SetUp() override {
    // The dummy driver's window never has the keyboard focus, without which SDL drops pad motion.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    AppTest::SetUp();
    folder = root / "photos";
    std::filesystem::create_directories(folder);
    for (const char *name : {"a.dng", "b.dng"}) write_dng(300, 200, std::string("photos/") + name);
    app->open_path(folder);
    ASSERT_TRUE(app->sequence);
    ASSERT_EQ(app->sequence->filtered.size(), 2u);
    for (const auto &p : app->plugins)
      if (auto *g = dynamic_cast<GameControllerDevelopBindings *>(p.get())) pads_plugin = g;
    ASSERT_TRUE(pads_plugin);
    develop = dynamic_cast<DevelopWorkspace *>(app->main_window->develop_workspace.get());
    ASSERT_TRUE(develop);
    // The application owns the recorder from here on; the raw pointer is valid as long as the
    // plugin list holds it. It joins a running application, so it is subscribed by hand.
    app->plugins.push_back(std::make_unique<Recorder>(app.get()));
    recorder = static_cast<Recorder *>(app->plugins.back().get());
    app->event_bus->subscribe(recorder, EVENT_GROUP_EDIT);
  }
  void TearDown() override {
    while (!pads.empty()) detach(pads.back());
    // The pads go first, because detaching runs passes until the plugin has let go of them, and
    // that needs the application.
    AppTest::TearDown();
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
  }

  const std::shared_ptr<photo::Edit> &edit(int i) { return app->sequence->filtered[size_t(i)]; }
  float exposure(int i) { return edit(i)->adjustments->base_exposure.value; }
  void passes(int n) {
    int left = n;
    // The condition is false the first n times it is asked and true the next time, which turns the
    // waiting helper into a counter.
    run_passes_until([&] { return left-- <= 0; });
  }
  bool installed(int i) {
    // Showing the edit isn't enough: the job that installs it must exist and have succeeded, or a
    // test would start on a half-loaded photo.
    return develop->m_edit == edit(i) && develop->m_install_job &&
           develop->m_install_job->status.load() == corvane::jrs::Job::Status::SUCCESS;
  }
  void open_in_develop(int i) {
    develop->set_edit(edit(i));
    app->main_window->show_develop_workspace();
    ASSERT_TRUE(run_passes_until([&] { return installed(i); }));
    // Tests read the camera white without asking again, so its absence stops here.
    ASSERT_TRUE(develop->m_camera_white);
  }
  bool attached(SDL_JoystickID id) {
    for (const auto &c : pads_plugin->controllers)
      if (c.id == id) return true;
    return false;
  }

  Pad attach() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    // The attach call returns a device index, which is turned into the instance id at once, before
    // another pad can shift it.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    pads.push_back({id, SDL_GameControllerOpen(index)});
    EXPECT_TRUE(pads.back().controller) << SDL_GetError();
    // The plugin learns of the pad through an event, so passes have to run until it appears in its
    // list.
    EXPECT_TRUE(run_passes_until([&] { return attached(id); }));
    return pads.back();
  }
  // Taken by value: TearDown hands over pads.back(), and the erase would pull a reference out from
  // under the rest of the function.
  void detach(Pad pad) {
    for (size_t i = 0; i < pads.size(); ++i)
      if (pads[i].id == pad.id) pads.erase(pads.begin() + ptrdiff_t(i));
    SDL_GameControllerClose(pad.controller);
    // Detaching needs the current device index, so it is searched for by instance id.
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == pad.id) SDL_JoystickDetachVirtual(i);
    EXPECT_TRUE(run_passes_until([&] { return !attached(pad.id); }));
  }
  // Sets the virtual axis behind the gamepad axis; the state is read by the next update.
  void set_axis(const Pad &pad, SDL_GameControllerAxis axis, Sint16 value) {
    // The mapping decides which raw axis feeds a gamepad axis, so it is looked up instead of
    // assumed. Reading the value back then proves that the plugin will see it.
    const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(pad.controller, axis);
    ASSERT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_AXIS);
    SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(pad.controller), bind.value.axis, value);
    SDL_GameControllerUpdate();
    ASSERT_EQ(SDL_GameControllerGetAxis(pad.controller, axis), value);
  }
  // All four stick axes go to zero. Nothing is committed yet; the next update of the plugin
  // notices the rest.
  void rest(const Pad &pad) {
    for (SDL_GameControllerAxis a : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
                                     SDL_CONTROLLER_AXIS_RIGHTY})
      set_axis(pad, a, 0);
  }
  // Down and up again, each delivered by the frame loop's event polling.
  void press(const Pad &pad, SDL_GameControllerButton button) {
    const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(pad.controller, button);
    ASSERT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_BUTTON);
    SDL_Joystick *js = SDL_GameControllerGetJoystick(pad.controller);
    SDL_JoystickSetVirtualButton(js, bind.value.button, 1);
    passes(2);
    SDL_JoystickSetVirtualButton(js, bind.value.button, 0);
    passes(2);
  }
  void frames(int n, float dt) {
    // Calls the plugin directly, so the elapsed time is exactly n * dt and doesn't depend on how
    // fast the test runs.
    for (int i = 0; i < n; ++i) pads_plugin->update(dt);
  }
  static size_t writes(const pm_test::LogCapture &log, const std::string &name) {
    size_t n = 0;
    // Counts lines holding both the word and the file name. The capture must include the debug
    // level for this.
    for (const std::string &t : log.texts())
      n += t.find("Wrote") != std::string::npos && t.find(name) != std::string::npos;
    return n;
  }
  nlohmann::json sidecar(const std::string &name) {
    std::ifstream in(folder / (name + ".pma"));
    // Doesn't throw on a missing or malformed file; the result is then not an object, which the
    // caller can check.
    return nlohmann::json::parse(in, nullptr, false);
  }

  std::filesystem::path folder;
  GameControllerDevelopBindings *pads_plugin = nullptr;
  DevelopWorkspace *develop = nullptr;
  Recorder *recorder = nullptr;
  std::vector<Pad> pads;
};

TEST_F(GameController, DeadZoneThenSquaredOnEachStick) {
  open_in_develop(0);
  Pad pad = attach();
  corvane::AdjustmentsModel &m = *edit(0)->adjustments;
  const Eigen::Vector2d white = *develop->m_camera_white;
  const Eigen::Vector2d start_ct = color::xyToCctTint(white);
  struct Case {
    SDL_GameControllerAxis axis;
    Sint16 reading;
    // The curve is the square of the deflection beyond 0.15, with the sign kept, and results below
    // 0.05 count as zero. Half deflection gives (0.5 - 0.15)^2 = 0.1225 and a full one 0.85^2 =
    // 0.7225. A reading of 12200 is 0.3723 of full scale and gives 0.0494, just too little; 12300
    // gives 0.0508.
    float curve;  // expected per second of the parameter's rate
  };
  // 0.374 of full scale is where the curve passes 0.05.
  const Case cases[] = {
      {SDL_CONTROLLER_AXIS_RIGHTY, 0, 0},
      {SDL_CONTROLLER_AXIS_RIGHTY, -4915, 0},  // inside the dead zone
      {SDL_CONTROLLER_AXIS_RIGHTY, -12200, 0},  // past it, but under the threshold
      {SDL_CONTROLLER_AXIS_RIGHTY, -12300, 0.05079f},
      {SDL_CONTROLLER_AXIS_RIGHTY, -16384, 0.1225f},
      {SDL_CONTROLLER_AXIS_RIGHTY, -32768, k_full},
      {SDL_CONTROLLER_AXIS_RIGHTY, 32767, -0.72245f},  // down lowers
      {SDL_CONTROLLER_AXIS_RIGHTX, 12200, 0},
      {SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0.72245f},
      {SDL_CONTROLLER_AXIS_LEFTY, -12200, 0},
      {SDL_CONTROLLER_AXIS_LEFTY, -16384, 0.1225f},
      {SDL_CONTROLLER_AXIS_LEFTX, -16384, -0.1225f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << int(c.axis) << " reading " << c.reading);
    // Values are reset before the axis moves, so each row measures from zero and from the camera
    // white.
    m.base_exposure.value = 0;
    m.contrast.value = 0;
    m.source_illuminant = {Mode::CAMERA_GUESS, white};
    rest(pad);
    // With no time passing nothing can move, but the resting sticks still lead to the pending
    // commit, which must be out of the way before the record is cleared.
    pads_plugin->update(0);  // commits what the last row moved
    set_axis(pad, c.axis, c.reading);
    recorder->calls.clear();
    pads_plugin->update(0.5f);
    const Eigen::Vector2d ct = color::xyToCctTint(*m.source_illuminant.xy);
    const float e = c.axis == SDL_CONTROLLER_AXIS_RIGHTY ? c.curve : 0;
    const float k = c.axis == SDL_CONTROLLER_AXIS_RIGHTX ? c.curve : 0;
    // Exposure runs at 2 a second times the curve, contrast at 1. Half deflection for half a
    // second gives 2 * 0.1225 * 0.5 = 0.1225 in exposure.
    EXPECT_NEAR(m.base_exposure.value, 2 * e * 0.5f, 2e-4);
    EXPECT_NEAR(m.contrast.value, k * 0.5f, 1e-4);
    if (c.axis == SDL_CONTROLLER_AXIS_LEFTY || c.axis == SDL_CONTROLLER_AXIS_LEFTX) {
      const double t = c.axis == SDL_CONTROLLER_AXIS_LEFTY ? c.curve : 0;
      const double n = c.axis == SDL_CONTROLLER_AXIS_LEFTX ? c.curve : 0;
      // The left stick moves the temperature by 7000 K a second times the curve: 0.1225 for half a
      // second is about 429 K. For a curve of zero the tolerance is tiny, since the chromaticity
      // must not even be converted and written back.
      EXPECT_NEAR(ct[0] - start_ct[0], 7000 * 0.5 * t, c.curve == 0 ? 1e-9 : 2.0);
      EXPECT_NEAR(ct[1] - start_ct[1], 0.7 * 0.5 * n, 1e-3);
      // A stick that stays under the threshold must not turn the camera's white balance into a
      // manual one.
      EXPECT_EQ(m.source_illuminant.mode, c.curve == 0 ? Mode::CAMERA_GUESS : Mode::MANUAL);
    }
    // Vertical and horizontal right stick have a group each, for exposure and contrast. Both
    // directions of the left stick share the white balance group.
    const uint64_t group = c.axis == SDL_CONTROLLER_AXIS_RIGHTY   ? 0x10
                           : c.axis == SDL_CONTROLLER_AXIS_RIGHTX ? 0x800
                                                                  : 0x8;
    if (c.curve == 0) {
      EXPECT_TRUE(recorder->calls.empty());
    } else {
      ASSERT_EQ(recorder->calls.size(), 1u);
      EXPECT_EQ(recorder->calls[0].groups, group);
      EXPECT_EQ(recorder->calls[0].edit, edit(0));
      EXPECT_NE(m.m_modified_groups & group, 0u) << "so that the sidecar stores it";
    }
  }
  rest(pad);
}

TEST_F(GameController, PadsAddUpAndOppositeOnesCancel) {
  open_in_develop(0);
  Pad first = attach();
  Pad second = attach();
  ASSERT_EQ(pads_plugin->controllers.size(), 2u);
  struct Case {
    Sint16 first, second;
    float sum;
  };
  // Each of the last two is under the threshold, their sum is not.
  const Case cases[] = {
      {-32768, 32767, 0}, {-32768, 0, k_full}, {-32768, -32768, 2 * k_full}, {-12200, -12200, 0.09885f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " + " << c.second);
    edit(0)->adjustments->base_exposure.value = 0;
    set_axis(first, SDL_CONTROLLER_AXIS_RIGHTY, c.first);
    set_axis(second, SDL_CONTROLLER_AXIS_RIGHTY, c.second);
    EXPECT_NEAR(pads_plugin->read_sticks().right_up, c.sum, 2e-4);
    pads_plugin->update(0.25f);
    // The sum isn't capped at a single pad's full deflection: two pads give 1.445, which is 2 *
    // 1.445 * 0.25 = 0.7225 in a quarter of a second.
    EXPECT_NEAR(exposure(0), 2 * c.sum * 0.25f, 2e-4);
  }
  rest(first);
  rest(second);
}

TEST_F(GameController, OneSecondFullUpRaisesExposureAtAnyFrameRateUpToItsMaximum) {
  open_in_develop(0);
  Pad pad = attach();
  set_axis(pad, SDL_CONTROLLER_AXIS_RIGHTY, -32768);
  for (int fps : {60, 30}) {
    SCOPED_TRACE(fps);
    edit(0)->adjustments->base_exposure.value = 0;
    // Sixty steps of 1/60 and thirty of 1/30 both make one second, so both must reach 2 * 0.7225 =
    // 1.445.
    frames(fps, 1.0f / float(fps));
    EXPECT_NEAR(exposure(0), 1.445f, 1.445f * 0.02f);
    EXPECT_NEAR(exposure(0), 1.445f, 1e-3);
  }
  // Half a step below the limit of 8. A full second would lead to 8.945, so the value has to be
  // stopped.
  edit(0)->adjustments->base_exposure.value = 7.5f;
  recorder->calls.clear();
  frames(60, 1.0f / 60);
  EXPECT_EQ(exposure(0), 8.0f) << "the parameter's maximum";
  // Held at the limit nothing changes any more: the change is committed, and no frame
  // announces a change that did not happen.
  ASSERT_FALSE(recorder->calls.empty());
  EXPECT_TRUE(recorder->calls.back().final);
  // The limit is reached after 0.5 / 1.445 seconds, about 21 of the 60 frames. Events for those
  // and the commit stay below 30; one event per frame would not.
  EXPECT_LT(recorder->calls.size(), 30u);
  rest(pad);
}

TEST_F(GameController, WhiteBalanceWithoutChromaticityStartsFromTheCameraWhite) {
  open_in_develop(0);
  Pad pad = attach();
  corvane::AdjustmentsModel &m = *edit(0)->adjustments;
  const std::optional<Eigen::Vector2d> white = edit(0)->as_shot_white();
  ASSERT_TRUE(white);
  for (Mode mode : {Mode::MANUAL, Mode::AUTO_EDIT, Mode::CAMERA_GUESS}) {
    SCOPED_TRACE(int(mode));
    // Each mode is tried without a chromaticity, so the camera's white is the start whatever the
    // mode says.
    m.source_illuminant = {mode, std::nullopt};
    set_axis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    pads_plugin->update(0.1f);
    ASSERT_TRUE(m.source_illuminant.xy);
    EXPECT_EQ(m.source_illuminant.mode, Mode::MANUAL);
    const Eigen::Vector2d ct = color::xyToCctTint(*m.source_illuminant.xy);
    const Eigen::Vector2d camera = color::xyToCctTint(*white);
    // A tenth of a second at full deflection: 7000 * 0.1 * 0.7225, about 506 K above the camera's
    // temperature.
    EXPECT_NEAR(ct[0] - camera[0], 7000 * 0.1 * k_full, 3.0);
    EXPECT_NEAR(ct[1], camera[1], 1e-3);
  }
  rest(pad);

  // Neither a chromaticity nor a camera white: the white balance waits, the rest moves.
  corvane::AdjustmentsModel bare;
  bare.source_illuminant = {Mode::MANUAL, std::nullopt};
  StickSums sticks;
  sticks.left_up = k_full;
  sticks.right_up = k_full;
  // The returned mask names the groups that really changed. The left stick is deflected too, but
  // with no white to start from its group stays out.
  EXPECT_EQ(apply_sticks(sticks, 1.0f, bare, std::nullopt), 0x10u);
  EXPECT_FALSE(bare.source_illuminant.xy);
  EXPECT_NEAR(bare.base_exposure.value, 1.445f, 1e-5);
}

TEST_F(GameController, ButtonsActInDevelop) {
  open_in_develop(0);
  Pad pad = attach();
  const int orientation = edit(0)->photo->get_orientation();

  press(pad, SDL_CONTROLLER_BUTTON_LEFTSTICK);
  // The left stick button turns one way and the right one back, so the pair must end at the
  // orientation read at the start.
  EXPECT_EQ(edit(0)->photo->get_orientation(), photo::rotated_orientation(orientation, false));
  ASSERT_FALSE(recorder->calls.empty());
  EXPECT_EQ(recorder->calls.back().groups, 0x80u);
  EXPECT_TRUE(recorder->calls.back().final);
  press(pad, SDL_CONTROLLER_BUTTON_RIGHTSTICK);
  EXPECT_EQ(edit(0)->photo->get_orientation(), orientation);

  // Gives the reset something to undo, and flags the group so the edit counts as modified.
  edit(0)->adjustments->base_exposure.value = 2;
  edit(0)->adjustments->m_modified_groups |= 0x10;
  recorder->calls.clear();
  press(pad, SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_EQ(exposure(0), 0.0f);
  ASSERT_FALSE(recorder->calls.empty());
  // The first event is the one of the reset: final, and with all 24 lower group bits set instead
  // of just the exposure's.
  EXPECT_EQ(recorder->calls.front().groups, 0xffffffu);
  EXPECT_TRUE(recorder->calls.front().final);

  press(pad, SDL_CONTROLLER_BUTTON_Y);  // NORTH
  // The export runs on after the press, so the test waits for the file.
  EXPECT_TRUE(run_passes_until([&] { return std::filesystem::exists(folder / "export" / "a.jpg"); }));

  press(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  EXPECT_TRUE(run_passes_until([&] { return installed(1); }));
  press(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  EXPECT_TRUE(run_passes_until([&] { return installed(0); }));

  // Any other button passes on.
  for (SDL_GamepadButton b : {SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_START, SDL_GAMEPAD_BUTTON_DPAD_UP})
    EXPECT_FALSE(pads_plugin->input_event(button_event(b))) << int(b);
  SDL_Event unnamed = button_event(SDL_GAMEPAD_BUTTON_SOUTH);
  // A number beyond the buttons SDL names must be passed on like the others.
  unnamed.gbutton.button = 200;
  EXPECT_FALSE(pads_plugin->input_event(unnamed));
  // The counterpart to the refusals: the same kind of hand-made event is taken when its button has
  // a function.
  EXPECT_TRUE(pads_plugin->input_event(button_event(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER)));
}

TEST_F(GameController, TheGridPassesButtonsOnButSticksAdjustTheFocusedTile) {
  Pad pad = attach();
  ASSERT_TRUE(app->in_grid_workspace());
  app->grid_workspace()->focus_tile(1);
  ASSERT_EQ(app->get_focused_edit(), edit(1));
  // A value other than zero, so that a reset by the Back button in the grid would be seen.
  edit(1)->adjustments->base_exposure.value = 1;
  const int orientation = edit(1)->photo->get_orientation();
  for (SDL_GamepadButton b : {SDL_GAMEPAD_BUTTON_NORTH, SDL_GAMEPAD_BUTTON_BACK, SDL_GAMEPAD_BUTTON_LEFT_STICK,
                              SDL_GAMEPAD_BUTTON_RIGHT_STICK, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER,
                              SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER})
    EXPECT_FALSE(pads_plugin->input_event(button_event(b))) << int(b);
  // The direct calls showed that the plugin passes buttons on; real presses show that nothing else
  // acts on them either.
  press(pad, SDL_CONTROLLER_BUTTON_BACK);
  press(pad, SDL_CONTROLLER_BUTTON_LEFTSTICK);
  EXPECT_EQ(exposure(1), 1.0f);
  EXPECT_EQ(edit(1)->photo->get_orientation(), orientation);
  EXPECT_TRUE(app->in_grid_workspace());
  EXPECT_FALSE(std::filesystem::exists(folder / "export"));

  set_axis(pad, SDL_CONTROLLER_AXIS_RIGHTY, -32768);
  frames(10, 0.05f);
  // Ten steps of 0.05 are half a second: 1 + 2 * 0.7225 * 0.5 = 1.7225, on the focused photo
  // alone.
  EXPECT_NEAR(exposure(1), 1 + 2 * k_full * 0.5f, 1e-3);
  EXPECT_EQ(exposure(0), 0.0f);

  // The configuration has no focused edit: nothing moves there.
  app->main_window->show_configuration_workspace();
  // The stick is still fully up, so it is the missing edit that keeps the value where it was.
  frames(10, 0.05f);
  EXPECT_NEAR(exposure(1), 1 + 2 * k_full * 0.5f, 1e-3);
  rest(pad);
}

TEST_F(GameController, ContinuousUpdatesLastWhileAPadIsAttached) {
  // Compared with the count before the first pad, since other plugins may be animating too.
  const int before = app->animating_plugins;
  Pad first = attach();
  EXPECT_EQ(app->animating_plugins, before + 1);
  Pad second = attach();
  // The plugin asks for continuous updates once, not once per pad, so just the first pad raises
  // the count and the last one to go lowers it.
  EXPECT_EQ(app->animating_plugins, before + 1);
  detach(first);
  EXPECT_EQ(app->animating_plugins, before + 1);
  EXPECT_EQ(pads_plugin->controllers.size(), 1u);

  // A removal of a pad that was never added changes nothing; neither does a second add.
  SDL_Event removed{};
  removed.type = SDL_EVENT_GAMEPAD_REMOVED;
  // The first pad is gone already, so its removal arrives a second time. Both repeated events are
  // taken, but they must leave list and count alone, or the updates would stop early or never.
  removed.gdevice.which = first.id;
  EXPECT_TRUE(pads_plugin->input_event(removed));
  SDL_Event added{};
  added.type = SDL_EVENT_GAMEPAD_ADDED;
  added.gdevice.which = second.id;
  EXPECT_TRUE(pads_plugin->input_event(added));
  EXPECT_EQ(pads_plugin->controllers.size(), 1u);

  detach(second);
  EXPECT_TRUE(pads_plugin->controllers.empty());
  EXPECT_EQ(pads_plugin->continuous_updates, 0);
  EXPECT_EQ(app->animating_plugins, before);
}

TEST_F(GameController, AHeldStickCommitsAtMostOnceASecondAndWhenItComesToRest) {
  open_in_develop(0);
  Pad pad = attach();
  passes(5);
  pm_test::LogCapture log(log::pm(), spdlog::level::debug);
  recorder->calls.clear();
  set_axis(pad, SDL_CONTROLLER_AXIS_RIGHTY, -16384);
  // 110 frames are 1.83 seconds, so one commit after a second falls inside and a second one does
  // not. The frame that commits sends the final event in place of the running one, which leaves
  // 109.
  frames(110, 1.0f / 60);  // not quite two seconds at 60 frames a second
  EXPECT_EQ(recorder->count(false), 109) << "the view follows every frame";
  EXPECT_EQ(recorder->count(true), 1) << "after one second";
  EXPECT_EQ(writes(log, "a.dng.pma"), 1u);

  // Back at rest: one commit, and the sidecar holds the value.
  set_axis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 0);
  recorder->calls.clear();
  // The first of the three frames commits; the other two have nothing pending and stay silent.
  frames(3, 1.0f / 60);
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_TRUE(recorder->calls[0].final);
  EXPECT_EQ(recorder->calls[0].groups, 0x10u);
  EXPECT_EQ(writes(log, "a.dng.pma"), 2u);
  // Half deflection for 110 frames: 2 * 0.1225 * 110 / 60, about 0.449.
  EXPECT_NEAR(exposure(0), 2 * 0.1225f * 110 / 60, 1e-3);
  const nlohmann::json j = sidecar("a.dng");
  ASSERT_TRUE(j.is_object());
  EXPECT_NEAR(j["edits"][0]["adjustments"]["base_exposure"].get<double>(), exposure(0), 1e-6) << j.dump();

  // Stepping to the next photo while the stick is held commits the first photo's change.
  set_axis(pad, SDL_CONTROLLER_AXIS_RIGHTY, -16384);
  // Five frames are far less than a second, so the change is still pending when the photo is
  // switched.
  frames(5, 1.0f / 60);
  recorder->calls.clear();
  develop->set_edit(edit(1));
  frames(1, 1.0f / 60);
  ASSERT_GE(recorder->calls.size(), 2u);
  // Order matters: the pending change goes to the photo it was made on before the held stick
  // starts moving the next one.
  EXPECT_EQ(recorder->calls[0].edit, edit(0));
  EXPECT_TRUE(recorder->calls[0].final);
  EXPECT_EQ(recorder->calls[1].edit, edit(1));
  EXPECT_FALSE(recorder->calls[1].final);

  // And quitting commits what is still pending.
  recorder->calls.clear();
  // Raised directly on the event bus, so the commit is checked without ending the application.
  app->event_bus->e_app_quit_requested();
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_EQ(recorder->calls[0].edit, edit(1));
  EXPECT_TRUE(recorder->calls[0].final);
  rest(pad);
}

TEST_F(GameController, SticksRestWhileATextFieldHoldsTheKeyboard) {
  open_in_develop(0);
  Pad pad = attach();
  SDL_Event f3{};
  f3.type = SDL_EVENT_KEY_DOWN;
  f3.key.key = SDLK_F3;
  f3.key.scancode = SDL_SCANCODE_F3;
  f3.key.down = true;
  // F3 opens the command bar, whose field takes the keyboard.
  app->handle_event(f3);
  ASSERT_TRUE(app->main_window->gui()->focused_takes_keyboard()) << "the command bar's field";
  set_axis(pad, SDL_CONTROLLER_AXIS_RIGHTY, -32768);
  // Application passes and not direct updates, since the check for the focused field has to happen
  // in normal running.
  passes(20);
  EXPECT_EQ(exposure(0), 0.0f);

  SDL_Event escape = f3;
  escape.key.key = SDLK_ESCAPE;
  escape.key.scancode = SDL_SCANCODE_ESCAPE;
  app->handle_event(escape);
  ASSERT_TRUE(run_passes_until([&] {
    app->render_frame();
    return !app->main_window->gui()->focused_takes_keyboard();
  }));
  passes(20);
  // The stick was never touched in between: its position is read at each update, so it takes
  // effect again as soon as the field lets go.
  EXPECT_GT(exposure(0), 0.0f);
  rest(pad);
}

}  // namespace
}  // namespace pelmora::plugins::bindings
