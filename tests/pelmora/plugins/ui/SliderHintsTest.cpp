// The key and gesture hints on the adjustments panel's sliders: the Blender-like style per
// variant from the key table, while a modal adjustment runs, the fixed-key letters, the setting
// off and on, and the key caps and label prefixes they are made of.
#include <string>

#include "modal_editing_fixture.h"
#include "pelmora/plugins/ui/SliderHints.h"
#include "pelmora/settings.h"
#include "vunt/Label.h"
#include "vunt/Slider.h"

namespace pelmora::plugins::ui {
namespace {

using pelmora::ui::components::AdjustmentsPanel;

// Checks the hint texts by reading the panel's sliders and labels after the settings change or a
// modal adjustment starts, moves to another slot or ends. SetUp finds the plugin and opens a photo
// in develop, so the sliders exist before a test reads them. Tests that change the variant or the
// binding style while idle call rebuild() before they compare, while the modal test relies on the
// key presses and clicks to refresh the hints. The last test calls the cap and label helpers
// directly. Expected strings are put together from the markup pieces below, each a name between
// \x03 and \x02.
std::string cap(const char *key) { return std::string("\x03key-up(") + key + ")\x02"; }
const std::string shift_cap = "\x03key-up(\U000F0636 )\x02";
// A hex escape takes in every hex digit after it, so \x03 ends where it should only because m and
// s are not hex digits. A name that begins with a to f would need the literal split after the
// escape.
const std::string move = "\x03move\x02", scroll = "\x03scroll\x02";

class SliderHintsTest : public ModalEditingTest {
 protected:
  // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests use hints and the
  // sliders without checking them again.
  void SetUp() override {
    ModalEditingTest::SetUp();
    // The plugin is picked out of the application's own list by its type. With no match the
    // pointer stays null and the next assertion stops the test.
    for (const std::unique_ptr<Plugin> &p : app->plugins)
      if (auto *h = dynamic_cast<SliderHints *>(p.get())) hints = h;
    ASSERT_TRUE(hints);
    open_in_develop(0);
    ASSERT_TRUE(hints->m_built);
  }
  // Rebuilds as the setting's editor does.
  void rebuild() { hints->ui_slider_hints.set(true); }
  // Both halves of a slider's hint are compared as one value, so a wrong gesture fails the check
  // even when the key is right.
  struct Hint {
    std::string key, gesture;
    bool operator==(const Hint &) const = default;
  };
  static Hint of(const vunt::Slider *s) { return {s->key_hint, s->gesture_hint}; }
  // GoogleTest finds this friend through its argument type and prints a failed comparison as [key
  // | gesture] instead of raw bytes.
  friend std::ostream &operator<<(std::ostream &o, const Hint &h) { return o << '[' << h.key << " | " << h.gesture << ']'; }
  const std::string &shadows() const { return panel->m_balance_labels[0]->text(); }

  SliderHints *hints = nullptr;
};

TEST_F(SliderHintsTest, TheBlenderStyleShowsEachRowsKeyWithTheVariantsGestures) {
  const AdjustmentsPanel &p = *panel;
  struct Case {
    Variant variant;
    Hint temperature, tint, crop_scale;
  } cases[] = {
      {Variant::PAIR_SIMUL_1MOUSEXY_2SCROLL, {cap("T"), move}, {cap("T"), scroll}, {cap("R"), move}},
      {Variant::PAIR_SIMUL_1MOUSEY_2MOUSEX,
       {cap("T"), "\x03move ver\x02"},
       {cap("T"), "\x03move hor\x02"},
       {cap("R"), move + " " + scroll}},
      {Variant::PAIR_SIMUL_1MOUSEXY_2SHIFT_MOUSEXY, {cap("T"), move}, {cap("T"), shift_cap + move},
       {cap("R"), move + " " + scroll}},
      {Variant::PAIR_CYCLE_DEDICATED_KEY, {cap("T"), move}, {cap("T"), "(cycle)"}, {cap("R"), move + " " + scroll}},
  };
  // The rows differ in how the pair's second slider is reached. For tint that is the wheel, a
  // horizontal move, Shift with a move, or a cycle, while the T cap stays the same. The checks
  // after crop_scale have literal expectations because they hold for all four variants.
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.variant));
    set_variant(c.variant);
    // The rebuild has to follow set_variant, so that the hints compared below are written for this
    // row's variant.
    rebuild();
    EXPECT_EQ(of(p.m_source_temperature), c.temperature);
    EXPECT_EQ(of(p.m_source_tint), c.tint);
    EXPECT_EQ(of(p.m_crop_scale), c.crop_scale);
    EXPECT_EQ(of(p.m_exposure), (Hint{cap("E"), move}));
    EXPECT_EQ(of(p.m_white_level), (Hint{shift_cap + cap("E"), move}));
    EXPECT_EQ(of(p.m_noise_amplitude), (Hint{shift_cap + cap("D"), move}));
    EXPECT_EQ(of(p.m_perspective_y), (Hint{cap("R"), move}));
    EXPECT_EQ(of(p.m_primary_saturation[2]).key, cap("Q"));
    // A balance label has no separate hint field: the key cap is written in front of its text,
    // with one space between.
    EXPECT_EQ(shadows(), cap("W") + " Shadows");
  }
}

TEST_F(SliderHintsTest, WhileAdjustingOnlyTheRowsControlsShowTheKeysThatPickThem) {
  const AdjustmentsPanel &p = *panel;
  struct Case {
    const char *name;
    Variant variant;
    SDL_Keycode key;
    SDL_Scancode scancode;
    // The table holds slider pointers from the panel, so it can only be built inside the test,
    // once SetUp has opened the photo. Sliders that take no part are listed with two empty strings
    // to prove that their idle hints are cleared.
    std::vector<std::pair<const vunt::Slider *, Hint>> expected;
  } cases[] = {
      {"24, contrast: the pair highlighted, R for the turning point", Variant::PAIR_SIMUL_1MOUSEXY_2SCROLL, SDLK_c,
       SDL_SCANCODE_C,
       {{p.m_contrast, {cap("F"), move}},
        {p.m_contrast_locality, {"", scroll}},
        {p.m_contrast_turning_point, {cap("R"), move}},
        {p.m_exposure, {"", ""}}}},
      {"1, one pair: gestures only", Variant::PAIR_CYCLE_DEDICATED_KEY, SDLK_t, SDL_SCANCODE_T,
       {{p.m_source_temperature, {"", move}}, {p.m_source_tint, {"", "(cycle)"}}, {p.m_exposure, {"", ""}}}},
      {"2, one pair: its own key switches", Variant::PAIR_CYCLE_TOGGLE_SAME_KEY, SDLK_t, SDL_SCANCODE_T,
       {{p.m_source_temperature, {cap("T"), move}}, {p.m_source_tint, {cap("T"), "(cycle)"}}}},
      {"1, three pairs: a key for each slider", Variant::PAIR_CYCLE_DEDICATED_KEY, SDLK_q, SDL_SCANCODE_Q,
       {{p.m_primary_hue[0], {cap("R"), move}},
        {p.m_primary_saturation[0], {cap("T"), "(cycle)"}},
        {p.m_primary_hue[1], {cap("F"), "(cycle)"}},
        {p.m_primary_saturation[2], {cap("B"), "(cycle)"}}}},
      {"24, a single slider needs no key", Variant::PAIR_SIMUL_1MOUSEXY_2SCROLL, SDLK_e, SDL_SCANCODE_E,
       {{p.m_exposure, {"", move}}, {p.m_source_temperature, {"", ""}}}},
      {"4, crop: the scale also on the wheel", Variant::PAIR_SIMUL_1MOUSEY_2MOUSEX, SDLK_r, SDL_SCANCODE_R,
       {{p.m_crop_rotation, {cap("R"), move}},
        {p.m_perspective_x, {cap("C"), move}},
        {p.m_crop_y, {cap("G"), move}},
        {p.m_crop_scale, {cap("S"), move + " " + scroll}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set_variant(c.variant);
    press(c.key, c.scancode);
    // Without a running adjustment the sliders would still show their idle hints and each
    // comparison would fail for the wrong reason, so the test stops here.
    ASSERT_TRUE(plugin->adjusting());
    for (const auto &[slider, hint] : c.expected) EXPECT_EQ(of(slider), hint);
    // Ending the adjustment lets the next row start from idle. The exposure check also proves that
    // hints blanked during the adjustment are written again without a rebuild.
    send(button(SDL_BUTTON_RIGHT));
    EXPECT_EQ(of(p.m_exposure), (Hint{cap("E"), move})) << "the hints of the whole table come back";
  }
  // The colour wheels' labels carry the keys that pick them, in place of the row's key.
  set_variant(Variant::PAIR_SIMUL_1MOUSEXY_2SCROLL);
  press(SDLK_w, SDL_SCANCODE_W);
  EXPECT_EQ(shadows(), cap("R") + " Shadows");
  EXPECT_EQ(p.m_balance_labels[2]->text(), cap("V") + " Highlights");
  send(button(SDL_BUTTON_LEFT));
  EXPECT_EQ(shadows(), cap("W") + " Shadows");
  // A slot change follows the highlight.
  set_variant(Variant::PAIR_CYCLE_DEDICATED_KEY);
  press(SDLK_t, SDL_SCANCODE_T);
  // T starts on temperature, which shows the move gesture while tint shows (cycle). V makes tint
  // the active slot, so the two gestures must change places.
  press(SDLK_v, SDL_SCANCODE_V);
  EXPECT_EQ(of(p.m_source_temperature).gesture, "(cycle)");
  EXPECT_EQ(of(p.m_source_tint).gesture, move);
  send(button(SDL_BUTTON_LEFT));
}

TEST_F(SliderHintsTest, TheSettingOffEmptiesEveryHintAndOnRestoresThem) {
  const AdjustmentsPanel &p = *panel;
  // No rebuild follows: changing the setting must itself clear the sliders and the label prefix.
  hints->ui_slider_hints.set(false);
  for (const vunt::Slider *s : {p.m_exposure, p.m_white_level, p.m_source_tint, p.m_crop_scale, p.m_noise_amplitude,
                                p.m_primary_hue[1], p.m_contrast_turning_point})
    EXPECT_EQ(of(s), (Hint{"", ""}));
  EXPECT_EQ(shadows(), "Shadows");
  // Starting an adjustment rewrites the hints when the setting is on, so this path has to respect
  // the setting too.
  press(SDLK_e, SDL_SCANCODE_E);
  EXPECT_EQ(of(p.m_exposure), (Hint{"", ""})) << "nor while adjusting";
  send(button(SDL_BUTTON_RIGHT));
  hints->ui_slider_hints.set(true);
  EXPECT_EQ(of(p.m_exposure), (Hint{cap("E"), move}));
  EXPECT_EQ(shadows(), cap("W") + " Shadows");
}

TEST_F(SliderHintsTest, TheFixedKeyStyleWritesItsFourLetters) {
  const AdjustmentsPanel &p = *panel;
  app->settings->bindings_type.set(BindingsType(4));
  rebuild();
  // This style uses both halves for plain letters without cap markup: D stands in the key half and
  // F in the gesture half. Rows without letters, such as the white level, are emptied, and the
  // label loses its prefix.
  EXPECT_EQ(of(p.m_exposure), (Hint{"D", "F"}));
  EXPECT_EQ(of(p.m_source_temperature), (Hint{"J", "K"}));
  EXPECT_EQ(of(p.m_source_tint), (Hint{"H", "L"}));
  EXPECT_EQ(of(p.m_contrast), (Hint{"S", "G"}));
  EXPECT_EQ(of(p.m_white_level), (Hint{"", ""}));
  EXPECT_EQ(shadows(), "Shadows");
  // Another style leaves what is written.
  app->settings->bindings_type.set(BindingsType(1));
  rebuild();
  EXPECT_EQ(of(p.m_exposure), (Hint{"D", "F"}));
  app->settings->bindings_type.set(BindingsType::BLENDER);
}

TEST_F(SliderHintsTest, KeyCapsAndLabelPrefixes) {
  using bindings::blender::KeySpec;
  UsedScancodes used;
  used.set(SDL_SCANCODE_F);
  const KeySpec f_or_s{SDL_SCANCODE_F, SDLK_s}, r_or_r{SDL_SCANCODE_R, SDLK_r}, none{};
  // The first key is shown even though it is marked as used; only the alternative depends on the
  // set. With F marked the result is F/S, and once S is marked too it is F alone.
  EXPECT_EQ(key_cap_for(f_or_s, used), cap("F") + "/" + cap("S"));
  EXPECT_EQ(key_cap_for(r_or_r, used), cap("R")) << "the alternative is the same key";
  used.set(SDL_SCANCODE_S);
  EXPECT_EQ(key_cap_for(f_or_s, used), cap("F")) << "S picks something else";
  // A default KeySpec gives an empty string, not a cap with nothing in it.
  EXPECT_EQ(key_cap_for(none, used), "");

  vunt::Label label("Midtones");
  vunt::DrawContext &ctx = *app->main_window->draw_context();
  annotate_label(ctx, label, cap("F"));
  // The second identical call shows that an existing prefix is replaced, not added to. The same
  // holds when one cap gives way to two, and an empty prefix brings back the bare name.
  annotate_label(ctx, label, cap("F"));
  EXPECT_EQ(label.text(), cap("F") + " Midtones");
  annotate_label(ctx, label, shift_cap + cap("W"));
  EXPECT_EQ(label.text(), shift_cap + cap("W") + " Midtones");
  annotate_label(ctx, label, "");
  EXPECT_EQ(label.text(), "Midtones");
}

}  // namespace
}  // namespace pelmora::plugins::ui
