// pelmora::plugins::bindings::BeforeAfterToggler: while Escape is held in the develop or grid
// workspace the edit's effects are switched off (in develop only those of the hovered group of
// controls), with a short fade unless the setting turns it off.
#pragma once

#include <array>

#include "corvane/frame_view.h"
#include "pelmora/plugin.h"
#include "pelmora/setting.h"

namespace sdl3 {
class WindowSystem;
}

namespace pelmora::plugins::bindings {

using Strengths = std::array<corvane::QuadSlot, corvane::NUM_QUAD_SLOTS>;

class BeforeAfterToggler : public Plugin {
 public:
  explicit BeforeAfterToggler(Application *app);
  ~BeforeAfterToggler() override;

  // Never consumes: Escape also clears the grid's selection and hides the gradient overlay.
  bool input_event(const SDL_Event &event) override;
  // The fade: follows the held state of Escape until every strength reached its target.
  void update(float dt) override;

  // Strengths of the groups of controls hovered in the develop workspace's adjustments panel
  // 0, the others of those groups 1 (2, 7 and 13 belong to none and stay); every one 0 when
  // no group is hovered. True when one was.
  static bool hovered_section_strengths(Application *app, Strengths &strengths);

  bool m_showing_before = false;  // between an Escape down and up seen without the fade
  Strengths m_animated{};         // the fade's linear position per effect
  BoolSetting m_enable_animation{"ui_before_after_enable_animation", true};
  FloatSetting m_animation_duration{"ui_before_after_animation_duration", 0.2f, 0.1f, 1.0f};
  // Where the held state of Escape is read; null: the Gui's window system.
  sdl3::WindowSystem *m_keyboard = nullptr;

 private:
  bool escape_held();
};

}  // namespace pelmora::plugins::bindings
