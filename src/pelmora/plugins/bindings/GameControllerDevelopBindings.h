// pelmora::plugins::bindings::GameControllerDevelopBindings: game controllers' sticks move
// exposure, contrast and white balance of the focused edit; their buttons export, reset,
// rotate and step through the photos in develop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <Eigen/Core>

#include "pelmora/plugin.h"

namespace corvane {
class AdjustmentsModel;
}

namespace pelmora::plugins::bindings {

// The four stick values of a frame, summed over the controllers; vertical is positive upward.
struct StickSums {
  float right_up = 0, right_x = 0, left_x = 0, left_up = 0;
};

// A raw axis reading through the dead zone of 0.15 and a squared response, with its sign:
// full deflection gives 0.7225.
float stick_curve(Sint16 reading);

// Moves the model's exposure, contrast and white balance by `dt` seconds of the sticks; the
// groups whose values changed. A source white without a chromaticity starts from
// `as_shot_white`; without either the white balance is left for this frame.
uint64_t apply_sticks(const StickSums &sticks, float dt, corvane::AdjustmentsModel &model,
                      const std::optional<Eigen::Vector2d> &as_shot_white);

class GameControllerDevelopBindings : public Plugin {
 public:
  struct Controller {
    SDL_Gamepad *gamepad = nullptr;
    SDL_JoystickID id = 0;
  };
  // While a stick is held its changes are announced every frame but committed (and so
  // written to the sidecar) at most once per this much frame time, and when it comes to rest.
  static constexpr float k_commit_interval = 1.0f;

  explicit GameControllerDevelopBindings(Application *app);
  ~GameControllerDevelopBindings() override;

  bool input_event(const SDL_Event &event) override;
  void update(float dt) override;
  // What a held stick changed is committed before it could be lost.
  void e_app_sequence_unloading() override;
  void e_app_quit_requested() override;

  StickSums read_sticks() const;

  std::vector<Controller> controllers;  // in the order they were added

 private:
  bool button_down(uint8_t button);
  void commit_pending();

  std::shared_ptr<photo::Edit> m_pending_edit;  // changed by the sticks, not yet committed
  uint64_t m_pending_groups = 0;
  float m_pending_time = 0;
};

}  // namespace pelmora::plugins::bindings
