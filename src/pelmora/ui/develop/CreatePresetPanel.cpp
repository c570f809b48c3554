/*
 * Builds the preset form and keeps its look in step with what is typed and ticked. The constructor
 * lays out a three-column grid from k_sections and records each box with its group bit in
 * m_groups, from which mask() forms the choice. Typing, ticking and the two bulk buttons lead to
 * validate, which refreshes the bit display, the invalid marks and Save. save() runs the same
 * check with shaking on and calls m_on_save only if it passes.
 */
#include "pelmora/ui/develop/CreatePresetPanel.h"

#include "corvane/adjustments/AdjustmentGroups.h"
#include "pelmora/photo/PresetBitColors.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Label.h"

namespace pelmora::ui::components {

namespace {

struct Section {
  const char *caption;
  std::vector<std::pair<const char *, uint64_t>> boxes;
  // Starting tick of the boxes in the section; only Style starts out ticked.
  bool checked;
};

namespace g = corvane::adjustment_groups;

// Each section offers the groups the model files under it, and only groups that hold settings.
const Section k_sections[] = {
    {"\U000F00B5 Quality & Detail", {{"Denoise", g::DENOISE}, {"Color Denoise", g::COLOR_DENOISE}, {"Sharpening", g::SHARPENING}}, false},
    {"\U000F05A8 Color Correction", {{"White Balance", g::WHITE_BALANCE}, {"Exposure", g::EXPOSURE}, {"White Level", g::WHITE_LEVEL}}, false},
    {"\U000F0696 Crop & Straighten", {{"Straighten", g::STRAIGHTEN}, {"Orientation", g::ORIENTATION}, {"Composition", g::COMPOSITION}}, false},
    {"\U000F03D8 Style",
     {{"Contrast", g::CONTRAST},
      {"Saturation", g::SATURATION},
      {"Color Wheels", g::COLOR_WHEELS},
      {"Homomorphic Filtering Curve", g::HOMOMORPHIC_CURVE},
      {"Homomorphic Filtering Other", g::HOMOMORPHIC_OTHER},
      {"Primary Calibration", g::PRIMARY_CALIBRATION},
      {"Curve", g::CURVE},
      {"Hue-Hue Curve", g::HUE_HUE_CURVE},
      {"Hue-Sat Curve", g::HUE_SAT_CURVE},
      {"Hue-Lum Curve", g::HUE_LUM_CURVE}},
     true},
};

void mark_invalid(vunt::Component *c, bool invalid) {
  if (invalid)
    c->flags |= vunt::Component::INVALID;
  else
    c->flags &= uint8_t(~vunt::Component::INVALID);
}

}  // namespace

CreatePresetPanel::CreatePresetPanel() {
  name = "CreatePresetPanel";
  vunt::GridDescriptor d;
  d.columns = 3;
  for (float &p : d.paddings) p = 10;
  d.gaps[0] = d.gaps[1] = 6;
  d.fill_width = true;
  int row = 0;
  // Cells are filled in order, so a full-width component is followed by two fillers for the
  // columns it covers. row has to advance in step, or the span would name the wrong row.
  auto spanning = [&](std::unique_ptr<vunt::Component> c) {
    add(std::move(c));
    emplace<vunt::Fill>();
    emplace<vunt::Fill>();
    d.spans.push_back({0, row++, 3, 1});
  };
  auto spacer = [&] {
    emplace<vunt::Fill>(vunt::vec2{9, 9});
    emplace<vunt::Fill>();
    emplace<vunt::Fill>();
    ++row;
  };

  auto field = std::make_unique<vunt::TextField>();
  field->hint = "\U000F0315 preset name";
  m_name = field.get();
  spanning(std::move(field));
  m_name->on_edit = [this] { validate(true, false); };
  spacer();
  for (const Section &s : k_sections) {
    auto caption = std::make_unique<vunt::Label>(s.caption);
    caption->align = 1;
    spanning(std::move(caption));
    size_t i = 0;
    for (const auto &[label, bit] : s.boxes) {
      auto *box = emplace<vunt::Checkbox>(label, s.checked);
      box->on_change = [this](bool) {
        validate(true, false);
        request_update(true, false);
      };
      m_groups.push_back({box, bit});
      ++i;
    }
    // Pads the last line to three cells: the ten Style boxes grow to twelve and take four rows.
    while (i % 3 != 0) {
      emplace<vunt::Fill>();
      ++i;
    }
    row += int(i / 3);
    spacer();
  }
  m_bits = emplace<BitsViz>(24, 3, 8);
  m_bits->colors = photo::preset_bit_colors.data();
  m_check_all = emplace<vunt::Button>("\U000F012D", "Check all");
  m_uncheck_all = emplace<vunt::Button>("\U000F05AD", "Uncheck all");
  ++row;
  m_check_all->on_click = [this] { set_all(true); };
  m_uncheck_all->on_click = [this] { set_all(false); };
  spacer();
  auto save_button = std::make_unique<vunt::Button>("\U000F0193", "Save");
  m_save = save_button.get();
  spanning(std::move(save_button));
  m_save->on_click = [this] { save(); };
  d.rows = row;
  layout_object = vunt::make_grid_layout(d);
  // Runs last, as it needs m_bits, m_name and m_save; the empty name leaves Save dim from the
  // start.
  validate(true, false);
}

uint64_t CreatePresetPanel::mask() const {
  uint64_t m = 0;
  for (const Group &g : m_groups)
    if (g.box->checked) m |= g.bit;
  return m;
}

bool CreatePresetPanel::validate(bool update_visuals, bool shake) {
  m_bits->mask = mask();
  const bool none = m_bits->mask == 0;
  const bool valid = !none && !m_name->text.empty();
  if (!update_visuals) return valid;
  for (const Group &g : m_groups) {
    // With no group ticked there is no single culprit, so the boxes are marked and shaken
    // together.
    mark_invalid(g.box, none);
    if (shake && none) g.box->shake(1);
  }
  // Only the opacity changes, so a click on a dimmed Save still reaches save(), which then shakes
  // what is missing.
  m_save->opacity = valid ? 1.0f : 0.3f;
  const bool no_name = m_name->text.empty();
  mark_invalid(m_name, no_name);
  if (shake && no_name) m_name->shake(1);
  return valid;
}

void CreatePresetPanel::save() {
  const uint64_t m = mask();
  if (validate(true, true) && m_on_save) m_on_save(m_name->text, m);
}

void CreatePresetPanel::set_all(bool checked) {
  // Sets the flags directly and validates once afterwards, not once for each box.
  for (const Group &g : m_groups) g.box->checked = checked;
  validate(true, false);
  request_update(true, false);
}

}  // namespace pelmora::ui::components
