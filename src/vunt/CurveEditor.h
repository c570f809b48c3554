// vunt::CurveEditor: edits a curve given by control points over an optional background:
// drag, add and remove points with the pointer hidden; reports every change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/vg/vg.h"
#include "vunt/Component.h"
#include "vunt/Curve.h"
#include "vunt/RelativeDragging.h"

namespace vunt {

class CurveEditor : public Component, public RelativeDragging {
 public:
  explicit CurveEditor(std::shared_ptr<Curve> curve);
  ~CurveEditor() override;

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;

  // Curve point to local point, and back (the local point clamped into the rectangle).
  vec2 to_position(CurvePoint p) const;
  CurvePoint to_curve(vec2 p) const;
  // A path of n + 1 points of the function across the domain on `list` (the theme strokes it).
  void draw_function(DrawContext &ctx, const std::function<float(float)> &f, vg::CommandListHandle list, int n) const;
  // Row by row from the top: colour(x, y) at each pixel's centre in curve coordinates.
  void render_background(int width, int height, uint32_t *pixels,
                         const std::function<uint32_t(float x, float y)> &color) const;

  std::shared_ptr<Curve> curve;
  uint8_t display_mode = 0;
  int32_t dragged_point = -1;  // -k-2: point k, taken out while dragged across a neighbour
  float hit_radius = 10;
  std::function<void(bool final)> on_change;
  std::function<float(float)> upper_overlay;
  std::function<float(float)> lower_overlay;
  std::function<uint32_t(float x, float y)> background_color;
  std::function<void(int width, int height, uint8_t *rgba, float x_min, float x_max, float y_min, float y_max)>
      background_generator;
  vg::ImageHandle background_image;

 private:
  bool on_event(const Event &e);
  void notify(bool final);
  CurvePoint lo() const;
  CurvePoint hi() const;
  vg::Context *m_vg = nullptr;  // that made the background image
};

}  // namespace vunt
