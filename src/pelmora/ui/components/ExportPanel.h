// pelmora::ui::components::ExportPanel: the form for a batch export: destination, naming, format and quality, with a path preview.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pelmora/ExportSettings.h"
#include "vunt/Container.h"

namespace vunt {
class Button;
class ButtonGroup;
class Checkbox;
class Combobox;
class Label;
class Slider;
class TextField;
}  // namespace vunt
namespace pelmora::photo {
class Edit;
}

namespace pelmora::ui::components {

// Writes nothing and queues nothing: its owner installs the queue button's action.
class ExportPanel : public vunt::Container {
 public:
  static constexpr int k_max_edits = 10;

  ExportPanel();
  ~ExportPanel() override;

  // "Queue {n} Export Jobs" after the export glyph.
  void set_job_count(int n);
  // The destination paths of the first three edits.
  void update_preview();
  // The controls as export settings. The counter fields are kept to their ranges (which
  // fit the settings' fields, so nothing wraps); a field typed out of range is marked invalid
  // and `in_range` (when given) becomes false.
  ExportSettings read_settings(bool *in_range = nullptr);
  // Appends up to k_max_edits edits; true while there was room.
  bool add_edit(const std::shared_ptr<photo::Edit> &edit);

  std::array<std::shared_ptr<photo::Edit>, k_max_edits> m_edits;
  uint8_t m_edit_count = 0;
  vunt::TextField *m_path = nullptr;
  vunt::Checkbox *m_use_original_name = nullptr;
  vunt::TextField *m_prefix = nullptr;
  vunt::TextField *m_suffix = nullptr;
  vunt::TextField *m_digits = nullptr;
  vunt::TextField *m_start = nullptr;
  vunt::TextField *m_step = nullptr;
  std::shared_ptr<vunt::ButtonGroup> m_format_group;
  vunt::Button *m_format_jpg = nullptr;
  vunt::Slider *m_quality = nullptr;
  std::array<int32_t, 5> m_bit_depths{8, 9, 10, 11, 12};
  vunt::Combobox *m_bit_depth = nullptr;
  vunt::Checkbox *m_save_exif = nullptr;
  std::array<vunt::Label *, 3> m_preview_paths{};
  vunt::Button *m_queue_button = nullptr;
};

// Replaces a label's text outside a layout pass; the next relayout measures it.
void set_label_text(vunt::Label &label, std::string text);
void set_button_text(vunt::Button &button, std::string text);

}  // namespace pelmora::ui::components
