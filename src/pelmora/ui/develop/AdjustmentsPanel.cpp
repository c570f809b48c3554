/*
 * Builds the control tree of the develop panel in its constructor and afterwards keeps the linked
 * white balance controls in step. Sliders for scalar adjustments take their range from the
 * adjustment table and are recorded in a list that the binding code walks. Handlers end in one
 * notification that hands a final flag and an adjustment group to the owner's callback. The
 * advanced color block and the lens browser are built up front but kept outside the tree in owning
 * pointers, so the raw pointers to their controls stay valid whether they are shown or not.
 */
#include "pelmora/ui/develop/AdjustmentsPanel.h"

#include <cmath>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/adjustments/PointListCurves.h"
#include "corvane/color/Temperature.h"
#include "corvane/curves/UnitCurve.h"
#include "pelmora/ui/develop/CurveWrapper.h"
#include "pelmora/ui/develop/SliderPainters.h"
#include "vunt/Colors.h"

namespace pelmora::ui::components {

namespace groups = corvane::adjustment_groups;

namespace {

// A grid over the children the container holds now: `cols` columns, one row per `cols` children.
void set_grid(vunt::Container *c, int cols, std::vector<float> col_weights = {}, bool fill_height = false,
              std::array<float, 4> padding = {0, 0, 0, 0}, std::vector<float> row_weights = {}) {
  // Call this after the children are added, because the row count is taken once. Five label and
  // control pairs in two columns give 10 / 2 = 5 rows. The division drops a remainder, so the
  // child count should be a multiple of the column count.
  vunt::GridDescriptor d;
  d.columns = cols;
  d.rows = int(c->children.size()) / cols;
  for (int i = 0; i < 4; ++i) d.paddings[i] = padding[i];
  d.gaps[0] = d.gaps[1] = 6;
  d.fill_width = true;
  d.fill_height = fill_height;
  d.col_weights = std::move(col_weights);
  d.row_weights = std::move(row_weights);
  c->layout_object = vunt::make_grid_layout(d);
}

vunt::Container *add_container(vunt::Container *parent, const char *name) {
  auto *c = parent->emplace<vunt::Container>();
  c->name = name;
  return c;
}

vunt::Label *add_header(vunt::Container *parent, const char *text) {
  auto *label = parent->add_label(text);
  label->set_text_size_index(3);
  label->opacity = 0.5f;
  return label;
}

// Fills exactly two cells, label then control, so a two-column grid stays aligned. A null label is
// replaced by a filler for the same reason. The grid takes ownership of the control and the
// returned pointer only borrows it.
template <typename T>
T *add_pair(vunt::Container *grid, const char *label, std::unique_ptr<T> control) {
  if (label)
    grid->add_label(label);
  else
    grid->emplace<vunt::Fill>();
  return static_cast<T *>(grid->add(std::move(control)));
}

vunt::Color hsl(float h, float s, float l, float a) { return vunt::hsl_to_rgba(h, s, l, a); }

// Builds a curve over a hue axis, which wraps because hue 0 and hue 1 are the same color. The
// reset points are copied into the defaults while the active points start empty; loading a model
// fills them and marks the curve dirty. Zero points is a legal state, 16 is the upper limit.
std::shared_ptr<corvane::curves::HorizontalCurve> hue_curve(float made_with, const corvane::CurvePoints &reset,
                                                            corvane::curves::Point lo, corvane::curves::Point hi) {
  auto curve = std::make_shared<corvane::curves::HorizontalCurve>(made_with);
  curve->m_min = lo;
  curve->m_max = hi;
  curve->set_sample_spacing(0.05f);
  curve->set_wrapping(true);
  curve->m_ordered = true;
  curve->m_min_points = 0;
  curve->m_max_points = 16;
  curve->m_default_points = reset;
  curve->m_points.clear();
  return curve;
}

}  // namespace

// The key must exist in the adjustment table, since the row is used without a check. The slider is
// returned as a bare pointer that the caller must hand to a container at once; the list entry made
// here does not own it. Creating a slider this way is all it takes for the binding code to load
// and store it.
vunt::Slider *AdjustmentsPanel::scalar_slider(const char *key, int decimals) {
  const corvane::ScalarAdjustment *row = corvane::find_scalar_adjustment(key);
  auto *s = new vunt::Slider();
  s->min = float(row->min);
  s->max = float(row->max);
  s->value = s->default_value = float(row->default_value);
  s->decimals = decimals;
  // The group is copied so that the handler carries its own value.
  const uint64_t group = row->group;
  s->on_change = [this, group](bool final, float) { notify(final, group); };
  m_scalar_sliders.push_back({row, s});
  return s;
}

// Builds the sections from top to bottom. Within each one, children are added first and the grid
// is set last, because the grid counts them. Controls that depend on others, such as the contrast
// preview, read them through the panel when called.
AdjustmentsPanel::AdjustmentsPanel() {
  name = "AdjustmentsPanel";
  // Lives only for the duration of the constructor, so anything that must outlast it has to be
  // copied out.
  const corvane::AdjustmentsModel defaults;
  // Wraps a new slider for handing to a container. The caller's raw pointer remains usable
  // afterwards, which the code below relies on when it keeps a member pointer.
  auto own = [](vunt::Slider *s) { return std::unique_ptr<vunt::Slider>(s); };
  // Makes a slider that is not entered in the scalar list. Values built with it have to be copied
  // by name in the binding code, and it has no handler until one is assigned.
  auto plain_slider = [this](float lo, float hi, float value, int decimals) {
    auto *s = new vunt::Slider();
    s->min = lo, s->max = hi, s->value = s->default_value = value, s->decimals = decimals;
    return s;
  };
  auto notifying = [this](vunt::Slider *s, uint64_t group) {
    s->on_change = [this, group](bool final, float) { notify(final, group); };
    return s;
  };

  // Quality & Detail.
  {
    auto *section = add_container(this, "Container: RAW");
    m_quality_header = add_header(section, "\U000F00B5 Quality & Detail");
    auto *grid = add_container(section, "Container: RAW (subcnt)");
    m_noise_amplitude = add_pair(grid, "Denoise", own(scalar_slider("raw_noise_amplitude", 4)));
    m_noise_amplitude->name = "Slider: Noise Amplitude";
    m_noise_amplitude->set_companding_power(3.0f);
    m_noise_amplitude->speed = 0.4f;
    m_noise_amplitude->set_background_color_linear_gradient(hsl(0.4f, 0.5f, 0.5f, 0.7f), hsl(0, 0.5f, 0.5f, 0.7f));
    m_sharpen_strength = add_pair(grid, "Sharpening Strength", own(scalar_slider("sharpening_strength", 2)));
    m_sharpen_strength->name = "Slider: Sharpen Strength";
    m_sharpen_radius = add_pair(grid, "Sharpening Radius", own(scalar_slider("sharpening_radius", 3)));
    m_sharpen_radius->name = "Slider: Sharpen Radius";
    m_sharpen_radius->set_companding_power(2.0f);
    for (vunt::Slider *s : {m_sharpen_strength, m_sharpen_radius})
      s->set_background_color_linear_gradient(hsl(0.4f, 0.5f, 0.5f, 0.7f), hsl(0.6f, 0.5f, 0.5f, 0.7f));
    m_color_denoise_strength =
        add_pair(grid, "Color Denoise Strength", own(scalar_slider("color_denoise_strength", 2)));
    m_color_denoise_strength->name = "Slider: Color Denoise Strength";
    m_color_denoise_radius = add_pair(grid, "Color Denoise Radius", own(scalar_slider("color_denoise_radius", 2)));
    m_color_denoise_radius->name = "Slider: Color Denoise Radius";
    m_color_denoise_radius->set_companding_power(2.0f);
    for (vunt::Slider *s : {m_color_denoise_strength, m_color_denoise_radius})
      s->set_background_color_linear_gradient(hsl(0.7f, 0.5f, 0.5f, 0.7f), hsl(0.9f, 0.5f, 0.5f, 0.7f));
    // The grid holds five pairs, so this gives five rows; the section's own grid, set next, counts
    // just the header and this container.
    set_grid(grid, 2, {0, 1}, true);
    set_grid(section, 1, {}, true, {6, 0, 0, 0});
  }

  // Crop & Straighten.
  {
    auto *section = add_container(this, "Container: Crop");
    m_crop_header = add_header(section, "\U000F0696 Crop & Straighten");
    auto *grid = add_container(section, "Container: Crop (subcnt)");

    grid->add_label("\U000F01BE Move");
    auto *move = grid->emplace<vunt::Container>();
    // Index 0 is X and index 1 is Y, as in the model's vector. Each slider starts on the model's
    // default, but its reset value is then set to 0 explicitly.
    for (int i = 0; i < 2; ++i) {
      auto *s = notifying(plain_slider(-0.5f, 0.5f, float(defaults.crop_translate[i]), 5), groups::COMPOSITION);
      s->default_value = 0;
      s->speed = 0.01f;
      s->name = "Slider: Crop X/Y";
      move->add(own(s));
      (i == 0 ? m_crop_x : m_crop_y) = s;
    }
    // Placed after the loop so that both sliders are counted: 2 children in 2 columns make one
    // row. Earlier it would compute zero rows.
    set_grid(move, 2, {}, true);

    m_crop_rotation = add_pair(grid, "\x03rotate horizon\x02 Rotation", own(scalar_slider("crop_rotation", 4)));
    m_crop_rotation->name = "Slider: Crop Rotation";

    grid->add_label("\U000F0D24 Perspective");
    auto *persp = grid->emplace<vunt::Container>();
    // Same pattern as the move sliders, but these report the straighten group instead of the
    // composition group.
    for (int i = 0; i < 2; ++i) {
      auto *s = notifying(plain_slider(-0.4f, 0.4f, float(defaults.crop_perspective_correction[i]), 4),
                          groups::STRAIGHTEN);
      s->default_value = 0;
      s->name = "Slider: Persp X/Y";
      persp->add(own(s));
      (i == 0 ? m_perspective_x : m_perspective_y) = s;
    }
    set_grid(persp, 2, {}, true);

    grid->add_label("\U000F0A24 Aspect Ratio");
    auto *aspect = grid->emplace<vunt::Container>();
    aspect->name = "AspectRatio (subcnt)";
    m_aspect_ratio = aspect->emplace<vunt::Combobox>();
    m_aspect_ratio->name = "Combobox: Aspect Ratio";
    // The order must match the rows of the aspect table in the binding code, which finds the ratio
    // by this index. A new item needs a row there, and the count of 7 changes in both places.
    const char *items[7] = {"Original", "1:1 Square", "3:2", "4:3", "5:4", "16:9", "21:9"};
    // The combobox hands out its own ids, so they are kept by item index to translate a selection
    // back into a table row.
    for (int i = 0; i < 7; ++i) m_aspect_item_ids[size_t(i)] = m_aspect_ratio->add_item(items[i]);
    // Starts with nothing selected. Until a model is loaded or the user picks an item, writing the
    // panel leaves the model's ratio untouched.
    m_aspect_ratio->set_selected_id(-1);
    // A choice from a list has no drag phase, so it is reported as final straight away. The
    // buttons and checkboxes that notify do the same.
    m_aspect_ratio->on_change = [this](int32_t) { notify(true, groups::ORIENTATION); };
    // The literal is split because a hex escape takes in every hex digit that follows. Written in
    // one piece, the f of flip would become part of the escape. The rotation label above needs no
    // split, as r is not a hex digit.
    m_aspect_flip = aspect->emplace<vunt::Button>("\x03" "flip\x02");
    m_aspect_flip->name = "Button: Crop Aspect Flip";
    m_aspect_flip->kind = vunt::Button::TOGGLE;
    m_aspect_flip->on_click = [this] { notify(true, groups::ORIENTATION); };
    set_grid(aspect, 2, {1, 0}, true);

    m_crop_scale = add_pair(grid, "Crop-In", own(scalar_slider("crop_scale", 2)));
    m_crop_scale->name = "Slider: Crop Scale";
    set_grid(grid, 2, {0, 1}, true);
    set_grid(section, 1, {}, true);
  }

  // Color Correction, with the highlight reconstruction.
  {
    m_color_correction = add_container(this, "ColorCor Subcnt");
    // This heading row must remain the first child of the section, because the advanced block is
    // inserted at index 1, right below it.
    auto *head = m_color_correction->emplace<vunt::Container>();
    m_color_correction_header = add_header(head, "\U000F05A8 Color Correction");
    m_advanced = head->emplace<vunt::Checkbox>("Advanced", false);
    set_grid(head, 2);

    // Built outside the tree, since it starts hidden. Its controls are fully usable meanwhile: the
    // model is loaded into them and the white balance code reads them.
    auto advanced = std::make_unique<vunt::Container>();
    advanced->name = "Advanced CC";
    advanced->decoration = vunt::Component::BORDER;
    advanced->add_label("\U000F086D Eye Domain");
    auto *domains = advanced->emplace<vunt::Container>();
    m_eye_domain = std::make_shared<vunt::ButtonGroup>();
    // The button index is cast directly to the response domain enum when the model is written, and
    // back when it is read, so the order here has to follow the enum.
    const char *domain_names[4] = {"XYZ", "VonKries", "Bradford", "CIECAM02"};
    for (int i = 0; i < 4; ++i) {
      auto *b = domains->emplace<vunt::Button>(domain_names[i]);
      m_eye_domain->add(b);
      b->on_click = [this] { notify(true, groups::WHITE_BALANCE); };
      m_eye_domain_buttons[size_t(i)] = b;
    }
    m_eye_domain->select_index(0);
    set_grid(domains, 2, {}, true);
    advanced->add_label("Source Illuminant");
    m_source_picker = advanced->emplace<vunt::ChromaticityPicker>();
    m_source_picker->aspect = 1;
    m_source_picker->on_change = [this](bool final) { picker_moved(final); };
    advanced->add_label("Destination Illuminant");
    // The model stores the destination as a chromaticity, while this slider offers only a
    // temperature. Storing converts 6500, for example, to a point, and loading takes just the
    // temperature part back.
    m_destination_temperature = static_cast<vunt::Slider *>(advanced->add(own(plain_slider(5000, 7000, 6500, 0))));
    m_destination_temperature->suffix = " K";
    m_destination_temperature->speed = 0.15f;
    m_destination_temperature->set_background_color_temperature_gradient(false, 0.7f);
    m_destination_temperature->set_companding_power(2.0f);
    m_destination_temperature->on_change = [this](bool final, float) { temperature_moved(final); };
    // Must come before the move on the next statement, after which the local pointer is empty. Six
    // children in one column give six rows.
    set_grid(advanced.get(), 1, {}, true, {9, 9, 9, 9}, {0, 1});
    // A filled slot means the block is hidden, an empty one that it is in the tree. Moving the
    // pointer transfers ownership only, so the member pointers to the picker, buttons and slider
    // remain valid.
    m_advanced_parked = std::make_shared<std::unique_ptr<vunt::Component>>(std::move(advanced));
    m_advanced->on_change = [this](bool checked) { set_advanced_shown(checked); };

    // Temperature and tint are not model fields. They are another view of the picker's
    // chromaticity, which is the value that gets stored, so they stay out of the scalar list.
    m_source_temperature = static_cast<vunt::Slider *>(m_color_correction->add(own(plain_slider(1000, 50000, 6000, 0))));
    m_source_temperature->suffix = " K \U000F18D6";
    m_source_temperature->speed = 0.15f;
    m_source_temperature->set_background_color_temperature_gradient(true, 0.7f);
    m_source_temperature->set_companding_power(2.0f);
    m_source_temperature->on_change = [this](bool final, float) { temperature_moved(final); };
    m_source_tint = static_cast<vunt::Slider *>(m_color_correction->add(own(plain_slider(-1, 1, 0, 3))));
    m_source_tint->speed = 0.04f;
    m_source_tint->set_background_color_tint_gradient(0.7f);
    m_source_tint->on_change = [this](bool final, float) { temperature_moved(final); };
    m_white_level = static_cast<vunt::Slider *>(m_color_correction->add(own(scalar_slider("white_level", 4))));
    m_white_level->set_companding_power(2.0f);
    m_white_level->set_background_color_linear_gradient(0xb2ffffff, 0xb2000000);
    m_exposure = static_cast<vunt::Slider *>(m_color_correction->add(own(scalar_slider("base_exposure", 1))));
    m_exposure->suffix = " EV \U000F05A8";
    m_exposure->speed = 0.4f;
    m_exposure->set_background_color_linear_gradient(0xb24c4c4c, 0xb2e5e5e5);

    auto *hl = add_container(m_color_correction, "HighlightRec Subcnt");
    hl->depth_delta = -1;
    auto *hl_header = hl->add_label("\U000F19E1 Highlight reconstruction");
    hl_header->align = 5;
    m_highlight_color = hl->emplace<vunt::ColorWheel>();
    // The generator fills a pixel buffer of the requested width and height. Lightness and extent
    // are constant here, while the balance wheels further down vary them.
    m_highlight_color->image_generator = [](uint64_t w, uint64_t h, uint8_t *rgba) {
      paint_lab_wheel(0.5, 0.6, int(w), int(h), rgba);
    };
    m_highlight_color->on_change = [this](bool final, float, float) { notify(final, groups::HIGHLIGHT_RECOVERY); };
    auto *hl_sliders = add_container(hl, "HighlightRec Sliders Subcnt");
    m_highlight_threshold = static_cast<vunt::Slider *>(hl_sliders->add(own(scalar_slider("hlrec_clip_threshold", 3))));
    m_highlight_threshold->suffix = " threshold";
    m_highlight_threshold->set_background_color_linear_gradient(0xb24c4c4c, 0xb2e5e5e5);
    m_highlight_smoothness = static_cast<vunt::Slider *>(hl_sliders->add(own(scalar_slider("hlrec_smoothness", 1))));
    m_highlight_smoothness->suffix = " smooth";
    m_highlight_segment = static_cast<vunt::Slider *>(hl_sliders->add(own(scalar_slider("hlrec_segment_based", 1))));
    m_highlight_segment->suffix = " segment";
    for (vunt::Slider *s : {m_highlight_threshold, m_highlight_smoothness, m_highlight_segment}) s->speed = 0.4f;
    set_grid(hl_sliders, 1, {}, false);
    // Written out by hand because the grid helper has no spans and would count 3 / 2 = 1 row. The
    // span lets the label cover both columns of the first row, which leaves the wheel and the
    // sliders side by side in the second.
    vunt::GridDescriptor d;
    d.columns = 2, d.rows = 2;
    d.paddings[0] = 6, d.paddings[1] = 7, d.paddings[2] = 7, d.paddings[3] = 7;
    d.gaps[0] = d.gaps[1] = 6;
    d.fill_width = true;
    d.spans = {{0, 0, 2, 1}};
    hl->layout_object = vunt::make_grid_layout(d);
    // Counts six rows, without the advanced block. Showing that block therefore has to add a row
    // of its own.
    set_grid(m_color_correction, 1);
  }

  // Style.
  {
    auto *section = add_container(this, "Style");
    m_style_header = add_header(section, "\U000F03D8 Style");

    auto *balance = add_container(section, "Color Balance Subcnt");
    const char *balance_names[3] = {"Shadows", "Midtones", "Highlights"};
    // Labels and wheels are added in separate loops because cells fill row by row: the three
    // labels form the first row and the three wheels the second.
    for (int i = 0; i < 3; ++i) {
      m_balance_labels[size_t(i)] = balance->add_label(balance_names[i]);
      m_balance_labels[size_t(i)]->align = 5;
    }
    for (int i = 0; i < 3; ++i) {
      auto *wheel = balance->emplace<vunt::ColorWheel>();
      // Gives lightness 0.3, 0.55, 0.8 and extent 0.6, 0.8, 1.0 from shadows to highlights. Both
      // are captured by value, as the generator outlives the loop.
      const double lightness = 0.3 + 0.25 * i, extent = 0.6 + 0.2 * i;
      wheel->image_generator = [lightness, extent](uint64_t w, uint64_t h, uint8_t *rgba) {
        paint_lab_wheel(lightness, extent, int(w), int(h), rgba);
      };
      wheel->on_change = [this](bool final, float, float) { notify(final, groups::COLOR_WHEELS); };
      m_color_balance[size_t(i)] = wheel;
    }
    set_grid(balance, 3);

    section->add_label("Homomorphic Filtering");
    // The editor gets a wrapper around this same curve, so points loaded through the member show
    // up in the editor, and points edited there are what the binding code stores. Unlike the hue
    // curves, it starts with the model's default points in place.
    m_homomorphic_curve = std::make_shared<corvane::curves::HorizontalCurve>(0.0f);
    m_homomorphic_curve->m_min = {-5.0f, -2.0f};
    m_homomorphic_curve->m_max = {5.0f, 2.0f};
    m_homomorphic_curve->set_sample_spacing(1.1f);
    m_homomorphic_curve->m_points = defaults.homomorphic_curve;
    m_homomorphic_curve->m_default_points = defaults.homomorphic_curve;
    // Points assigned directly to the member do not announce themselves, so the curve is marked
    // dirty by hand.
    m_homomorphic_curve->m_dirty = true;
    m_homomorphic_editor = section->emplace<vunt::CurveEditor>(std::make_shared<ui::CurveWrapper>(m_homomorphic_curve));
    m_homomorphic_editor->name = "Homomorphic Curve";
    m_homomorphic_editor->min_size_request = {200, 90};
    m_homomorphic_editor->aspect = 2.5f;
    m_homomorphic_editor->hit_radius = 25;
    m_homomorphic_editor->display_mode = 0;
    m_homomorphic_editor->upper_overlay = m_homomorphic_editor->curve->get_function();
    m_homomorphic_editor->on_change = [this](bool final) { notify(final, groups::HOMOMORPHIC_CURVE); };

    auto *detail = add_container(section, "Detail Subcnt");
    m_texture_boost = add_pair(detail, "Texture Boost", own(scalar_slider("hf_texture_boost", 2)));
    m_texture_boost->set_background_color_linear_gradient(0xb21933ff, 0xb27f19ff);
    m_quick_denoise = add_pair(detail, "Quick Denoise", own(scalar_slider("hf_denoise", 2)));
    m_histogram_equalization = add_pair(detail, "Histogram Equalization", own(scalar_slider("hf_hist_eq", 2)));
    m_histogram_equalization->set_background_color_linear_gradient(0xb219ff19, 0xb21919ff);
    for (vunt::Slider *s : {m_texture_boost, m_quick_denoise, m_histogram_equalization}) s->speed = 0.7f;
    set_grid(detail, 2, {0, 1});

    section->add_label("Contrast");
    m_contrast = static_cast<vunt::Slider *>(section->add(own(scalar_slider("contrast", 2))));
    m_contrast->suffix = " \U000F0197";
    m_contrast->speed = 0.7f;
    m_contrast->set_background_color_contrast(0.5f, 10, 0.4f, 0.7f);
    auto *contrast = add_container(section, "Contrast Subcnt");
    m_contrast_locality = add_pair(contrast, "Contrast Locality", own(scalar_slider("contrast_locality", 2)));
    m_contrast_locality->set_background_color_linear_gradient(0xb2ffff19, 0xb2ff1919);
    m_contrast_turning_point =
        add_pair(contrast, "Contrast Turning Point", own(scalar_slider("contrast_turning_point", 2)));
    m_contrast_turning_point->background_color = turning_point_background;
    m_contrast_turning_point->background_segments = 4;
    for (vunt::Slider *s : {m_contrast_locality, m_contrast_turning_point}) s->speed = 0.7f;
    set_grid(contrast, 2, {0, 1});

    // The panel keeps no pointer to this curve, only to its editor. The binding code reaches the
    // points through the editor's wrapper, unlike the other four curves.
    m_contrast_curve = section->emplace<vunt::CurveEditor>(
        std::make_shared<ui::CurveWrapper>(std::make_shared<corvane::curves::UnitCurve>()));
    m_contrast_curve->name = "Contrast Curve";
    m_contrast_curve->aspect = 1;
    m_contrast_curve->upper_overlay = m_contrast_curve->curve->get_function();
    // The slider values are read at each call and not captured, so the preview follows the current
    // contrast and turning point.
    m_contrast_curve->lower_overlay = [this](float x) {
      return contrast_preview(x, m_contrast->value, m_contrast_turning_point->value);
    };
    m_contrast_curve->on_change = [this](bool final) { notify(final, groups::CURVE); };

    section->add_label("Primary Calibration");
    auto *primaries = section->emplace<vunt::Container>();
    const char *hue_keys[3] = {"primary_red_hue", "primary_green_hue", "primary_blue_hue"};
    const char *sat_keys[3] = {"primary_red_sat", "primary_green_sat", "primary_blue_sat"};
    for (int i = 0; i < 3; ++i) {
      // Base hues are 0, 1/3 and 2/3 for red, green and blue, in the order of the key arrays. The
      // hue track runs 0.1 to either side, so green goes from about 0.233 to 0.433; the saturation
      // track keeps the hue and runs from gray to full color.
      const float h = float(i) / 3.0f;
      auto *hue = static_cast<vunt::Slider *>(primaries->add(own(scalar_slider(hue_keys[i], 3))));
      hue->name = "PrimHue";
      hue->speed = 0.4f;
      hue->set_background_color_linear_gradient(hsl(h - 0.1f, 0.5f, 0.5f, 0.7f), hsl(h + 0.1f, 0.5f, 0.5f, 0.7f));
      auto *sat = static_cast<vunt::Slider *>(primaries->add(own(scalar_slider(sat_keys[i], 3))));
      sat->name = "PrimSat";
      sat->speed = 0.8f;
      sat->set_background_color_linear_gradient(hsl(h, 0, 0.5f, 0.7f), hsl(h, 1, 0.5f, 0.7f));
      m_primary_hue[size_t(i)] = hue;
      m_primary_saturation[size_t(i)] = sat;
    }
    set_grid(primaries, 2);

    m_saturation = static_cast<vunt::Slider *>(section->add(own(scalar_slider("saturation", 3))));
    m_saturation->set_background_color_saturation_gradient(0.7f);

    section->add_label("Hue-Saturation-Luminance");
    auto *hsl_box = add_container(section, "HSL");
    // Describes one hue editor so that a single loop can build all three. The editor and curve
    // fields point at panel members that the loop fills in. The reset field points into the
    // constructor's local defaults, so a row must not be kept beyond the constructor.
    struct HueEditor {
      const char *name;
      vunt::CurveEditor **editor;
      std::shared_ptr<corvane::curves::HorizontalCurve> *curve;
      float made_with;
      const corvane::CurvePoints *reset;
      corvane::curves::Point lo, hi;
      float aspect;
      void (*painter)(int, int, uint8_t *, float, float, float, float);
      uint64_t group;
    };
    // Every horizontal range is one full hue turn, 0 to 1. The vertical ranges are -0.5 to 0.5 for
    // hue, 0 to 4 for saturation and 0.5 to 1.5 for luminance, and each contains the value its
    // curve is constructed with: 0, 1 and 1.
    const HueEditor hue_editors[3] = {
        {"CurveEditor: Hue-Hue", &m_hue_hue_editor, &m_hue_hue_curve, 0, &defaults.hsl_hh_curve, {0, -0.5f},
         {1, 0.5f}, 1.0f, paint_hue_shift, groups::HUE_HUE_CURVE},
        {"CurveEditor: Hue-Sat", &m_hue_sat_editor, &m_hue_sat_curve, 1, &defaults.hsl_hs_curve, {0, 0}, {1, 4},
         2.5f, paint_hue_saturation, groups::HUE_SAT_CURVE},
        {"CurveEditor: Hue-Lum", &m_hue_lum_editor, &m_hue_lum_curve, 1, &defaults.hsl_hl_curve, {0, 0.5f},
         {1, 1.5f}, 2.5f, paint_hue_luminance, groups::HUE_LUM_CURVE},
    };
    for (const HueEditor &e : hue_editors) {
      *e.curve = hue_curve(e.made_with, *e.reset, e.lo, e.hi);
      auto *editor = hsl_box->emplace<vunt::CurveEditor>(std::make_shared<ui::CurveWrapper>(*e.curve));
      editor->name = e.name;
      editor->hit_radius = 10;
      editor->aspect = e.aspect;
      editor->upper_overlay = editor->curve->get_function();
      editor->background_generator = e.painter;
      // Copied to a local so that the handler does not refer to the table, which is gone when this
      // block ends.
      const uint64_t group = e.group;
      editor->on_change = [this, group](bool final) { notify(final, group); };
      *e.editor = editor;
    }
    set_grid(hsl_box, 1);
    set_grid(section, 1, {}, false, {6, 0, 0, 0});
  }

  // Lens Correction.
  {
    auto *section = add_container(this, "Lens Correction");
    add_header(section, "\U000F0104 Lens Correction");
    m_lens_icon = section->add_label("\U000F0100");
    m_show_all_lenses = section->emplace<vunt::Checkbox>("Show all lenses", false);
    m_show_all_lenses->on_change = [this](bool checked) { set_all_lenses_shown(checked); };

    // The suggestions are what the section shows at first, matching the unchecked box above. The
    // browser built next takes this place when the box is checked.
    m_lens_suggestions = add_container(section, "Lens Suggestions");
    m_lens_choice = m_lens_suggestions->emplace<vunt::Combobox>();
    set_grid(m_lens_suggestions, 1);

    auto browser = std::make_unique<vunt::Container>();
    browser->name = "Lens Browser";
    browser->add_label("\U000F0337 Mount");
    m_lens_mount = browser->emplace<vunt::Combobox>();
    browser->add_label("\U000F020F Maker");
    m_lens_maker = browser->emplace<vunt::Combobox>();
    browser->add_label("\U000F0104 Model");
    m_lens_model = browser->emplace<vunt::Combobox>();
    set_grid(browser.get(), 2, {0, 1}, true);
    // The raw pointer has to be taken before the move below empties the local. It is needed later
    // to find the browser's parent when swapping it out again.
    m_lens_browser = browser.get();
    m_lens_browser_parked = std::move(browser);

    auto *checks = section->emplace<vunt::Container>();
    m_distortion = checks->emplace<vunt::Checkbox>("Distortion", false);
    m_vignetting = checks->emplace<vunt::Checkbox>("Vignetting", false);
    m_tca = checks->emplace<vunt::Checkbox>("TCA", false);
    for (vunt::Checkbox *c : {m_distortion, m_vignetting, m_tca})
      c->on_change = [this](bool) { notify(true, groups::LENS_CORRECTIONS); };
    set_grid(checks, 3);
    // Five children give five rows. Swapping suggestions and browser replaces one child with
    // another, so this count stays right.
    set_grid(section, 1);
  }

  emplace<vunt::Fill>(vunt::vec2{20, 60});
  set_grid(this, 1, {}, false, {6, 10, 6, 6});
  // The helper gives every grid a gap of 6; the sections are set further apart by raising only the
  // row gap of the outermost one.
  if (auto *grid = dynamic_cast<vunt::GridLayout *>(layout_object.get())) grid->row_gap = 20;

  // The picker starts on the sliders' white.
  temperature_moved(false);
}

// The callback is cleared first, so a handler that runs during the rest of the teardown reaches an
// empty callback and does nothing.
AdjustmentsPanel::~AdjustmentsPanel() {
  m_on_change = nullptr;
  m_lens_suggestions_parked.reset();
  m_lens_browser_parked.reset();
}

// Without a callback this does nothing, which is what lets the constructor use the normal white
// balance path before an owner has attached one.
void AdjustmentsPanel::notify(bool final, uint64_t groups) {
  if (m_on_change) m_on_change(final, groups);
}

// The picker is the source here, so it is left exactly where the user put it and only the two
// sliders are recomputed. Assigning a slider's value runs no handler, so this does not bounce back
// into the opposite conversion.
void AdjustmentsPanel::picker_moved(bool final) {
  const Eigen::Vector2d ct = color::xyToCctTint(Eigen::Vector2d(m_source_picker->value.x, m_source_picker->value.y));
  m_source_temperature->value = float(ct[0]);
  m_source_tint->value = float(ct[1]);
  notify(final, groups::WHITE_BALANCE);
}

// The opposite direction: temperature and tint give the picker's point, and the destination slider
// gives its destination mark. Serves all three sliders as well as the constructor's last step,
// which puts the picker on the start values of 6000 K and tint 0.
void AdjustmentsPanel::temperature_moved(bool final) {
  const Eigen::Vector2d xy = color::cctTintToXy(m_source_temperature->value, m_source_tint->value);
  m_source_picker->value = {xy[0], xy[1]};
  const Eigen::Vector2d dest = color::cctToXy(m_destination_temperature->value);
  m_source_picker->destination = {dest[0], dest[1]};
  notify(final, groups::WHITE_BALANCE);
}

// Moves the advanced block between its slot and the section. The slot tells the current state, so
// asking for the state already shown changes nothing in the tree. The child list and the grid rows
// have to change together at index 1, or later controls would land in the wrong rows.
void AdjustmentsPanel::set_advanced_shown(bool shown) {
  auto *grid = static_cast<vunt::GridLayout *>(m_color_correction->layout_object.get());
  std::unique_ptr<vunt::Component> &slot = *m_advanced_parked;
  if (shown && slot) {
    m_color_correction->insert(1, std::move(slot));
    grid->insert_row(1, 0);
  } else if (!shown && !slot && m_color_correction->children.size() > 1 &&
             m_color_correction->children[1]->name == std::string_view("Advanced CC")) {
    // Removing returns ownership, which goes back into the slot. The size and name tests before it
    // make sure that index 1 really holds the advanced block and not the temperature slider that
    // sits there while it is hidden.
    slot = m_color_correction->remove(m_color_correction->children[1].get());
    grid->remove_row(1);
  }
  request_update(true, true);
}

// Swaps the suggestions and the browser in the same position. Replacing takes ownership of the
// newcomer and returns the one displaced, so one of the two parked pointers is filled at a time. A
// filled pointer also shows that the other component is in the tree and has a parent. Calling
// twice with the same value finds an empty pointer and leaves the tree alone.
void AdjustmentsPanel::set_all_lenses_shown(bool shown) {
  if (shown && m_lens_browser_parked) {
    m_lens_suggestions_parked = m_lens_suggestions->parent->replace(m_lens_suggestions, std::move(m_lens_browser_parked));
  } else if (!shown && m_lens_suggestions_parked) {
    m_lens_browser_parked = m_lens_browser->parent->replace(m_lens_browser, std::move(m_lens_suggestions_parked));
  }
  request_update(true, true);
}

}  // namespace pelmora::ui::components
