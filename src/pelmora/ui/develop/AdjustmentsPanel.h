// pelmora::ui::components::AdjustmentsPanel: the develop controls of an edit in five sections,
// a passive view that only reports which adjustment group a control changed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "corvane/adjustments/ScalarAdjustments.h"
#include "corvane/curves/HorizontalCurve.h"
#include "vunt/Button.h"
#include "vunt/ButtonGroup.h"
#include "vunt/Checkbox.h"
#include "vunt/ChromaticityPicker.h"
#include "vunt/ColorWheel.h"
#include "vunt/Combobox.h"
#include "vunt/Container.h"
#include "vunt/CurveEditor.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Label.h"
#include "vunt/Slider.h"

namespace pelmora::ui::components {

class AdjustmentsPanel : public vunt::Container {
 public:
  // A slider that carries one scalar adjustment of the model as it stands: range, reset
  // value and group come from the adjustments table.
  struct ScalarSlider {
    const corvane::ScalarAdjustment *row;
    vunt::Slider *slider;
  };

  AdjustmentsPanel();
  ~AdjustmentsPanel() override;

  // Calls m_on_change when one is installed.
  void notify(bool final, uint64_t groups);

  vunt::Label *m_quality_header = nullptr;
  vunt::Slider *m_noise_amplitude = nullptr;
  vunt::Slider *m_sharpen_radius = nullptr;
  vunt::Slider *m_sharpen_strength = nullptr;
  vunt::Slider *m_color_denoise_radius = nullptr;
  vunt::Slider *m_color_denoise_strength = nullptr;

  vunt::Label *m_crop_header = nullptr;
  vunt::Slider *m_crop_rotation = nullptr;
  vunt::Slider *m_perspective_x = nullptr, *m_perspective_y = nullptr;
  vunt::Slider *m_crop_x = nullptr, *m_crop_y = nullptr;
  vunt::Combobox *m_aspect_ratio = nullptr;
  std::array<int32_t, 7> m_aspect_item_ids{};
  vunt::Button *m_aspect_flip = nullptr;
  vunt::Slider *m_crop_scale = nullptr;

  vunt::Label *m_color_correction_header = nullptr;
  vunt::Checkbox *m_advanced = nullptr;
  std::array<vunt::Button *, 4> m_eye_domain_buttons{};
  std::shared_ptr<vunt::ButtonGroup> m_eye_domain;
  vunt::ChromaticityPicker *m_source_picker = nullptr;
  vunt::Slider *m_destination_temperature = nullptr;
  vunt::Slider *m_source_temperature = nullptr;
  vunt::Slider *m_source_tint = nullptr;
  vunt::Slider *m_exposure = nullptr;
  vunt::Slider *m_white_level = nullptr;
  vunt::ColorWheel *m_highlight_color = nullptr;
  vunt::Slider *m_highlight_threshold = nullptr, *m_highlight_smoothness = nullptr, *m_highlight_segment = nullptr;
  vunt::Slider *m_contrast = nullptr, *m_contrast_locality = nullptr, *m_contrast_turning_point = nullptr;
  vunt::CurveEditor *m_contrast_curve = nullptr;

  vunt::Label *m_style_header = nullptr;
  std::array<vunt::Slider *, 3> m_primary_hue{};
  std::array<vunt::Slider *, 3> m_primary_saturation{};
  vunt::Slider *m_saturation = nullptr;
  std::array<vunt::Label *, 3> m_balance_labels{};
  std::array<vunt::ColorWheel *, 3> m_color_balance{};
  vunt::CurveEditor *m_homomorphic_editor = nullptr;
  std::shared_ptr<corvane::curves::HorizontalCurve> m_homomorphic_curve;
  vunt::Slider *m_texture_boost = nullptr, *m_quick_denoise = nullptr, *m_histogram_equalization = nullptr;
  vunt::CurveEditor *m_hue_hue_editor = nullptr, *m_hue_sat_editor = nullptr, *m_hue_lum_editor = nullptr;
  std::shared_ptr<corvane::curves::HorizontalCurve> m_hue_hue_curve, m_hue_sat_curve, m_hue_lum_curve;

  vunt::Label *m_lens_icon = nullptr;
  vunt::Checkbox *m_show_all_lenses = nullptr;
  vunt::Container *m_lens_browser = nullptr;
  std::unique_ptr<vunt::Component> m_lens_browser_parked;
  vunt::Combobox *m_lens_mount = nullptr, *m_lens_maker = nullptr, *m_lens_model = nullptr;
  vunt::Container *m_lens_suggestions = nullptr;
  std::unique_ptr<vunt::Component> m_lens_suggestions_parked;
  vunt::Combobox *m_lens_choice = nullptr;
  vunt::Checkbox *m_distortion = nullptr, *m_vignetting = nullptr, *m_tca = nullptr;

  std::function<void(bool final, uint64_t groups)> m_on_change;

  // Every slider made from the adjustments table, in panel order.
  std::vector<ScalarSlider> m_scalar_sliders;

  // The "Advanced CC" block while it is hidden (shared with the checkbox handler).
  std::shared_ptr<std::unique_ptr<vunt::Component>> m_advanced_parked;
  vunt::Container *m_color_correction = nullptr;  // "ColorCor Subcnt"

  // Rule W1: the picker's white into the two source sliders.
  void picker_moved(bool final);
  // Rule W2: the sliders' white into the picker, the destination mark from its slider.
  void temperature_moved(bool final);
  // Rule A and rule L.
  void set_advanced_shown(bool shown);
  void set_all_lenses_shown(bool shown);

 private:
  vunt::Slider *scalar_slider(const char *key, int decimals);
};

// Builds the grid layout a descriptor describes (the toolkit's helper).
using vunt::GridDescriptor;
using vunt::make_grid_layout;

}  // namespace pelmora::ui::components
