// The themes: depth adjustment and its limits, scheme resolution, the defaults of both themes,
// an accent that leaves every surface grey, text contrast of the palette (WCAG AA), button
// faces apart from their panels, theme replacement, and the colour helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "vunt/BlenderTheme.h"
#include "vunt/Checkbox.h"
#include "vunt/ModernTheme.h"
#include "vunt/TextField.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Checks theme colours as numbers: a theme is given a scheme, hue and contrast, and its fields,
// depth-adjusted colours and button faces are compared with exact values or with contrast ratios
// from the helpers below. Most tests need only a theme object; those on system events, theme
// replacement and invalid marks go through a GUI or widget fixture. Colours are packed with alpha
// in the top byte and red in the lowest.
bool is_grey(Color c) { return vg::color_r(c) == vg::color_g(c) && vg::color_g(c) == vg::color_b(c); }

// Relative luminance as WCAG defines it: each channel is turned back from the sRGB curve to linear
// light, then weighted. The weights add up to 1, so black gives 0 and white 1.
double luminance(Color c) {
  auto lin = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(vg::color_r(c)) + 0.7152 * lin(vg::color_g(c)) + 0.0722 * lin(vg::color_b(c));
}

double contrast(Color a, Color b) {
  double la = luminance(a), lb = luminance(b);
  // With the lighter colour on top the ratio is at least 1 whichever way round the arguments come;
  // black and white give 1.05 / 0.05 = 21.
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

TEST(Theme, AdjustColorByDepthWithinLimits) {
  ModernTheme t;
  struct Case {
    Color in;
    int depth;
    Color out;
  };
  t.set_colorscheme(Colorscheme::DARK, 0.05f, 0.2f);
  // One level up divides each channel by 1 - contrast, one level down multiplies by it: 0x38 is
  // 56, and 56 / 0.8 = 70 (0x46), while 56 * 0.8 = 44.8 is cut to 44 (0x2C). Two levels take 240
  // to 375, which stops at 255. Alpha stays as it was.
  for (Case c : {Case{0xFF383838u, 1, 0xFF464646u}, Case{0xFF383838u, -1, 0xFF2C2C2Cu}, Case{0x80383838u, 1, 0x80464646u},
                 Case{0xFFF0F0F0u, 2, 0xFFFFFFFFu}})
    EXPECT_EQ(t.adjust_color(c.in, c.depth), c.out) << std::hex << c.in << " " << c.depth;
  // Uncapped, ten levels would drive 32 up to white while four give about 78, so equal results
  // show that the depth is limited.
  EXPECT_EQ(t.adjust_color(0xFF202020u, 10), t.adjust_color(0xFF202020u, 4));  // stacked popups stay readable
  t.set_colorscheme(Colorscheme::DARK, 0.05f, 1.0f);  // clamped: finite colours
  EXPECT_FLOAT_EQ(t.contrast, 0.9f);
  const Color bright = t.adjust_color(0xFF101010u, 1);
  // 16 / (1 - 0.9) = 160; a contrast of 1 would divide by zero.
  EXPECT_NEAR(vg::color_r(bright), 160, 1);
  EXPECT_TRUE(is_grey(bright));
  // NaN fails every ordered comparison, so a plain clamp would let it through; it has to become 0
  // explicitly.
  t.set_colorscheme(Colorscheme::DARK, NAN, NAN);
  EXPECT_EQ(t.contrast, 0);
  EXPECT_EQ(t.accent_hue, 0);
}

TEST(Theme, SchemeResolution) {
  EXPECT_TRUE(scheme_is_dark(Colorscheme::DARK, SDL_SYSTEM_THEME_LIGHT));
  EXPECT_FALSE(scheme_is_dark(Colorscheme::LIGHT, SDL_SYSTEM_THEME_DARK));
  EXPECT_FALSE(scheme_is_dark(Colorscheme::SYSTEM, SDL_SYSTEM_THEME_LIGHT));
  EXPECT_TRUE(scheme_is_dark(Colorscheme::SYSTEM, SDL_SYSTEM_THEME_UNKNOWN));
  ModernTheme t;
  EXPECT_EQ(t.scheme, Colorscheme::SYSTEM);  // kept as asked, resolved for drawing
  EXPECT_TRUE(t.is_dark());
  t.set_colorscheme(Colorscheme::LIGHT, 0.3f, 0.1f);
  EXPECT_FALSE(t.is_dark());
  // A system theme change re-runs the scheme with the current hue and contrast.
  GuiFixture f;
  f.gui.theme = std::make_unique<ModernTheme>();
  f.gui.theme->set_colorscheme(Colorscheme::SYSTEM, 0.4f, 0.3f);
  // The hue and contrast were set just above and would match even if the event did nothing.
  // Clearing the accent makes the recomputation visible.
  f.gui.theme->accent_color = 0;
  SDL_Event e{};
  e.type = SDL_EVENT_SYSTEM_THEME_CHANGED;
  EXPECT_TRUE(f.gui.handle_event(e));
  EXPECT_FLOAT_EQ(f.gui.theme->accent_hue, 0.4f);
  EXPECT_FLOAT_EQ(f.gui.theme->contrast, 0.3f);
  EXPECT_NE(f.gui.theme->accent_color, 0u);
}

TEST(Theme, DefaultsOfBothThemes) {
  ModernTheme m;
  EXPECT_FLOAT_EQ(m.accent_hue, 0.05f);
  EXPECT_FLOAT_EQ(m.contrast, 0.2f);
  EXPECT_EQ(m.spacing_unit, 3);
  EXPECT_EQ(m.base_unit, 6);
  EXPECT_EQ(m.border_width, 0);
  EXPECT_EQ(std::vector<float>(m.text_sizes, m.text_sizes + 6), (std::vector<float>{11, 13, 16, 19, 28, 52}));
  // An index past the six sizes gives the last one.
  EXPECT_EQ(m.text_size(9), 52);
  EXPECT_EQ(m.collapser_width, 15);
  EXPECT_EQ(m.splitter_width, 5);
  EXPECT_EQ(m.checkbox_size, 16);
  EXPECT_EQ(m.slider_padding[0], 3);
  EXPECT_EQ(m.slider_padding[1], 5);
  EXPECT_EQ(m.button_padding[0], 12);
  BlenderTheme b;
  EXPECT_EQ(b.border_width, 1);
  EXPECT_EQ(b.collapser_width, 15);
  EXPECT_EQ(b.spacing_unit, 3);
  EXPECT_EQ(b.scheme, Colorscheme::SYSTEM);
  EXPECT_NE(b.text_size(2), m.text_size(2));
}

TEST(Theme, TheAccentLeavesEverySurfaceGrey) {
  for (Colorscheme s : {Colorscheme::DARK, Colorscheme::LIGHT}) {
    ModernTheme t;
    t.set_colorscheme(s, 0.05f, 0.2f);
    const Color surfaces[] = {t.window_background, t.panel_color, t.alt_background, t.card_color, t.field_color,
                              t.border_color,      t.track_color, t.row_hover_color, t.text_color, t.dimmed_text_color,
                              t.selection_color,   t.label_icon_color};
    for (Color c : surfaces) EXPECT_TRUE(is_grey(c)) << std::hex << c;
    // Only the hue changes between the two snapshots, from 0.05 to 0.6, so equality shows that it
    // does not enter these colours.
    const Color before[] = {t.window_background, t.panel_color, t.text_color};
    t.set_colorscheme(s, 0.6f, 0.2f);
    const Color after[] = {t.window_background, t.panel_color, t.text_color};
    EXPECT_TRUE(std::equal(before, before + 3, after));
  }
  ModernTheme dark;
  dark.set_colorscheme(Colorscheme::DARK, 0.05f, 0.2f);
  EXPECT_EQ(dark.accent_color, 0xFF647DB9u);
  EXPECT_EQ(dark.focus_color, dark.accent_color);
  // Restrained: the accent's HSL saturation stays well below a saturated colour's.
  const float r = vg::color_r(dark.accent_color), g = vg::color_g(dark.accent_color), b = vg::color_b(dark.accent_color);
  // The channels are 185, 125 and 100, so the spread is 85 / 255 = 0.333, just under the limit.
  EXPECT_LT((std::max({r, g, b}) - std::min({r, g, b})) / 255.0f, 0.35f);
}

TEST(Theme, TextMeetsWcagAaOnItsSurfaces) {
  for (Colorscheme s : {Colorscheme::DARK, Colorscheme::LIGHT}) {
    ModernTheme t;
    t.set_colorscheme(s, 0.05f, 0.2f);
    // The surfaces text is drawn on, at the root and at a popup's depth.
    std::vector<Color> surfaces = {t.window_background, t.field_color, t.row_hover_color};
    for (int d = 0; d <= 1; ++d) {
      surfaces.push_back(t.adjust_color(t.panel_color, d));
      surfaces.push_back(t.adjust_color(t.alt_background, d));
    }
    for (Color text : {t.text_color, t.dimmed_text_color, t.accent_tints[0], t.accent_tints[1]})
      for (Color surface : surfaces)
        EXPECT_GE(contrast(text, surface), 4.5) << (s == Colorscheme::DARK ? "dark " : "light ") << std::hex << text
                                                << " on " << surface;
    // Text on the controls: faces, selected toggles, the accent.
    DrawContext ctx{nullptr};
    DrawContext::LayerRecord layer;
    // The button face depends on the depth of the current layer, so the context needs a layer even
    // though nothing is drawn and its vector context is null.
    ctx.layer = &layer;
    const Color face = t.button_face(ctx, false), selected = mix_colors(face, t.accent_color, 0.55f);
    EXPECT_GE(contrast(t.text_color, face), 4.5);
    EXPECT_GE(contrast(t.text_color, selected), 4.5);
    EXPECT_GE(contrast(t.on_accent_text_color, t.accent_color), 4.5);
    EXPECT_GE(contrast(t.text_color, t.adjust_color(t.track_color, 0)), 4.5);
  }
}

TEST(Theme, ButtonsStandApartFromThePanelsTheyLieOn) {
  for (Colorscheme s : {Colorscheme::DARK, Colorscheme::LIGHT}) {
    ModernTheme t;
    t.set_colorscheme(s, 0.05f, 0.2f);
    for (int depth = 0; depth <= 3; ++depth) {
      DrawContext ctx{nullptr};
      DrawContext::LayerRecord layer;
      layer.depth = depth;
      ctx.layer = &layer;
      const Color panel = t.adjust_color(t.panel_color, depth);
      const Color face = t.button_face(ctx, false), hovered = t.button_face(ctx, true);
      const char *scheme = s == Colorscheme::DARK ? "dark" : "light";
      // These two limits are about telling shapes apart, not reading text, hence far below 4.5.
      // The ratio ignores order, so a face may be lighter or darker than its panel.
      EXPECT_GE(contrast(face, panel), 1.15) << scheme << " at depth " << depth;
      EXPECT_GE(contrast(hovered, face), 1.08) << scheme << " at depth " << depth;
      EXPECT_GE(contrast(t.text_color, hovered), 4.5) << scheme << " at depth " << depth;
    }
  }
}

TEST(Theme, ReplacingTheThemeAsksForALayout) {
  GuiFixture f;
  // Cleared first, so that the true below can only come from set_theme.
  f.gui.relayout_pending = false;
  f.gui.set_theme(std::make_unique<BlenderTheme>());
  EXPECT_TRUE(f.gui.relayout_pending);
  EXPECT_TRUE(f.gui.redraw_pending);
  EXPECT_EQ(f.gui.theme->border_width, 1);
}

TEST(Theme, InvalidMarksDrawInTheWarningColour) {
  WidgetFixture f;
  Checkbox *c = place<Checkbox>(*f.root, 10, 10, 120, 20, "Bad");
  TextField *t = place<TextField>(*f.root, 10, 40, 120, 28, "x");
  c->flags |= Component::INVALID;
  t->flags |= Component::INVALID;
  f.frame();
  int warnings = 0;
  for (const vg::Command &cmd : f.all_commands())
    warnings += (cmd.type == vg::CommandType::StrokeColor || cmd.type == vg::CommandType::Text) &&
                cmd.color == f.theme().warning_color;
  EXPECT_EQ(warnings, 3);  // box edge, label, field edge
  // The complement is an int after promotion; the cast brings it back to the width of the flags,
  // and the other bits stay set.
  c->flags &= uint8_t(~Component::INVALID);
  t->flags &= uint8_t(~Component::INVALID);
  f.frame();
  warnings = 0;
  // Stricter than the first count: here a command of any type in the warning colour would fail the
  // test.
  for (const vg::Command &cmd : f.all_commands()) warnings += cmd.color == f.theme().warning_color;
  EXPECT_EQ(warnings, 0);
}

TEST(Colors, HslAndHsv) {
  EXPECT_EQ(hsl_to_rgba(0, 1, 0.5f, 1), 0xff0000ffu);
  EXPECT_EQ(hsl_to_rgba(1.0f / 3, 1, 0.5f, 1), 0xff00ff00u);
  // HSL hues wrap round, so 1.25 is the same as 0.25; the HSV conversion below treats hues above 1
  // differently.
  EXPECT_EQ(hsl_to_rgba(1.25f, 0.5f, 0.4f, 1), hsl_to_rgba(0.25f, 0.5f, 0.4f, 1));
  EXPECT_EQ(hsl_to_rgba(0.7f, 0.5f, 0, 1), 0xff000000u);
  EXPECT_EQ(hsl_to_rgba(0.7f, 0.5f, 1, 1), 0xffffffffu);
  EXPECT_EQ(hsv_to_rgba(0, 1, 1, 1), 0xff0000ffu);
  // Alpha is cut, not rounded: 0.5 * 255 = 127.5 becomes 0x7f. mix_colors below rounds the same
  // half up to 0x80.
  EXPECT_EQ(hsv_to_rgba(0.5f, 1, 1, 0.5f), 0x7fffff00u);
  // Hues above 1 stay in the last sector: red with some blue, no green.
  const Color over = hsv_to_rgba(1.2f, 1, 1, 1);
  EXPECT_EQ(vg::color_g(over), 0);
  EXPECT_EQ(vg::color_r(over), 255);
  // 1.2 * 6 = 7.2 leaves a fraction of 0.2, and blue falls to 1 - 0.2 = 0.8 of full, about 204.
  EXPECT_NEAR(vg::color_b(over), 255 * 0.8f, 1);
  EXPECT_EQ(mix_colors(0xFF000000u, 0xFFFFFFFFu, 0.5f), 0xFF808080u);
  // 128 * 3 = 384 stops at 255 in each colour channel, while alpha is not scaled.
  EXPECT_EQ(scale_rgb(0x80808080u, 3), 0x80FFFFFFu);
}

}  // namespace
