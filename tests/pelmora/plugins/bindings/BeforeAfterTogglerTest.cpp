// Before/after: the fade with its smoothstep ease and its end, the hovered groups of controls,
// Escape without the fade in each workspace (never swallowed), typing left alone, the
// settings and the hint.
#include "pelmora/plugins/bindings/BeforeAfterToggler.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "bindings_test.h"
#include "pelmora/plugins/bindings/UH_BeforeAfter.h"
#include "pelmora/plugins/ui/UsageHints.h"
#include "pelmora/settings.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "support/fake_window_system.h"
#include "vunt/Container.h"
#include "vunt/Gui.h"
#include "vunt/Label.h"
#include "vunt/TextField.h"

namespace pelmora {
namespace {

using plugins::bindings::BeforeAfterToggler;
using plugins::bindings::Strengths;
using plugins::bindings::UH_BeforeAfter;
using Values = std::array<float, 14>;

// Copies the bare numbers into an array that can be compared as a whole. Strengths must not have
// more than 14 entries, or the loop would write past the end.
Values values(const Strengths &s) {
  Values v{};
  for (size_t k = 0; k < s.size(); ++k) v[k] = s[k].value;
  return v;
}
Values all(float x) {
  Values v;
  v.fill(x);
  return v;
}
// Every strength 1 but those listed.
Values off(std::initializer_list<int> ks) {
  // For example, off({1, 3}) is 1 everywhere except for zeros at indices 1 and 3.
  Values v = all(1);
  for (int k : ks) v[size_t(k)] = 0;
  return v;
}

class BeforeAfterTest : public BindingsTest {
 protected:
  void SetUp() override {
    BindingsTest::SetUp();
    toggler = plugin<BeforeAfterToggler>();
    ASSERT_TRUE(toggler);
    // The toggler reads held keys from this fake, so a test sets the key state itself and needs no
    // real keyboard.
    toggler->m_keyboard = &keyboard;
    panel = develop->m_adjustments;
    grid = app->grid_workspace();
  }
  // Sets the polled state and sends the event, because the fade follows the polled key while the
  // switch without a fade acts on the event alone.
  void hold(bool held, Uint16 mod = 0) {
    keyboard.keys[SDL_SCANCODE_ESCAPE] = held;
    toggler->input_event(key_event(held, SDLK_ESCAPE, mod));
  }
  // Reads the develop workspace only; the grid has strengths of its own.
  Values shown() { return values(develop->m_strengths.strengths); }
  // Sets the flag directly, without a pointer move, so it stays set until a test clears it, and
  // several controls can be hovered at once.
  void hover(vunt::Component *c) { c->flags |= vunt::Component::HOVERED; }

  test_support::FakeWindowSystem keyboard;
  BeforeAfterToggler *toggler = nullptr;
  ui::components::AdjustmentsPanel *panel = nullptr;
  ui::workspaces::GridWorkspace *grid = nullptr;
};

TEST_F(BeforeAfterTest, TheFadeEasesBothWaysAndThenStopsAskingForFrames) {
  for (const float duration : {0.2f, 0.1f}) {
    SCOPED_TRACE(duration);
    toggler->m_animation_duration.set(duration);
    const float half = duration / 2;
    hold(true, SDL_KMOD_LSHIFT);  // modifiers do not matter once the key is polled
    EXPECT_TRUE(toggler->continuous_updates);
    EXPECT_GT(app->animating_plugins, 0);
    // The counter carries over from the first duration to the second, so the checks below use the
    // difference.
    const int hooks_before = hooks->develop_strengths;
    // Smoothstep is 3t² - 2t³, so t = 0.5 gives 0.75 - 0.25 = 0.5 with no rounding, which allows
    // the exact comparison.
    toggler->update(half);
    EXPECT_EQ(shown(), all(0.5f)) << "smoothstep is exactly one half at half time";
    toggler->update(half);
    EXPECT_EQ(shown(), all(0.0f));
    EXPECT_EQ(hooks->develop_strengths, hooks_before + 2);
    // The fade has already ended, but it takes one more update to notice that and stop asking for
    // frames.
    toggler->update(half);
    EXPECT_FALSE(toggler->continuous_updates) << "the targets are reached";
    EXPECT_EQ(app->animating_plugins, 0);
    EXPECT_EQ(hooks->develop_strengths, hooks_before + 2) << "nothing written once there";

    hold(false);
    // A quarter of the duration on the way up: 3 × 0.0625 - 2 × 0.015625 = 0.15625, where a linear
    // fade would show 0.25.
    toggler->update(half / 2);
    const float quarter = shown()[0];
    EXPECT_GT(quarter, 0.0f);
    EXPECT_LT(quarter, 0.5f) << "eased: slow at the start";
    toggler->update(half / 2);
    hold(true);  // pressed again in mid-fade: turns back from where it is
    // From the half-way point a quarter of the duration back down lands at the same place as on
    // the way up, hence the same value.
    toggler->update(half / 2);
    EXPECT_FLOAT_EQ(shown()[0], quarter);
    hold(false);
    // More steps than the fade needs, so the end is reached and at least one further update sees
    // it.
    for (int i = 0; i < 10; ++i) toggler->update(half);
    EXPECT_EQ(shown(), all(1.0f));
    EXPECT_FALSE(toggler->continuous_updates);
  }
}

TEST_F(BeforeAfterTest, TheHoveredGroupChoosesTheEffectsSwitchedOff) {
  const struct {
    const char *name;
    std::vector<vunt::Component *> hovered;
    Values expected;
    // The expected return value: whether a hovered control belongs to a group. When none does,
    // every strength is expected at 0, so the whole edit is switched off.
    bool any;
  } rows[] = {
      {"nothing", {}, all(0), false},
      {"the exposure slider", {panel->m_exposure}, off({1}), true},
      {"the Color Correction header", {panel->m_color_correction_header}, off({1, 3}), true},
      {"the Style header", {panel->m_style_header}, off({4, 5, 6, 8, 9, 10, 11, 12}), true},
      {"the Quality header", {panel->m_quality_header}, off({0}), true},
      {"a colour-balance wheel", {panel->m_color_balance[1]}, off({4}), true},
      {"the hue-lum editor", {panel->m_hue_lum_editor}, off({12}), true},
      {"the tint slider", {panel->m_source_tint}, off({3}), true},
      {"the raw-denoise slider, in no group", {panel->m_noise_amplitude}, all(0), false},
      {"the destination temperature, in no group", {panel->m_destination_temperature}, all(0), false},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    for (vunt::Component *c : r.hovered) hover(c);
    // Made anew for each row, so values left by the row before cannot hide a strength that was not
    // written.
    Strengths s{};
    EXPECT_EQ(BeforeAfterToggler::hovered_section_strengths(app.get(), s), r.any);
    EXPECT_EQ(values(s), r.expected);
    // Without clearing the flag the groups of earlier rows would add to those of the later ones.
    for (vunt::Component *c : r.hovered) c->flags &= uint8_t(~vunt::Component::HOVERED);
  }

  // The fade goes to the hovered group's targets, leaving 2, 7 and 13 at 1.
  hover(panel->m_exposure);
  hold(true);
  // Five steps of 0.05 make 0.25 seconds, more than the default duration of 0.2, so the fade is
  // complete.
  for (int i = 0; i < 5; ++i) toggler->update(0.05f);
  EXPECT_EQ(shown(), off({1}));
  hold(false);
  // The exposure slider is still hovered here, yet every strength returns to 1.
  for (int i = 0; i < 5; ++i) toggler->update(0.05f);
  EXPECT_EQ(shown(), all(1));
}

TEST_F(BeforeAfterTest, TheGridFadesEveryEffectAndOtherWorkspacesNothing) {
  show(1);
  hold(true);
  // Half of the default 0.2 seconds, so the eased value is exactly 0.5.
  toggler->update(0.1f);
  EXPECT_EQ(values(grid->strengths), all(0.5f));
  EXPECT_EQ(hooks->grid_strengths, 1);
  show(4);
  toggler->update(0.1f);
  EXPECT_EQ(values(grid->strengths), all(0.5f)) << "the configuration: nothing moves";
  EXPECT_TRUE(toggler->continuous_updates) << "a fade cut short goes on when back";
  show(1);
  // The remaining 0.1 seconds complete the fade from where it stopped.
  toggler->update(0.1f);
  EXPECT_EQ(values(grid->strengths), all(0.0f));
  EXPECT_EQ(shown(), all(1.0f)) << "the develop strengths are not the grid's";
}

TEST_F(BeforeAfterTest, WithoutTheFadeEscapeSwitchesAtOnceAndStillReachesTheOthers) {
  toggler->m_enable_animation.set(false);
  toggler->update(0.016f);
  EXPECT_FALSE(toggler->continuous_updates);

  // The grid: every effect, and "Clear selection" still runs on the same key.
  show(1);
  // Emptied first, so that the text checked below can only come from this key press.
  app->status_text.clear();
  // send() passes the event through the application, so other handlers of the key can run too; the
  // direct calls further down look at the toggler's own return value.
  send(key_event(true, SDLK_ESCAPE));
  EXPECT_EQ(values(grid->strengths), all(0));
  EXPECT_EQ(hooks->grid_strengths, 1);
  EXPECT_TRUE(toggler->m_showing_before);
  EXPECT_EQ(app->status_text, "Clear selection");
  send(key_event(false, SDLK_ESCAPE));
  EXPECT_EQ(values(grid->strengths), all(1));
  EXPECT_EQ(hooks->grid_strengths, 2);
  EXPECT_FALSE(toggler->m_showing_before);

  // Develop: the hovered group going down; all of them back up, whatever is hovered.
  show(2);
  hover(panel->m_exposure);
  // Returning false means the event was not consumed, so handlers after this one still get it.
  EXPECT_FALSE(toggler->input_event(key_event(true, SDLK_ESCAPE)));
  EXPECT_EQ(shown(), off({1}));
  EXPECT_EQ(hooks->develop_strengths, 1);
  // The exposure slider stays hovered, so the repeat switches off index 1 together with the eight
  // of the Style group.
  hover(panel->m_style_header);
  EXPECT_FALSE(toggler->input_event(key_event(true, SDLK_ESCAPE, 0, true)));
  EXPECT_EQ(shown(), off({1, 4, 5, 6, 8, 9, 10, 11, 12})) << "a repeat applies the hover again";
  EXPECT_FALSE(toggler->input_event(key_event(false, SDLK_ESCAPE)));
  EXPECT_EQ(shown(), all(1));
  // One write each for the press, the repeat and the release.
  EXPECT_EQ(hooks->develop_strengths, 3);

  // Modifiers, the configuration and typing: nothing.
  toggler->input_event(key_event(true, SDLK_ESCAPE, SDL_KMOD_LSHIFT));
  toggler->input_event(key_event(true, SDLK_ESCAPE, SDL_KMOD_RCTRL));
  auto *field = develop->root->emplace<vunt::TextField>();
  field->focus();
  send(key_event(true, SDLK_ESCAPE));
  app->main_window->gui()->forget(field);
  show(4);
  toggler->input_event(key_event(true, SDLK_ESCAPE));
  EXPECT_EQ(shown(), all(1));
  // Both counters stand where the earlier steps left them, which shows that nothing was written,
  // not even equal values.
  EXPECT_EQ(hooks->develop_strengths, 3);
  EXPECT_EQ(hooks->grid_strengths, 2);
  EXPECT_FALSE(toggler->continuous_updates);
}

TEST_F(BeforeAfterTest, SettingsAndHint) {
  EXPECT_TRUE(toggler->m_enable_animation.get());
  EXPECT_FLOAT_EQ(toggler->m_animation_duration.get(), 0.2f);
  EXPECT_FLOAT_EQ(toggler->m_animation_duration.m_min, 0.1f);
  EXPECT_FLOAT_EQ(toggler->m_animation_duration.m_max, 1.0f);
  EXPECT_EQ(toggler->m_animation_duration.m_decimals, 1);
  EXPECT_STREQ(toggler->m_animation_duration.m_unit, "seconds");
  for (const Setting *s : {static_cast<const Setting *>(&toggler->m_enable_animation),
                           static_cast<const Setting *>(&toggler->m_animation_duration)})
    EXPECT_EQ(s->m_tags & (TAG_UI | TAG_ANIMATION), TAG_UI | TAG_ANIMATION) << s->m_key;
  // Registered, the switch first: saved, shown and set by key like every setting.
  const std::vector<Setting *> &registered = app->settings->settings();
  // Gives the position in the list, or the list's size when the setting is not registered, which
  // is why the next check compares with the size.
  const auto at = [&](const Setting *s) { return std::find(registered.begin(), registered.end(), s) - registered.begin(); };
  ASSERT_LT(at(&toggler->m_animation_duration), std::ptrdiff_t(registered.size()));
  EXPECT_EQ(at(&toggler->m_enable_animation) + 1, at(&toggler->m_animation_duration));
  toggler->m_animation_duration.set_from_string("5");
  EXPECT_FLOAT_EQ(toggler->m_animation_duration.get(), 1.0f) << "clamped to its range";

  UH_BeforeAfter *hint = nullptr;
  // The hint is found by its type among all registered ones, so its position in the list does not
  // matter.
  for (const auto &h : plugins::ui::UsageHints::of(app.get())->m_hints)
    if (auto *b = dynamic_cast<UH_BeforeAfter *>(h.get())) hint = b;
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->name, "Escape to see before");
  // The expected numbers fit a gain of 0.001 a second: 100 seconds give 0.1, and the 2 seconds
  // below make it 0.102 before the division.
  hint->update_relevance(app.get(), 100.0f);
  EXPECT_FLOAT_EQ(hint->relevance, 0.1f);
  // Set by hand, so the hint counts the time as used without a key event or a fade.
  toggler->m_showing_before = true;
  hint->update_relevance(app.get(), 2.0f);
  EXPECT_FLOAT_EQ(hint->m_used_time, 2.0f);
  EXPECT_FLOAT_EQ(hint->relevance, 0.102f / 2.0f) << "held for more than a second: divided by the time";
  toggler->m_showing_before = false;
  show(1);
  // No longer held, yet the two seconds counted before still divide: 0.051 becomes 0.0255.
  hint->update_relevance(app.get(), 1.0f);
  EXPECT_FLOAT_EQ(hint->relevance, 0.051f / 2.0f) << "the grid adds nothing, and it keeps falling";

  // The content must be built before m_key is checked below.
  std::unique_ptr<vunt::Container> content = hint->build_content(app.get());
  auto *text = dynamic_cast<vunt::Label *>(content->children.at(0).get());
  ASSERT_TRUE(text);
  // Pins the length of the text in bytes, so a change of wording has to change this number too.
  EXPECT_EQ(text->text().size(), 228u);
  ASSERT_TRUE(hint->m_key.label);
  // Compared by pointer and length, so the key text need not end in a null character.
  EXPECT_EQ(std::string(hint->m_key.key, hint->m_key.key_length), "\U000F12B7");
  EXPECT_TRUE(hint->m_key.hold);
}

}  // namespace
}  // namespace pelmora
