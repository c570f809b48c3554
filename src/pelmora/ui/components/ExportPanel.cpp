#include "pelmora/ui/components/ExportPanel.h"

#include <algorithm>

#include "pelmora/ExportPath.h"
#include "vunt/Button.h"
#include "vunt/ButtonGroup.h"
#include "vunt/Checkbox.h"
#include "vunt/Combobox.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Label.h"
#include "vunt/Scroller.h"
#include "vunt/Slider.h"
#include "vunt/TextField.h"

namespace pelmora::ui::components {

namespace {

// Glyphs of the icon font.
constexpr const char *k_export = "\xf3\xb0\x88\x87";        // U+F0207
constexpr const char *k_folder = "\xf3\xb0\x9d\xb0";        // U+F0770
constexpr const char *k_original = "\xf3\xb1\x88\xa0";      // U+F1220
constexpr const char *k_affix = "\xf3\xb0\x93\xb9";         // U+F04F9
constexpr const char *k_counter = "\xf3\xb0\x86\x99";       // U+F0199
constexpr const char *k_settings = "\xf3\xb0\x92\x93";      // U+F0493
constexpr const char *k_format = "\xf3\xb0\x88\x9f";        // U+F021F
constexpr const char *k_quality = "\xf3\xb0\x82\xb5";       // U+F00B5
constexpr const char *k_bits = "\xf3\xb0\x8f\x98";          // U+F03D8
constexpr const char *k_info = "\xf3\xb0\x8b\xbc";          // U+F02FC
constexpr const char *k_small_file = "\xf3\xb0\xa8\x8c";    // U+F0A0C
constexpr const char *k_large_file = "\xf3\xb0\x96\xb5";    // U+F05B5

// Counter ranges: each fits the ExportSettings field it goes into.
constexpr int32_t k_digits_max = 6;
constexpr int32_t k_start_max = 65535;
constexpr int32_t k_step_max = 1000;

std::string glyph_text(const char *glyph, const char *text) { return std::string(glyph) + " " + text; }

vunt::Label *heading(vunt::Container &c, const char *glyph, const char *text, float top_margin) {
  vunt::Label *l = c.add_label(glyph_text(glyph, text));
  l->set_text_size_index(3);
  l->opacity = 0.5f;
  l->margins[0] = top_margin;
  return l;
}

template <typename T>
T *add_owned(vunt::Container &c, std::unique_ptr<T> child) {
  return static_cast<T *>(c.add(std::move(child)));
}

std::unique_ptr<vunt::TextField> integer_field(int32_t value, int32_t lo, int32_t hi) {
  auto f = std::make_unique<vunt::TextField>();
  f->set_integer_range(lo, hi);
  f->set_integer(value);
  return f;
}

// The field's value within its range; outside it the field is marked invalid.
int32_t checked_integer(vunt::TextField &f, bool &in_range) {
  const int32_t v = f.get_integer();
  const int32_t clamped = std::clamp(v, f.int_min, f.int_max);
  if (clamped != v) {
    f.flags |= vunt::Component::INVALID;
    in_range = false;
  } else {
    f.flags &= uint8_t(~vunt::Component::INVALID);
  }
  return clamped;
}

}  // namespace

void set_label_text(vunt::Label &label, std::string text) {
  label.text_layout.text = std::move(text);
  label.text_layout.runs.clear();
  label.text_layout.natural_width = 0;
  label.request_update(true, true);
}

void set_button_text(vunt::Button &button, std::string text) {
  button.text_layout.text = std::move(text);
  button.text_layout.runs.clear();
  button.text_layout.natural_width = 0;
  button.request_update(true, true);
}

ExportPanel::ExportPanel() {
  name = "ExportPanel";
  {
    vunt::GridLayoutSpec spec;
    spec.columns = 1, spec.rows = 4;
    std::fill(std::begin(spec.paddings), std::end(spec.paddings), 8.0f);
    spec.gaps[0] = 6, spec.gaps[1] = 10;
    spec.row_weights = {1, 0.1f, 0, 0};
    layout_object = vunt::make_grid_layout(spec);
  }

  auto settings = std::make_unique<vunt::Container>();
  settings->name = "Export Settings";
  {
    vunt::GridLayoutSpec spec;
    spec.columns = 2, spec.rows = 11;
    spec.gaps[0] = spec.gaps[1] = 6;
    spec.col_weights = {0, 1};
    spec.spans = {{0, 0, 2, 1}, {0, 6, 2, 1}};
    settings->layout_object = vunt::make_grid_layout(spec);
  }
  vunt::Container &s = *settings;
  heading(s, k_export, "Destination", 0);
  s.add_label(glyph_text(k_folder, "Path"));
  {
    auto scroller = std::make_unique<vunt::Scroller>();
    scroller->modes[0] = vunt::Scroller::AT_LEAST_VIEWPORT;
    scroller->modes[1] = vunt::Scroller::FIXED;
    auto path = std::make_unique<vunt::TextField>();
    path->size_request.x = 400;
    m_path = add_owned(*scroller, std::move(path));
    s.add(std::move(scroller));
  }
  s.add_label(glyph_text(k_original, "Use original name"));
  m_use_original_name = add_owned(s, std::make_unique<vunt::Checkbox>());
  s.add_label(glyph_text(k_affix, "Prefix"));
  m_prefix = add_owned(s, std::make_unique<vunt::TextField>());
  s.add_label(glyph_text(k_counter, "Counter"));
  {
    auto row = std::make_unique<vunt::Container>();
    vunt::GridLayoutSpec spec;
    spec.columns = 6, spec.rows = 1;
    spec.gaps[0] = spec.gaps[1] = 6;
    row->layout_object = vunt::make_grid_layout(spec);
    auto caption = [&](const char *text) { row->add_label(text)->align = 1 | (2 << 2); };
    caption("Digits:");
    m_digits = add_owned(*row, integer_field(4, 1, k_digits_max));
    caption("Start:");
    m_start = add_owned(*row, integer_field(0, 0, k_start_max));
    caption("Step:");
    m_step = add_owned(*row, integer_field(1, 1, k_step_max));
    s.add(std::move(row));
  }
  s.add_label(glyph_text(k_affix, "Suffix"));
  m_suffix = add_owned(s, std::make_unique<vunt::TextField>());
  heading(s, k_settings, "Image settings", 10);
  s.add_label(glyph_text(k_format, "Format"));
  {
    auto row = std::make_unique<vunt::Container>();
    vunt::GridLayoutSpec spec;
    spec.columns = 1, spec.rows = 1;
    spec.gaps[0] = spec.gaps[1] = 6;
    row->layout_object = vunt::make_grid_layout(spec);
    m_format_group = std::make_shared<vunt::ButtonGroup>();
    m_format_jpg = add_owned(*row, std::make_unique<vunt::Button>(".jpg"));
    m_format_group->add(m_format_jpg);
    m_format_group->select_index(0);
    s.add(std::move(row));
  }
  s.add_label(glyph_text(k_quality, "Quality"));
  {
    auto q = std::make_unique<vunt::Slider>();
    q->min = 1, q->max = 100;
    q->value = q->default_value = 85;
    q->set_display_power(1);
    q->left_text = k_small_file;
    q->right_text = k_large_file;
    m_quality = add_owned(s, std::move(q));
  }
  s.add_label(glyph_text(k_bits, "Bit depth"));
  {
    auto b = std::make_unique<vunt::Combobox>();
    b->add_item("8 bit  (Recommended)");
    for (int bits = 9; bits <= 12; ++bits) b->add_item(std::to_string(bits) + " bit");
    b->set_selected_id(0);
    m_bit_depth = add_owned(s, std::move(b));
  }
  s.add_label(glyph_text(k_info, "Save EXIF metadata"));
  m_save_exif = add_owned(s, std::make_unique<vunt::Checkbox>(std::string(), true));
  add(std::move(settings));

  add(std::make_unique<vunt::Fill>(vunt::vec2{10, 20}));

  auto preview = std::make_unique<vunt::Container>();
  preview->name = "Export Preview";
  preview->backdrop = BACKGROUND;
  preview->decoration = BORDER;
  {
    vunt::GridLayoutSpec spec;
    spec.columns = 1, spec.rows = 4;
    std::fill(std::begin(spec.paddings), std::end(spec.paddings), 15.0f);
    spec.gaps[0] = spec.gaps[1] = 6;
    preview->layout_object = vunt::make_grid_layout(spec);
  }
  preview->add_label(glyph_text(k_info, "Preview destination paths"));
  for (vunt::Label *&line : m_preview_paths) {
    line = preview->add_label("");
    line->name = "Preview Path";
    line->set_text_size_index(1);
  }
  add(std::move(preview));

  m_queue_button = add_owned(*this, std::make_unique<vunt::Button>(k_export, "Queue Export"));

  // What changes file names refreshes the preview; quality, bit depth and EXIF do not.
  for (vunt::TextField *f : {m_path, m_prefix, m_suffix}) f->on_edit = [this] { update_preview(); };
  for (vunt::TextField *f : {m_digits, m_start, m_step}) f->on_submit = [this] { update_preview(); };
  m_use_original_name->on_change = [this](bool) { update_preview(); };
  m_format_jpg->on_click = [this] { update_preview(); };
}

ExportPanel::~ExportPanel() {
  m_format_group.reset();
  m_edit_count = 0;
}

bool ExportPanel::add_edit(const std::shared_ptr<photo::Edit> &edit) {
  if (m_edit_count >= k_max_edits) return false;
  m_edits[m_edit_count++] = edit;
  return true;
}

void ExportPanel::set_job_count(int n) {
  set_button_text(*m_queue_button, "Queue " + std::to_string(n) + " Export Jobs");
}

ExportSettings ExportPanel::read_settings(bool *in_range) {
  bool ok = true;
  ExportSettings s;
  s.format = uint8_t(std::max(0, m_format_group->selected_index()));
  s.quality = uint8_t(std::clamp(int(m_quality->value), 1, 100));
  const int32_t id = m_bit_depth->selected_id();
  s.bit_depth = uint8_t(id >= 0 && id < int32_t(m_bit_depths.size()) ? m_bit_depths[size_t(id)] : 8);
  s.save_exif = m_save_exif->checked;
  s.directory = m_path->text;
  s.prefix = m_prefix->text;
  s.suffix = m_suffix->text;
  s.digits = uint8_t(checked_integer(*m_digits, ok));
  s.start = uint16_t(checked_integer(*m_start, ok));
  s.step = uint16_t(checked_integer(*m_step, ok));
  s.use_original_name = m_use_original_name->checked;
  if (in_range) *in_range = ok;
  return s;
}

void ExportPanel::update_preview() {
  ExportSettings s = read_settings();
  s.quality = 0, s.bit_depth = 0, s.save_exif = false;
  for (size_t i = 0; i < m_preview_paths.size(); ++i) {
    const bool shown = i < m_edit_count && m_edits[i];
    set_label_text(*m_preview_paths[i], shown ? build_export_path(m_edits[i], int(i), s) : std::string());
  }
  request_update(true, true);
}

}  // namespace pelmora::ui::components
