// One editor per kind of setting, what a change in it writes, and what its refresh reads back.
#include "pelmora/ui/components/SettingEditors.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "vunt/Checkbox.h"
#include "vunt/Combobox.h"
#include "vunt/Label.h"
#include "vunt/Slider.h"
#include "vunt/TextField.h"

namespace {

using namespace pelmora;
using pelmora::ui::components::create_editor_for;
using pelmora::ui::components::Refresh;

// Builds an editor for each kind of setting through create_editor_for(), which returns the control
// and fills in a Refresh callback. Values travel two ways: the control's callbacks write into the
// setting, and calling the refresh copies the setting back into the control. The tests call both
// by hand, so each direction is checked separately. Settings are passed by pointer and declared
// before their editors, so they outlive them.
enum class Pick : uint32_t { A = 0, B = 1, C = 2 };

// A setting of no kind the editors know: shown read-only.
class OpaqueSetting : public Setting {
 public:
  OpaqueSetting() : Setting("opaque") {}
  void reset() override {}
  bool is_default() const override { return true; }
  void set_from_string(const std::string &) override {}
  std::string default_display_string() const override { return "d"; }
  std::string value_string() const override { return text; }
  const std::type_info &value_type() const override { return typeid(void); }
  // Public so a test can change the value directly, without going through a setter.
  std::string text = "first";
};

TEST(SettingEditors, OneControlPerKind) {
  BoolSetting b("b", true);
  IntSetting i("i", 3, 0, 10);
  FloatSetting f("f", 0.5f, 0, 1);
  StringSetting s("s", "x");
  EnumSettingT<Pick> e("e", Pick::B);
  e.add_option(Pick::A, "a", "A", "", "");
  e.add_option(Pick::B, "b", "B", "", "");
  OpaqueSetting o;
  struct Case {
    Setting *setting;
    const std::type_info &control;
  };
  const Case cases[] = {{&b, typeid(vunt::Checkbox)}, {&i, typeid(vunt::Slider)},   {&f, typeid(vunt::Slider)},
                        {&s, typeid(vunt::TextField)}, {&e, typeid(vunt::Combobox)}, {&o, typeid(vunt::Label)}};
  for (const Case &c : cases) {
    Refresh refresh;
    std::unique_ptr<vunt::Component> editor = create_editor_for(c.setting, refresh);
    // Must stop the test on null: typeid on a dereferenced null pointer would throw.
    ASSERT_TRUE(editor);
    // Compares the dynamic type exactly, so even a class derived from the expected control would
    // fail.
    EXPECT_EQ(typeid(*editor), c.control) << c.setting->m_key;
    EXPECT_TRUE(refresh) << c.setting->m_key;
  }
}

TEST(SettingEditors, IntSliderTruncatesAndShowsWhatItStored) {
  IntSetting i("grid_rows", 2, 0, 10);
  i.m_unit = "rows";
  Refresh refresh;
  auto editor = create_editor_for(&i, refresh);
  auto *slider = static_cast<vunt::Slider *>(editor.get());
  EXPECT_EQ(slider->min, 0.0f);
  EXPECT_EQ(slider->max, 10.0f);
  EXPECT_EQ(slider->step, 1.0f);
  EXPECT_EQ(slider->decimals, 0);
  EXPECT_EQ(slider->default_value, 2.0f);
  EXPECT_EQ(slider->suffix, "rows");
  // The slider keeps 7.9 while the setting stores 7; only the refresh brings the slider to the
  // stored number.
  slider->value = 7.9f;
  slider->on_change(true, 7.9f);
  EXPECT_EQ(i.get(), 7);
  refresh();
  EXPECT_EQ(slider->value, 7.0f);
  // Below the minimum of 0 on purpose: neither set() nor the refresh clamps, so the slider shows
  // -3.
  i.set(-3);  // changed elsewhere
  refresh();
  EXPECT_EQ(slider->value, -3.0f);
}

TEST(SettingEditors, ASliderDragWritesItsFinalValueOnce) {
  FloatSetting f("graphics_swapchain_like", 0.5f, 0.0f, 1.0f);
  f.m_decimals = 1;
  int writes = 0;
  f.m_on_change = [&](const Setting *) { ++writes; };
  bool customised = false;
  // Records what the hook finds when it runs, so a hook called before the slider was set up would
  // leave this false.
  f.m_slider_setup = [&](vunt::Slider *s) { customised = s->on_change != nullptr && s->max == 1.0f; };
  Refresh refresh;
  auto editor = create_editor_for(&f, refresh);
  auto *slider = static_cast<vunt::Slider *>(editor.get());
  EXPECT_TRUE(customised);  // after the range and the change action are in place
  EXPECT_EQ(slider->decimals, 1);
  slider->dragging = true;
  // The first argument says whether the value is final. Three interim values during a drag must
  // leave the setting at 0.5 and fire no change notice.
  for (float v : {0.55f, 0.6f, 0.7f}) slider->on_change(false, v);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(f.get(), 0.5f);
  // Dragging ends before the final call, which then accounts for the single write.
  slider->dragging = false;
  slider->on_change(true, 0.7f);
  EXPECT_EQ(writes, 1);
  EXPECT_FLOAT_EQ(f.get(), 0.7f);
  slider->on_change(false, 0.2f);  // a wheel step, outside any drag, writes at once
  EXPECT_EQ(writes, 2);
  EXPECT_FLOAT_EQ(f.get(), 0.2f);
}

TEST(SettingEditors, TextFieldWritesOnTabOrReturnOnly) {
  StringSetting s("export_prefix", "img");
  Refresh refresh;
  auto editor = create_editor_for(&s, refresh);
  auto *field = static_cast<vunt::TextField *>(editor.get());
  EXPECT_EQ(field->text, "img");
  // Changing the text alone writes nothing; the setting keeps "img" until the tab callback runs,
  // and the submit callback does the same for "pic" below.
  field->text = "photo";
  EXPECT_EQ(s.get(), "img");
  field->on_tab();
  EXPECT_EQ(s.get(), "photo");
  field->text = "pic";
  field->on_submit();
  EXPECT_EQ(s.get(), "pic");
  s.set("other");
  refresh();
  EXPECT_EQ(field->text, "other");
}

TEST(SettingEditors, CheckboxEnumerationAndLabel) {
  BoolSetting b("debug_flag", false);
  Refresh rb;
  auto box = create_editor_for(&b, rb);
  auto *check = static_cast<vunt::Checkbox *>(box.get());
  EXPECT_FALSE(check->checked);
  // The new state arrives as the callback's argument, and that is what reaches the setting.
  check->on_change(true);
  EXPECT_TRUE(b.get());
  b.set(false);
  rb();
  EXPECT_FALSE(check->checked);

  EnumSettingT<Pick> e("ui_pick", Pick::C);
  e.add_option(Pick::A, "a", "Alpha", "", "\U000F00DE");
  e.add_option(Pick::B, "b", "Beta", "", "");
  e.add_option(Pick::C, "c", "Gamma", "", "");
  Refresh re;
  auto combo_owner = create_editor_for(&e, re);
  auto *combo = static_cast<vunt::Combobox *>(combo_owner.get());
  // The user id is the enumerator's numeric value, so Pick::C reads as 2.
  EXPECT_EQ(combo->selected_user_id(), 2u);  // the refresh ran at creation
  // The selection is made first, then the callback is run by hand to carry it into the setting.
  combo->set_selected_user_id(0);
  combo->on_change(0);
  EXPECT_EQ(e.get(), Pick::A);
  e.set(Pick::B);
  re();
  EXPECT_EQ(combo->selected_user_id(), 1u);

  OpaqueSetting o;
  Refresh ro;
  auto label_owner = create_editor_for(&o, ro);
  auto *label = static_cast<vunt::Label *>(label_owner.get());
  EXPECT_EQ(label->text(), "first");
  // Nothing announces this change, so the label is checked only after the refresh has read
  // value_string() again.
  o.text = "second";
  ro();
  EXPECT_EQ(label->text(), "second");
}

}  // namespace
