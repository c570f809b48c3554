// What one mouse event of modal slider editing does: the motion or wheel turned into a change per
// element of the row, and each adjustment kind's change of an edit's model or of a gradient
// mask's local adjustments.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <Eigen/Core>

#include "pelmora/plugins/bindings/BlenderKeyTable.h"

namespace corvane {
class AdjustmentsModel;
struct GradientDelta;
}  // namespace corvane

namespace pelmora::plugins::bindings::blender {

struct Delta {
  float dx = 0, dy = 0;
};
using Deltas = std::array<Delta, 8>;

// The change of every element of `row` for a mouse motion or wheel event; elements whose slot
// is not active get (0, 0), and so does any other event.
Deltas element_deltas(const SimpleKeyMapping &row, uint8_t active_slots, int32_t variant, const SDL_Event &event,
                      bool shift_down);

// The mouse event as the change needs it, beside the deltas.
struct ChangeInput {
  Deltas deltas;
  float wheel_y = 0;  // of a wheel event, else 0
  int32_t variant = 0;
};

// Per edit: the raw-denoise motion not yet turned into a step, and the white the temperature
// change starts from when the model holds no chromaticity (the camera's as-shot white).
struct ChangeState {
  float raw_denoise_residual = 0;
  std::optional<Eigen::Vector2d> as_shot_white;
};

// Changes the model as the row's kind says, clamping to each record's range except where noted,
// and returns the groups it changed (0 for a white-balance change without any white to start
// from).
uint64_t apply_change(AdjustmentKind kind, corvane::AdjustmentsModel &model, const ChangeInput &input,
                      ChangeState &state);

// The local adjustments of a gradient mask, unclamped; false for kinds a mask does not carry.
bool apply_gradient_change(AdjustmentKind kind, corvane::GradientDelta &delta, const Deltas &deltas);

}  // namespace pelmora::plugins::bindings::blender
