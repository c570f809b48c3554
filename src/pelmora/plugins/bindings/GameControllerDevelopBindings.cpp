/*
 * Turns held gamepad sticks into gradual changes of the focused edit and button presses into
 * workspace actions. Each update sums the curved sticks of the open pads, lets apply_sticks() move
 * the model, and announces the changed groups as uncommitted. What has changed since the last
 * commit stays pending until the values stop moving, the focus changes, the interval runs out or
 * the application unloads its sequence or quits; then one committed announcement covers it all.
 * Buttons act only in the develop workspace, while the sticks follow the focused edit in any
 * workspace.
 */
#include "pelmora/plugins/bindings/GameControllerDevelopBindings.h"

#include <algorithm>
#include <cmath>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/color/Temperature.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"

namespace pelmora::plugins::bindings {

namespace {

namespace groups = corvane::adjustment_groups;
using pelmora::ui::workspaces::DevelopWorkspace;

constexpr float k_dead_zone = 0.15f;
// Applies to the curve value: a single stick moves nothing below about 0.374 of its range.
constexpr float k_threshold = 0.05f;
// Rates are per unit of curve value, and a single stick reaches at most 0.7225: full deflection
// moves exposure by about 1.445 a second, not 2.
constexpr float k_exposure_per_second = 2.0f;
constexpr float k_contrast_per_second = 1.0f;
constexpr double k_kelvin_per_second = 7000.0;
constexpr double k_tint_per_second = 0.7;

DevelopWorkspace *develop_workspace(Application *app) {
  if (!app->main_window) return nullptr;
  return dynamic_cast<DevelopWorkspace *>(app->main_window->develop_workspace.get());
}

// True when the value moved (a record held at its limit does not).
bool add_clamped(corvane::AdjustmentParameter<float> &record, float delta) {
  // Compared after clamping, so a value already at its limit reports no change even though the
  // stick is still held.
  const float before = record.value;
  record.value = record.clamped(before + delta);
  return record.value != before;
}

}  // namespace

float stick_curve(Sint16 reading) {
  const float v = float(reading) / 32768.0f;
  // The dead zone is subtracted before squaring, so the response starts from zero at its edge
  // instead of jumping. A reading of 16384 is 0.5, less 0.15 is 0.35, squared 0.1225; -16384 gives
  // -0.1225.
  const float d = std::max(std::abs(v) - k_dead_zone, 0.0f);
  return std::copysign(d * d, v);
}

uint64_t apply_sticks(const StickSums &s, float dt, corvane::AdjustmentsModel &model,
                      const std::optional<Eigen::Vector2d> &as_shot_white) {
  uint64_t changed = 0;
  if (std::abs(s.right_up) > k_threshold && add_clamped(model.base_exposure, k_exposure_per_second * s.right_up * dt))
    changed |= groups::EXPOSURE;
  if (std::abs(s.right_x) > k_threshold && add_clamped(model.contrast, k_contrast_per_second * s.right_x * dt))
    changed |= groups::CONTRAST;
  // Either axis passing the threshold lets both through, so a slight sideways lean also moves the
  // tint while the temperature is being changed.
  if (std::abs(s.left_x) > k_threshold || std::abs(s.left_up) > k_threshold) {
    corvane::SourceIlluminant &source = model.source_illuminant;
    // A chromaticity already in the model wins over the as-shot white, so each frame continues
    // from what the previous one stored.
    const std::optional<Eigen::Vector2d> from = source.xy ? source.xy : as_shot_white;
    if (from) {
      Eigen::Vector2d ct = color::xyToCctTint(*from);
      ct[0] += k_kelvin_per_second * double(dt) * double(s.left_up);
      ct[1] += k_tint_per_second * double(dt) * double(s.left_x);
      const Eigen::Vector2d xy = color::cctTintToXy(ct[0], ct[1]);
      // A conversion that yields no finite chromaticity is dropped, and an unchanged one is not
      // reported. Only a real change switches the mode to manual.
      if (xy.allFinite() && (!source.xy || *source.xy != xy)) {
        source.xy = xy;
        source.mode = corvane::SourceIlluminant::Mode::MANUAL;
        changed |= groups::WHITE_BALANCE;
      }
    }
  }
  return changed;
}

GameControllerDevelopBindings::GameControllerDevelopBindings(Application *app)
    : Plugin(app, "DevelopGameControllerBindings") {
  // The application hooks only so that a held stick's change is never lost.
  event_mask = EVENT_INPUT_GAMEPAD | EVENT_GROUP_APP;
}

GameControllerDevelopBindings::~GameControllerDevelopBindings() {
  for (const Controller &c : controllers) SDL_CloseGamepad(c.gamepad);
}

bool GameControllerDevelopBindings::input_event(const SDL_Event &event) {
  switch (event.type) {
    case SDL_EVENT_GAMEPAD_ADDED: {
      const SDL_JoystickID id = event.gdevice.which;
      // SDL may announce a pad again; a second entry would count its sticks twice.
      if (std::any_of(controllers.begin(), controllers.end(), [id](const Controller &c) { return c.id == id; }))
        return true;
      // Requested only for the first pad and ended when the list is empty again, so several pads
      // share one request. It is made before the pad is opened, which is why the failure branch
      // has to take it back.
      if (controllers.empty()) request_continuous_updates();
      if (SDL_Gamepad *gamepad = SDL_OpenGamepad(id)) {
        controllers.push_back({gamepad, id});
      } else {
        log::pm().warn("Could not open game controller {}: {}", id, SDL_GetError());
        if (controllers.empty()) end_continuous_updates();
      }
      return true;
    }
    case SDL_EVENT_GAMEPAD_REMOVED: {
      const SDL_JoystickID id = event.gdevice.which;
      const auto it =
          std::find_if(controllers.begin(), controllers.end(), [id](const Controller &c) { return c.id == id; });
      // A pad that could not be opened has no entry here, and its removal changes nothing.
      if (it != controllers.end()) {
        SDL_CloseGamepad(it->gamepad);
        controllers.erase(it);
        if (controllers.empty()) end_continuous_updates();
      }
      return true;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
      if (!app->in_develop_workspace()) return false;
      return button_down(event.gbutton.button);
    default:
      return false;
  }
}

bool GameControllerDevelopBindings::button_down(uint8_t button) {
  DevelopWorkspace *ws = develop_workspace(app);
  if (!ws) return false;
  // Held for the duration: an action may replace the workspace's edit.
  const std::shared_ptr<photo::Edit> edit = ws->m_edit;
  // By number: the event may carry a button this SDL has no name for.
  switch (int(button)) {
    case SDL_GAMEPAD_BUTTON_NORTH: ws->export_current_edit(); return true;
    case SDL_GAMEPAD_BUTTON_BACK: ws->reset_all(); return true;
    case SDL_GAMEPAD_BUTTON_LEFT_STICK: ws->rotate_left(); return true;
    case SDL_GAMEPAD_BUTTON_RIGHT_STICK: ws->rotate_right(); return true;
    case SDL_GAMEPAD_BUTTON_LEFT_SHOULDER:
      if (app->event_bus) app->event_bus->e_develop_previous_photo();
      return true;
    case SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER:
      if (app->event_bus) app->event_bus->e_develop_next_photo();
      return true;
    // An unassigned button is reported as not handled, so others can still use it.
    default: return false;
  }
}

StickSums GameControllerDevelopBindings::read_sticks() const {
  StickSums s;
  // Pads add up: two sticks held the same way move twice as fast, and opposite ones cancel. SDL's
  // vertical axes grow downward, hence the subtraction for the two upward sums.
  for (const Controller &c : controllers) {
    s.left_x += stick_curve(SDL_GetGamepadAxis(c.gamepad, SDL_GAMEPAD_AXIS_LEFTX));
    s.left_up -= stick_curve(SDL_GetGamepadAxis(c.gamepad, SDL_GAMEPAD_AXIS_LEFTY));
    s.right_x += stick_curve(SDL_GetGamepadAxis(c.gamepad, SDL_GAMEPAD_AXIS_RIGHTX));
    s.right_up -= stick_curve(SDL_GetGamepadAxis(c.gamepad, SDL_GAMEPAD_AXIS_RIGHTY));
  }
  return s;
}

void GameControllerDevelopBindings::update(float dt) {
  const std::shared_ptr<photo::Edit> edit = app->get_focused_edit();
  // Another photo in focus: what the sticks did to the last one is final.
  if (m_pending_edit && m_pending_edit != edit) commit_pending();
  if (!edit || controllers.empty()) {
    commit_pending();
    return;
  }
  // The as-shot white is asked for only while the model has no chromaticity of its own, the one
  // case in which apply_sticks() reads it.
  const std::optional<Eigen::Vector2d> white =
      edit->adjustments->source_illuminant.xy ? std::nullopt : edit->as_shot_white();
  const uint64_t changed = apply_sticks(read_sticks(), dt, *edit->adjustments, white);
  // Also reached while a stick is held against a limit, since apply_sticks() then reports nothing;
  // the pending change is committed at that point too.
  if (changed == 0) {
    // The sticks came to rest.
    commit_pending();
    return;
  }
  edit->adjustments->m_modified_groups |= changed;
  m_pending_edit = edit;
  m_pending_groups |= changed;
  // Only frames that changed something count toward the interval. At 60 frames a second a held
  // stick commits about once every 60 frames.
  m_pending_time += dt;
  // The workspace may be showing a different edit from the focused one; its panel must then keep
  // its own values.
  if (DevelopWorkspace *ws = app->in_develop_workspace() ? develop_workspace(app) : nullptr)
    if (ws->m_edit == edit) ws->sync_adjustments_panel(*edit->adjustments);
  // The commit already carries this frame's groups, so returning here avoids announcing them a
  // second time.
  if (m_pending_time >= k_commit_interval) {
    commit_pending();
    return;
  }
  if (app->event_bus) app->event_bus->e_edit_adjusted(edit, changed, false);
}

void GameControllerDevelopBindings::commit_pending() {
  if (!m_pending_edit) return;
  // The pending state is moved out and cleared before the hooks run. A hook that leads back here
  // then finds nothing to commit, and the local pointer keeps the edit alive until the call
  // returns.
  const std::shared_ptr<photo::Edit> edit = std::move(m_pending_edit);
  const uint64_t pending = m_pending_groups;
  m_pending_edit.reset();
  m_pending_groups = 0;
  m_pending_time = 0;
  if (app->event_bus) app->event_bus->e_edit_adjusted(edit, pending, true);
}

void GameControllerDevelopBindings::e_app_sequence_unloading() { commit_pending(); }

void GameControllerDevelopBindings::e_app_quit_requested() { commit_pending(); }

}  // namespace pelmora::plugins::bindings
