// pelmora::ui::components::PhotoCanvas: the develop image fitted into its rectangle, with the
// crop grid, the reject cross, the gradient-mask handles, the detected objects and faces, the
// loading box and the rating.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <Eigen/Core>

#include "corvane/adjustments/Gradients.h"
#include "corvane/render_geometry.h"
#include "pelmora/ai/PhotoFeatures.h"
#include "platform/vg/vg.h"
#include "vunt/Container.h"
#include "vunt/Image.h"
#include "vunt/Rating.h"

namespace pelmora::ui::components {

// The gradient-mask overlay's state, shared with the gradient bindings.
struct GradientOverlay {
  const std::vector<corvane::LinearGradient> *linear_gradients = nullptr;
  const std::vector<corvane::EllipticalGradient> *elliptical_gradients = nullptr;
  float phase = 0;  // 0 hidden, 1 shown, 2 faded out again
  int16_t selected = -1;
  int16_t grabbed_handle = -1;
  Eigen::Vector2f grab_position = Eigen::Vector2f::Zero();
  bool moved = false;
  int16_t hovered = -1;
};

class PhotoCanvas : public vunt::Container {
 public:
  // `ui_scale` gives the main window's UI scale (1 when empty).
  explicit PhotoCanvas(std::function<float()> ui_scale = {});

  void layout(vunt::LayoutContext &ctx, int pass) override;
  void draw(vunt::DrawContext &ctx) override;

  // The image comes from `source` at every draw (the develop texture's syncer).
  void set_image(std::function<vunt::Image::ImageSpec()> source);
  void set_image_spec(const vunt::Image::ImageSpec &spec);
  void set_rating(int stars);
  void set_rejected(bool rejected);
  // Borrowed; null clears the overlay.
  void set_photo_features(const ai::PhotoFeatures *features, bool request_redraw);
  // Mask coordinates (space 0) or feature coordinates (space 1) to canvas units, relative to
  // the canvas centre or, with `to_canvas_pixels`, to its top-left corner. Identity without
  // an image.
  Eigen::Matrix4f image_transform(int space, bool to_canvas_pixels) const;
  // Centre, the four control-vector ends, the feather bar's ends and its knob.
  static std::array<Eigen::Vector2f, 8> gradient_handles(const corvane::EllipticalGradient &mask);
  // s = min(cw / iw, ch / ih) of the image shown; 1 without one.
  float fit_factor() const;

  bool m_show_features = false;
  bool m_loading = false;
  std::function<vunt::Image::ImageSpec()> m_image_source;
  vunt::Image::ImageSpec m_image;
  bool m_rejected = false;
  float m_crop_grid_opacity = 0;
  float m_resolution_multiplier = 1.0f;
  const ai::PhotoFeatures *m_features = nullptr;
  std::function<float()> m_ui_scale;
  vunt::Rating *m_rating;
  // Of the texture shown: what the render drew with.
  corvane::RenderGeometry m_geometry;
  GradientOverlay m_gradients;

 private:
  void draw_gradients(vunt::DrawContext &ctx, vg::CommandListHandle cl);
  void draw_hint(vunt::DrawContext &ctx, float cx, float cy);
  void draw_features(vunt::DrawContext &ctx, vg::CommandListHandle cl, vg::CommandListHandle text);
};

}  // namespace pelmora::ui::components
