// vunt::ColorWheel: a disc on which a point in the unit circle chooses a hue direction and a
// strength, dragged with the pointer hidden; Shift keeps the strength, Ctrl or a press on the
// marker keeps the direction.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/vg/vg.h"
#include "vunt/Component.h"
#include "vunt/RelativeDragging.h"

namespace vunt {

class ColorWheel : public Component, public RelativeDragging {
 public:
  ColorWheel();
  ~ColorWheel() override;

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;

  vec2 get_position() const;
  // Each coordinate clamped to -1..1; no callback.
  void set_position(float x, float y);
  void update_polar();
  void clamp_to_disc();
  float wheel_radius() const;
  void notify(bool final);
  // 1 free, 2 radius kept, 3 angle kept.
  int drag_mode();

  std::function<void(uint64_t width, uint64_t height, uint8_t *rgba)> image_generator;
  vg::ImageHandle image;
  std::function<void(bool final, float x, float y)> on_change;
  uint32_t circle_guide_mods = SDL_KMOD_SHIFT;
  uint32_t line_guide_mods = SDL_KMOD_CTRL;
  vec2 position{0, 0};
  float angle = 0;
  float radius = 0;
  bool marker_hovered = false;
  float ring_width = 8;

 private:
  bool on_event(const Event &e);
  uint32_t mods();
  vg::Context *m_vg = nullptr;  // that made `image`
};

}  // namespace vunt
