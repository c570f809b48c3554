/*
 * Pins down the contract of the setting classes: where a value is stored, when the change callback
 * runs, how text is parsed and clamped, and how enum options are looked up. Most tests build a
 * setting on its own and attach lambdas or a variable to its hooks; the bindings test takes its
 * setting from a TestApplication.
 */
#include "pelmora/setting.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "test_application.h"

namespace {

using namespace pelmora;

enum class Scheme : int32_t { DARK = 0, LIGHT = 1, AUTO = 2, UNLISTED = 7 };

// Options are indexed in the order they are added, not by enum value: Auto is index 0 with value
// 2, Dark is index 2 with value 0. UNLISTED gets no option, so tests can store a value that the
// list does not hold.
struct SchemeSetting : EnumSettingT<Scheme> {
  SchemeSetting() : EnumSettingT<Scheme>("ui_colorscheme", Scheme::AUTO) {
    add_option(Scheme::AUTO, "Auto", "Auto", "Follows System Settings.", "\U000F050E");
    add_option(Scheme::LIGHT, "Light", "Light", " A light color scheme.", "\U000F00DE");
    add_option(Scheme::DARK, "Dark", "Dark", "A dark color scheme.", "\U000F00DB");
  }
};

// The callback does not depend on the value changing: two sets to the current value and one reset
// make three calls.
TEST(Setting, SetAlwaysRunsTheChangeCallback) {
  BoolSetting s("thumbdb_enable", true);
  int calls = 0;
  const Setting *seen = nullptr;
  s.m_on_change = [&](const Setting *p) {
    ++calls;
    seen = p;
  };
  s.set(true);
  s.set(true);
  s.reset();
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(seen, &s);
  EXPECT_TRUE(s.is_default());
}

TEST(Setting, ExternalVariableWinsOverSetterAndValueStringKeepsTheLastSet) {
  FloatSetting s("ui_scale", 1.0f, 0.5f, 4.0f);
  float external = 1.0f;
  int setter_calls = 0;
  s.m_external = &external;
  s.m_setter = [&](float) { ++setter_calls; };
  s.set(2.0f);
  EXPECT_EQ(external, 2.0f);
  EXPECT_EQ(setter_calls, 0);
  external = 3.0f;  // changed by its owner
  EXPECT_EQ(s.get(), 3.0f);
  // The text is kept apart from the external variable: it still shows the 2.0 passed to set, with
  // six decimals, while get reads the owner's 3.0.
  EXPECT_EQ(s.value_string(), "2.000000");
  EXPECT_FALSE(s.is_default());
}

TEST(Setting, GetterAndSetterCarryTheValueWithoutExternal) {
  IntSetting s("export_jpeg_quality", 80, 1, 100);
  int backing = 5;
  s.m_getter = [&] { return backing; };
  // Doubling makes the two paths distinguishable: set(21) leaves 42 in backing, which get returns
  // through the getter, while the value string keeps the 21 that was passed in.
  s.m_setter = [&](int v) { backing = v * 2; };
  s.set(21);
  EXPECT_EQ(backing, 42);
  EXPECT_EQ(s.get(), 42);
  EXPECT_EQ(s.value_string(), "21");
}

TEST(Setting, FailedParseThrowsAndKeepsTheValue) {
  IntSetting s("graphics_swapchain_fps_limit", 60, 15, 144);
  int calls = 0;
  s.m_on_change = [&](const Setting *) { ++calls; };
  EXPECT_THROW(s.set_from_string("abc"), std::invalid_argument);
  EXPECT_EQ(s.get(), 60);
  EXPECT_EQ(calls, 0);
}

TEST(Setting, TextFromOutsideIsClampedToTheRange) {
  pm_test::LogCapture log;
  IntSetting fps("graphics_swapchain_fps_limit", 60, 15, 144);
  const std::pair<const char *, int> int_cases[] = {{"0", 15}, {"-5", 15}, {"1000", 144}, {"90", 90}};
  for (const auto &[text, value] : int_cases) {
    fps.set_from_string(text);
    EXPECT_EQ(fps.get(), value) << text;
  }
  FloatSetting budget("graphics_flip_budget_ms", 2.0f, 0.0f, 5.0f);
  // The nan case expects the default 2.0, not the 1.5 left by the case before it, so the order of
  // the cases matters.
  const std::pair<const char *, float> float_cases[] = {{"7.5", 5.0f}, {"-1", 0.0f}, {"1.5", 1.5f}, {"nan", 2.0f}};
  for (const auto &[text, value] : float_cases) {
    budget.set_from_string(text);
    EXPECT_EQ(budget.get(), value) << text;
  }
  // Three corrected texts from each table are logged; 90 and 1.5 lie in range and add nothing.
  EXPECT_EQ(log.count("lies outside"), 6u);
  // `set` itself stores what it is given.
  fps.set(0);
  EXPECT_EQ(fps.get(), 0);
}

TEST(EnumSetting, ParsesOptionNamesInAnyCase) {
  SchemeSetting s;
  s.set_from_string("light");
  EXPECT_EQ(s.get(), Scheme::LIGHT);
  s.set_from_string("DARK");
  EXPECT_EQ(s.get(), Scheme::DARK);
  EXPECT_EQ(s.value_string(), "Dark");
  EXPECT_EQ(s.selected_index(), 2u);
  // Caught by hand because the message is checked too; FAIL ends the test if nothing was thrown.
  try {
    s.set_from_string("sepia");
    FAIL();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "sepia not a valid argument for ui_colorscheme");
  }
  EXPECT_EQ(s.get(), Scheme::DARK);
}

TEST(EnumSetting, UnlistedValueShowsTheFirstOption) {
  SchemeSetting s;
  // Value 7 matches no option, so both strings and the index fall back to option 0.
  s.set(Scheme::UNLISTED);
  EXPECT_EQ(s.value_string(), "Auto");
  EXPECT_EQ(s.value_display_string(), "Auto");
  EXPECT_EQ(s.selected_index(), 0u);
}

TEST(EnumSetting, OptionAccessorsAndSelection) {
  SchemeSetting s;
  EnumSettingI &e = s;
  ASSERT_EQ(e.option_count(), 3u);
  EXPECT_EQ(e.option_label(1), "Light");
  EXPECT_EQ(e.option_help(1), " A light color scheme.");
  EXPECT_EQ(e.option_icon(2), "\U000F00DB");
  int calls = 0;
  s.m_on_change = [&](const Setting *) { ++calls; };
  // Selecting by index changes the value and notifies just as set does.
  e.select_index(1);
  EXPECT_EQ(s.get(), Scheme::LIGHT);
  EXPECT_EQ(calls, 1);
  try {
    (void)e.option_name(3);
    FAIL();
  } catch (const std::out_of_range &ex) {
    // This is the text libc++ gives when vector::at is out of range; another standard library
    // words it differently.
    EXPECT_STREQ(ex.what(), "vector");
  }
  // The option interface must be reachable from a plain Setting pointer by a runtime cast.
  EXPECT_NE(dynamic_cast<EnumSettingI *>(static_cast<Setting *>(&s)), nullptr);
}

TEST(EnumSetting, BindingsTypeTakesBlenderInAnyCase) {
  pelmora_test::TestApplication app;
  auto &bindings = app.settings.bindings_type;
  bindings.set_from_string("BlEnDeR");
  EXPECT_EQ(bindings.get(), BindingsType::BLENDER);
  EXPECT_EQ(int(bindings.get()), 2);
  try {
    bindings.set_from_string("vim");
    FAIL();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "vim not a valid argument for bindings_type");
  }
}

TEST(Setting, TypeNames) {
  BoolSetting b("a", false);
  IntSetting i("b", 0, 0, 1);
  SchemeSetting e;
  EXPECT_EQ(b.type_name(), "bool");
  EXPECT_EQ(i.type_name(), "int32_t");
  e.m_type_name = "BlenderBindingVariant";
  EXPECT_EQ(e.type_name(), "BlenderBindingVariant");
}

TEST(Setting, StringSettingKeepsItsTextAsIs) {
  StringSetting s("develop_note", "a b");
  s.set_from_string("  x ");
  EXPECT_EQ(s.get(), "  x ");
  EXPECT_EQ(s.value_string(), "  x ");
}

}  // namespace
