// vunt::ChromaticityPicker: a CIE 1931 xy diagram on which a dragged point chooses a
// chromaticity; the theme draws the diagram image, the loci, samples and marks.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/vg/vg.h"
#include "vunt/Component.h"
#include "vunt/RelativeDragging.h"

namespace vunt {

struct Chromaticity {
  double x = NAN, y = NAN;
  bool is_set() const { return !std::isnan(x) && !std::isnan(y); }
};

class ChromaticityPicker : public Component, public RelativeDragging {
 public:
  ChromaticityPicker() : ChromaticityPicker(Chromaticity{double(0.3333f), double(0.3333f)}) {}
  explicit ChromaticityPicker(Chromaticity value);
  ~ChromaticityPicker() override;

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;

  // Local point of a chromaticity: (x / 0.84 x width, (1 - y / 0.84) x height).
  vec2 xy_to_position(double x, double y) const;
  Chromaticity position_to_xy(vec2 point) const;
  // XYZ to linear sRGB (row-major) and the sRGB encoding.
  static std::array<float, 9> display_matrix();
  static std::function<double(double)> display_transfer();
  void clear_reference() { reference = {}; }
  // The w x h RGBA8 diagram: every chromaticity at the luminance of the darkest primary,
  // out-of-gamut ones dimmed.
  static void render_diagram(int w, int h, uint8_t *rgba, const float m[9], const std::function<float(float)> &transfer);

  Chromaticity value;
  Chromaticity reset_value{double(0.3333f), double(0.3333f)};
  Chromaticity reference;    // the camera's mark; unset draws nothing
  Chromaticity destination;  // the destination's mark; unset draws nothing
  std::vector<std::array<float, 4>> overlay_samples;  // rows 0-2 XYZ
  std::function<void(bool final)> on_change;
  vg::ImageHandle diagram;

 private:
  bool on_event(const Event &e);
  void notify(bool final);
  vg::Context *m_vg = nullptr;  // that made `diagram`
};

}  // namespace vunt
