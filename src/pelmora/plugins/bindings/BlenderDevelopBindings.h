// pelmora::plugins::bindings::blender::BlenderDevelopBindings ("DevelopBindingsBlender"): one key
// per slider: a row's key highlights its sliders and captures the pointer, mouse motion (and in
// some variants the wheel or Shift) changes the values of every selected edit live, a left click
// keeps them, a right or middle click or Escape puts back what was there before.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "pelmora/plugin.h"
#include "pelmora/plugins/bindings/BlenderKeyTable.h"
#include "pelmora/plugins/bindings/ModalAdjustment.h"
#include "pelmora/setting.h"

namespace corvane {
struct GradientDelta;
}
namespace sdl3 {
class WindowSystem;
}

namespace pelmora::plugins::bindings::blender {

// For each selected edit: `change` on its model; a non-zero result is marked modified and
// announced (not committed). Returns the last result.
uint64_t make_adjustment(Application *app,
                         const std::function<uint64_t(photo::Edit &, corvane::AdjustmentsModel *)> &change);

// A key event matches when its key is `keycode` and it holds a key of each modifier pair
// (Shift, Ctrl, Alt, Gui) exactly when `modifiers` does.
bool matches_key(const SDL_KeyboardEvent &key, SDL_Keycode keycode, uint16_t modifiers);

class BlenderDevelopBindings : public Plugin {
 public:
  explicit BlenderDevelopBindings(Application *app);
  ~BlenderDevelopBindings() override;

  bool input_event(const SDL_Event &event) override;
  // Modal editing does not outlive the workspace it began in.
  void e_workspace_switched(int old_workspace, int new_workspace) override;

  void start_adjusting(SimpleKeyMapping *row);
  void end_adjusting();
  void cancel_adjusting();
  void update_slider_highlights();

  int32_t variant() const { return int32_t(bindings_blender_variant.get()); }
  bool adjusting() const { return m_adjusting; }
  const SimpleKeyMapping *current() const { return m_current; }

  EnumSettingT<BehaviorVariant> bindings_blender_variant;
  std::vector<SimpleKeyMapping> m_table;
  bool m_adjusting = false;
  SimpleKeyMapping *m_current = nullptr;
  uint8_t m_active_slots = 0;
  // The models of the edits selected at the start, in selection order, with the per-edit state
  // of the change; found by edit through the index.
  struct Backup {
    std::shared_ptr<photo::Edit> edit;
    corvane::AdjustmentsModel model;
    ChangeState change;
  };
  std::vector<Backup> m_backups;
  std::unordered_map<const photo::Edit *, size_t> m_backup_index;
  float m_saved_mouse[2] = {0, 0};
  uint64_t m_accumulated_groups = 0;
  // The gradient mask on the canvas whose local adjustments change instead: its index over the
  // linear then the elliptical list, -1 for none. An index, not a pointer: a restored model
  // gets new lists.
  int m_gradient_index = -1;
  bool m_overlay_raised = false;  // the overlay level went to 2 at the start

 private:
  void select_slot(const SDL_KeyboardEvent &key);
  void apply(const SDL_Event &event);
  corvane::GradientDelta *gradient_delta() const;
  // The pointer back and relative mode off, wherever it was switched on.
  void release_pointer();

  sdl3::WindowSystem *m_pointer_system = nullptr;
  SDL_Window *m_pointer_window = nullptr;
};

}  // namespace pelmora::plugins::bindings::blender
