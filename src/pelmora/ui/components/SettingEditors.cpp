/*
 * Builds a control for a setting and ties the two together with closures: the control's callbacks
 * write into the setting, and `refresh` copies the setting back into the control. Both directions
 * hold plain pointers, so the setting must outlive the control, and `refresh` must not be called
 * once the control is destroyed. create_editor_for finds the concrete setting type at run time and
 * passes it to the matching overload; the read-only label has no write path.
 */
#include "pelmora/ui/components/SettingEditors.h"

#include <cmath>

#include "pelmora/ui/components/CaptionText.h"
#include "vunt/Checkbox.h"
#include "vunt/Combobox.h"
#include "vunt/Label.h"
#include "vunt/Slider.h"
#include "vunt/TextField.h"

namespace pelmora::ui::components {

namespace {
// A drag writes its final value only; anything else (a reset, a wheel step) at once.
bool writes(const vunt::Slider &slider, bool final) { return final || !slider.dragging; }
}  // namespace

std::unique_ptr<vunt::Component> create_editor(BoolSetting *setting, Refresh &refresh) {
  auto box = std::make_unique<vunt::Checkbox>();
  vunt::Checkbox *b = box.get();
  b->checked = setting->get();
  b->on_change = [setting](bool checked) { setting->set(checked); };
  refresh = [b, setting] { b->checked = setting->get(); };
  return box;
}

// The slider works in floats, so the range, value and default are converted on the way in and the
// result is cut back to an int on the way out: 2.9 is stored as 2, and -2.9 as -2.
std::unique_ptr<vunt::Component> create_editor(IntSetting *setting, Refresh &refresh) {
  auto slider = std::make_unique<vunt::Slider>();
  vunt::Slider *s = slider.get();
  s->set_step(1.0f);
  s->decimals = 0;
  s->min = float(setting->m_min);
  s->max = float(setting->m_max);
  s->value = float(setting->get());
  s->default_value = float(*setting->default_value());
  if (setting->m_unit) s->suffix = setting->m_unit;
  s->on_change = [s, setting](bool final, float value) {
    if (writes(*s, final)) setting->set(int(std::trunc(value)));
  };
  // The setting's own hook runs after the range, value, suffix and on_change are in place, so
  // whatever it changes on the slider is not overwritten here.
  if (setting->m_slider_setup) setting->m_slider_setup(s);
  refresh = [s, setting] { s->value = float(setting->get()); };
  return slider;
}

std::unique_ptr<vunt::Component> create_editor(FloatSetting *setting, Refresh &refresh) {
  auto slider = std::make_unique<vunt::Slider>();
  vunt::Slider *s = slider.get();
  s->min = setting->m_min;
  s->max = setting->m_max;
  s->decimals = setting->m_decimals;
  s->speed = setting->m_speed;
  if (setting->m_unit) s->suffix = setting->m_unit;
  s->value = setting->get();
  s->default_value = *setting->default_value();
  s->on_change = [s, setting](bool final, float value) {
    if (writes(*s, final)) setting->set(value);
  };
  if (setting->m_slider_setup) setting->m_slider_setup(s);
  refresh = [s, setting] { s->value = setting->get(); };
  return slider;
}

std::unique_ptr<vunt::Component> create_editor(StringSetting *setting, Refresh &refresh) {
  auto field = std::make_unique<vunt::TextField>(setting->get());
  vunt::TextField *f = field.get();
  // The text is read from the field when the key is pressed, not when the closure is made. Return
  // shares the same function, so both keys write alike.
  f->on_tab = [f, setting] { setting->set(f->text); };
  f->on_submit = f->on_tab;
  refresh = [f, setting] { f->set_text(setting->get()); };
  return field;
}

// Each item carries its option index as user id, and that id, not the callback's argument, is what
// on_change passes to select_index. Options must therefore keep their order for as long as the box
// exists.
std::unique_ptr<vunt::Component> create_editor(EnumSettingI *setting, Refresh &refresh) {
  auto box = std::make_unique<vunt::Combobox>();
  vunt::Combobox *b = box.get();
  for (size_t i = 0; i < setting->option_count(); ++i) {
    std::string text = setting->option_label(i);
    if (!setting->option_icon(i).empty()) text += " " + setting->option_icon(i);
    b->add_item(text, {}, i);
  }
  b->on_change = [b, setting](int32_t) { setting->select_index(size_t(b->selected_user_id())); };
  refresh = [b, setting] {
    // With no options there is no item to select, so the box is left alone.
    if (!b->empty()) b->set_selected_user_id(setting->selected_index());
  };
  // The items exist by now, so one call makes the box show the setting's current option.
  refresh();
  return box;
}

std::unique_ptr<vunt::Component> create_editor(Setting *setting, Refresh &refresh) {
  auto label = std::make_unique<vunt::Label>(setting->value_display_string());
  vunt::Label *l = label.get();
  refresh = [l, setting] { set_caption(*l, setting->value_display_string()); };
  return label;
}

// Each cast gives `s` a concrete static type, which selects the overload. The last line passes a
// plain Setting pointer and so reaches the label, which makes it the fallback for a type that none
// of the casts matches.
std::unique_ptr<vunt::Component> create_editor_for(Setting *setting, Refresh &refresh) {
  if (auto *s = dynamic_cast<BoolSetting *>(setting)) return create_editor(s, refresh);
  if (auto *s = dynamic_cast<IntSetting *>(setting)) return create_editor(s, refresh);
  if (auto *s = dynamic_cast<FloatSetting *>(setting)) return create_editor(s, refresh);
  if (auto *s = dynamic_cast<StringSetting *>(setting)) return create_editor(s, refresh);
  if (auto *s = dynamic_cast<EnumSettingI *>(setting)) return create_editor(s, refresh);
  return create_editor(setting, refresh);
}

}  // namespace pelmora::ui::components
