/*
 * Holds the colours and measures of a theme and paints the widgets with them. set_colorscheme
 * copies one of two palettes into the theme's fields; the draw methods read those fields and
 * adjust surface colours to the depth of the current layer. Painting is spread over the context's
 * command lists: 0 for container backgrounds and shadows, 1 for widget faces, 2 for edges and
 * marks, 3 mostly for text. Containers and combo boxes are painted from (0, 0), the other widgets
 * from their own position. The slider methods share their text measurements, so changes to spacing
 * must be made in all of them.
 */
#include "vunt/ModernTheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "corvane/color/SpectralLocus.h"
#include "corvane/color/Temperature.h"
#include "vunt/Button.h"
#include "vunt/Checkbox.h"
#include "vunt/ChromaticityPicker.h"
#include "vunt/Combobox.h"
#include "vunt/CurveEditor.h"
#include "vunt/DrawContext.h"
#include "vunt/Icons.h"
#include "vunt/Label.h"
#include "vunt/PieMenu.h"
#include "vunt/PopoverSplitPane.h"
#include "vunt/Slider.h"
#include "vunt/TextField.h"

namespace vunt {

namespace {

// ---- The palette ----------------------------------------------------------------------------
// Surfaces are greys (R = G = B): the byte order cannot tint them, and none of them shifts the
// eye's white point next to a photo. The accent is derived from the hue at low saturation;
// only the warning mark is saturated. Text colours meet WCAG AA (4.5:1) on every surface they
// are drawn on, up to a popup's depth (checked by the theme tests).
constexpr Color grey(uint8_t v, uint8_t a = 0xFF) { return vg::color_rgba(v, v, v, a); }

namespace dark_palette {
constexpr Color kWindow = grey(0x30);
constexpr Color kPanel = grey(0x33);       // container background, before the depth adjustment
constexpr Color kAltPanel = grey(0x38);
constexpr Color kCard = grey(0x26);        // photo tiles, before their depth + 2
constexpr Color kField = grey(0x23);       // text field, combo box and check box faces
constexpr Color kBorder = grey(0x59);
constexpr Color kTrack = grey(0x26);
constexpr Color kRowHover = grey(0x44);
constexpr Color kText = grey(0xFF);
constexpr Color kDimmedText = grey(0xB8);
constexpr Color kLabelIcon = grey(0xC4);
constexpr Color kSelection = grey(0xB8);
constexpr Color kOnAccentText = grey(0x14);
constexpr Color kWarning = vg::color_rgba(0xD8, 0x50, 0x50);
// Black at 35% opacity. The two below are black at 40% and 60%.
constexpr Color kShadow = grey(0, 0x59);
constexpr Color kDim = grey(0, 0x66);      // behind dimming popups
constexpr Color kDimming = grey(0, 0x99);  // a hint dims the window with it
// Accent and its tints: HSL saturation and lightness at the accent hue.
constexpr float kAccent[2] = {0.38f, 0.56f};
// Against dark surfaces the tints get lighter and paler step by step. The light palette goes the
// other way, to lower lightness, so they stand out there too.
constexpr float kTint1[2] = {0.30f, 0.75f};
constexpr float kTint2[2] = {0.25f, 0.84f};
}  // namespace dark_palette

namespace light_palette {
// The depth adjustment only brightens: the bases stay at or below 0xC4 so nested panels keep
// apart before they clip at white.
constexpr Color kWindow = grey(0xBD);
constexpr Color kPanel = grey(0xC4);
constexpr Color kAltPanel = grey(0xCC);
constexpr Color kCard = grey(0xA8);
constexpr Color kField = grey(0xE0);
constexpr Color kBorder = grey(0x8C);
constexpr Color kTrack = grey(0xA8);
constexpr Color kRowHover = grey(0xD4);
constexpr Color kText = grey(0x1A);
constexpr Color kDimmedText = grey(0x47);
constexpr Color kLabelIcon = grey(0x40);
constexpr Color kSelection = grey(0x50);
// White here and near black in the dark palette, because the accent itself is darker in this one
// (lightness 0.44 against 0.56).
constexpr Color kOnAccentText = grey(0xFF);
constexpr Color kWarning = vg::color_rgba(0xB4, 0x28, 0x28);
constexpr Color kShadow = grey(0, 0x33);
constexpr Color kDim = grey(0, 0x40);
constexpr Color kDimming = grey(0, 0x73);
constexpr float kAccent[2] = {0.42f, 0.44f};
constexpr float kTint1[2] = {0.35f, 0.30f};
constexpr float kTint2[2] = {0.30f, 0.22f};
}  // namespace light_palette

// About 90% opaque, for panels that ask for the themed alpha.
constexpr uint8_t kPanelAlpha = 0xE6;

// ---- Helpers --------------------------------------------------------------------------------

void rounded(DrawContext &ctx, vg::CommandListHandle cl, float x, float y, float w, float h, float r) {
  // Begins a new path and leaves it current, so the caller follows with a fill, a stroke or both.
  // A path begun earlier on this list must be painted before the call.
  vg::clBeginPath(ctx.vg, cl);
  // The radius is held between 0 and half the shorter side. Callers may therefore subtract half a
  // line width without a check, and a radius of 9 on a shape 10 high becomes 5.
  vg::clRoundedRect(ctx.vg, cl, x, y, w, h, std::max(0.0f, std::min(r, std::min(w, h) / 2)));
}

void text(DrawContext &ctx, vg::CommandListHandle cl, vg::FontHandle font, float size, Color color, uint32_t align,
          float x, float y, std::string_view s) {
  if (s.empty()) return;
  vg::TextConfig cfg;
  cfg.font = font;
  cfg.size = size;
  cfg.color = color;
  cfg.align = align;
  vg::clText(ctx.vg, cl, cfg, x, y, s.data(), s.data() + s.size());
}

float text_width(DrawContext &ctx, vg::FontHandle font, float size, std::string_view s) {
  // Nothing can be measured without a context; the width then counts as 0.
  if (s.empty() || !ctx.vg) return 0;
  vg::TextConfig cfg;
  cfg.font = font;
  cfg.size = size;
  return vg::measureText(ctx.vg, cfg, 0, 0, s.data(), s.data() + s.size());
}

// Without settings the full quality of 2 is assumed, at which the optional shadows and outlines
// below are all painted.
int quality(const DrawContext &ctx) { return ctx.settings ? int(ctx.settings->quality) : 2; }

// Markup (icons and key caps) drawn at (x, y) top-left, one size smaller than `size`.
void draw_markup(DrawContext &ctx, const std::string &markup, float size, float x, float y, Color color,
                 Color accent) {
  if (markup.empty()) return;
  // The layout is built afresh on each call and not kept. markup_width uses the same font and
  // size, so its result matches what is painted here.
  TextLayout t;
  t.text = markup;
  t.font = ctx.ui_font;
  t.font_size = size;
  t.layout(ctx);
  TextLayout::Colors colors;
  colors.set = true;
  colors.text = color;
  colors.accent = accent;
  t.draw(ctx, x, y, &colors);
}

float markup_width(DrawContext &ctx, const std::string &markup, float size) {
  if (markup.empty()) return 0;
  TextLayout t;
  t.text = markup;
  t.font = ctx.ui_font;
  t.font_size = size;
  t.layout(ctx);
  return t.natural_width;
}

// The loci of the chromaticity diagram, computed once.
struct Loci {
  std::vector<std::array<double, 2>> spectral, planckian, daylight;
  Loci() {
    // Tabulated: fitted matching functions stray at both ends of the spectrum.
    for (const color::SpectralChromaticity &c : color::spectralLocus()) spectral.push_back({c.x, c.y});
    for (int i = 0; i < 60; ++i) {
      // Sixty points from 1000 K to 25000 K, each about 5.6% hotter than the one before. Equal
      // ratios place more points at the low end, where the colour changes fastest per kelvin.
      const double T = 1000.0 * std::pow(25.0, double(i) / 59.0);
      const Eigen::Vector2d xy = color::cctToXy(T);
      planckian.push_back({xy.x(), xy.y()});
    }
    // The daylight series is defined from 4000 K only (the conversion refuses others).
    for (int i = 0; i < 40; ++i) {
      const double T = 4000.0 * std::pow(25000.0 / 4000.0, double(i) / 39.0);
      // Rounding in pow could push the last point a trace above 25000 K, so it is capped at the
      // end of the range.
      const Eigen::Vector2d xy = color::daylightCctToXy(std::min(T, 25000.0));
      daylight.push_back({xy.x(), xy.y()});
    }
  }
};

const Loci &loci() {
  // Built on the first call and kept until the program ends, so later draws reuse the tables.
  static const Loci l;
  return l;
}

}  // namespace

ModernTheme::ModernTheme() {
  spacing_unit = 3.0f;
  base_unit = 6.0f;
  const float sizes[6] = {11, 13, 16, 19, 28, 52};
  std::copy(sizes, sizes + 6, text_sizes);
  label_padding[0] = label_padding[1] = 0;
  checkbox_size = 16;
  outline_width = 1;
  // Zero turns ordinary borders off; draw_border then gives an edge just to components with a
  // shadow.
  border_width = 0;
  collapser_width = 15;
  splitter_width = 5;
  corner_unit = 3;
  // Needs base_unit, so it comes after the assignment above.
  derive_paddings();
  panel_alpha = kPanelAlpha;
  // Called by its qualified name: inside a constructor the call cannot reach a derived class's
  // override.
  ModernTheme::set_colorscheme(Colorscheme::SYSTEM, 0.05f, 0.2f);
}

void ModernTheme::derive_paddings() {
  // With a base unit of 6 the slider padding becomes 3 and 5, the button padding 12 and 6, and the
  // text field padding and check box spacing 6 each.
  slider_padding[0] = std::round(0.5f * base_unit);
  slider_padding[1] = std::round(0.85f * base_unit);
  text_field_padding[0] = text_field_padding[1] = base_unit;
  checkbox_spacing = base_unit;
  button_padding[0] = 2 * base_unit;
  button_padding[1] = base_unit;
}

void ModernTheme::set_colorscheme(Colorscheme s, float hue, float c) {
  // The base class runs first, because accent_hue and dark are read right after it.
  Theme::set_colorscheme(s, hue, c);
  const float h = accent_hue;
  // Both palettes use the same constant names; the using directive in each branch picks the set. A
  // constant added to one palette is needed in the other as well.
  if (dark) {
    using namespace dark_palette;
    window_background = kWindow, panel_color = kPanel, alt_background = kAltPanel, card_color = kCard;
    field_color = kField, border_color = kBorder, track_color = kTrack, row_hover_color = kRowHover;
    text_color = kText, dimmed_text_color = kDimmedText, label_icon_color = kLabelIcon;
    selection_color = kSelection, on_accent_text_color = kOnAccentText, warning_color = kWarning;
    shadow_color = kShadow, dim_color = kDim, dimming_color = kDimming;
    // The scheme contributes the hue alone. Saturation and lightness are fixed by the palette, so
    // a new hue keeps the accent about as strong as before.
    accent_color = hsl_to_rgba(h, kAccent[0], kAccent[1], 1);
    accent_tints[0] = hsl_to_rgba(h, kTint1[0], kTint1[1], 1);
    accent_tints[1] = hsl_to_rgba(h, kTint2[0], kTint2[1], 1);
    highlight_color = accent_tints[1];
  } else {
    using namespace light_palette;
    window_background = kWindow, panel_color = kPanel, alt_background = kAltPanel, card_color = kCard;
    field_color = kField, border_color = kBorder, track_color = kTrack, row_hover_color = kRowHover;
    text_color = kText, dimmed_text_color = kDimmedText, label_icon_color = kLabelIcon;
    selection_color = kSelection, on_accent_text_color = kOnAccentText, warning_color = kWarning;
    shadow_color = kShadow, dim_color = kDim, dimming_color = kDimming;
    accent_color = hsl_to_rgba(h, kAccent[0], kAccent[1], 1);
    accent_tints[0] = hsl_to_rgba(h, kTint1[0], kTint1[1], 1);
    accent_tints[1] = hsl_to_rgba(h, kTint2[0], kTint2[1], 1);
    // On light surfaces the accent itself serves as the highlight, while the dark palette uses its
    // palest tint.
    highlight_color = accent_color;
  }
  // These are copies, so they are taken after the colours they depend on. Code that later changes
  // accent_color or text_color has to update them too.
  focus_color = accent_color;
  default_text_colors[0] = text_color;
  default_text_colors[1] = dimmed_text_color;
}

Color ModernTheme::button_face(const DrawContext &ctx, bool hovered) const {
  // The panel the button lies on, moved towards the text colour: a face one depth brighter
  // has no room left where panels near white (light) or leave white text too little contrast
  // (dark, nested).
  const float towards_text = dark ? (hovered ? 0.12f : 0.07f) : (hovered ? 0.17f : 0.11f);
  return mix_colors(adjust_color(panel_color, ctx.layer->depth), text_color, towards_text);
}

// ---- Panels -------------------------------------------------------------------------------

void ModernTheme::draw_shadow(DrawContext &ctx, vg::CommandListHandle cl, vec2 p, vec2 s, float r) {
  if (!ctx.vg) return;
  const int q = quality(ctx);
  if (q < 1) return;
  // The blur reaches 12 units at full quality and 4 at quality 1. Below that there is no shadow.
  const float f = q >= 2 ? 12.0f : 4.0f;
  // The outer colour is the shadow colour with its alpha byte cleared, so the blur fades out
  // without drifting towards another tint. The box lies 3 units lower than the panel, which makes
  // the light seem to come from above.
  vg::GradientHandle g =
      vg::clCreateBoxGradient(ctx.vg, cl, p.x, p.y + 3, s.x, s.y, r + f * 0.5f, f, shadow_color, shadow_color & 0x00FFFFFFu);
  vg::clBeginPath(ctx.vg, cl);
  // The painted area is larger than the panel by the blur on all sides, or the soft edge would be
  // cut. A 100 x 50 panel at (0, 0) with f = 12 fills 124 x 74 from (-12, -9).
  vg::clRect(ctx.vg, cl, p.x - f, p.y - f + 3, s.x + 2 * f, s.y + 2 * f);
  vg::clFillPath(ctx.vg, cl, g, vg::FillFlags::ConvexAA);
}

void ModernTheme::draw_container(DrawContext &ctx, const Component &c) {
  if (!ctx.vg) return;
  // A container without a background flag is still painted when it changes the depth, since its
  // surface then differs from the one around it.
  if (!(c.backdrop & Component::BACKGROUND) && c.depth_delta == 0) return;
  const float r = float(c.roundness()) * spacing_unit;
  const vg::CommandListHandle cl = ctx.lists[0];
  // The shadow goes first, because it also covers the area under the panel and the panel has to
  // hide it there.
  if (c.decoration & Component::SHADOW) draw_shadow(ctx, cl, {0, 0}, c.size, r);
  Color base = adjust_color((c.decoration & Component::ALT_BACKGROUND) ? alt_background : panel_color, ctx.layer->depth);
  // The alpha flag shares the `corners` field with the corner bits, so it has to be tested by its
  // mask.
  if (c.corners & Component::THEMED_ALPHA) base = with_alpha(base, panel_alpha);
  // Bits 0 to 3 stand for top left, top right, bottom right and bottom left. With bits 0 and 1
  // set, only the upper corners are rounded.
  auto corner = [&](int bit) { return (c.corners & (1 << bit)) ? r : 0.0f; };
  vg::clBeginPath(ctx.vg, cl);
  vg::clRoundedRectVarying(ctx.vg, cl, 0, 0, c.size.x, c.size.y, corner(0), corner(1), corner(2), corner(3));
  vg::clFillPath(ctx.vg, cl, base, vg::FillFlags::ConvexAA);
}

void ModernTheme::draw_border(DrawContext &ctx, const Component &c) {
  if (!ctx.vg) return;
  const float r = float(c.roundness()) * spacing_unit;
  float w = border_width;
  Color col = border_color;
  // Without a themed border, components that cast a shadow still get a thin edge at 40% opacity;
  // the others get none.
  if (w <= 0) {
    if (!(c.decoration & Component::SHADOW)) return;
    w = outline_width;  // popups keep an edge
    col = with_alpha(border_color, 0x66);
  }
  // The stroke runs along its centre line, half a width inside the edge, so the radius shrinks by
  // the same amount. With r = 6 and w = 1 the line is inset by 0.5 with radius 5.5, and its outer
  // side follows the panel.
  auto corner = [&](int bit) { return (c.corners & (1 << bit)) ? std::max(0.0f, r - w / 2) : 0.0f; };
  vg::clBeginPath(ctx.vg, ctx.lists[2]);
  vg::clRoundedRectVarying(ctx.vg, ctx.lists[2], w / 2, w / 2, c.size.x - w, c.size.y - w, corner(0), corner(1), corner(2),
                           corner(3));
  vg::clStrokePath(ctx.vg, ctx.lists[2], col, w, vg::StrokeFlags::ButtMiterAA);
}

// ---- Label, check box, button -------------------------------------------------------------

void ModernTheme::draw_label(DrawContext &ctx, Label &l) {
  if (!ctx.vg) return;
  Color color = text_color;
  // The first match wins: an invalid label shows the warning colour even if it is muted, and a
  // muted one ignores the accent flag.
  if (l.flags & Component::INVALID)
    color = warning_color;
  else if (l.muted)
    color = dimmed_text_color;
  else if (l.corners & Component::ACCENT_TEXT)
    color = accent_tints[0];
  // Must agree with Label::layout, which reserves the same padding and margins. Index 3 is the
  // left margin and 0 the top one.
  const float x = l.pos.x + label_padding[0] + l.margins[3], y = l.pos.y + label_padding[1] + l.margins[0];
  TextLayout::Colors colors;
  colors.set = true;
  colors.accent = accent_color;
  // On dark surfaces the text is painted twice, first one unit lower in the shadow colour. The
  // order matters, as the second pass has to cover the first.
  if (quality(ctx) >= 2 && alpha_of(shadow_color) > 0 && dark) {
    colors.text = shadow_color;
    l.text_layout.draw(ctx, x, y + 1, &colors);
  }
  colors.text = color;
  l.text_layout.draw(ctx, x, y, &colors);
}

void ModernTheme::draw_checkbox(DrawContext &ctx, Checkbox &c) {
  if (!ctx.vg) return;
  const float s = checkbox_size, sp = checkbox_spacing;
  // The box is centred in the row and rounded to a whole offset, so its edges do not blur at odd
  // row heights.
  const float bx = c.pos.x + sp, by = c.pos.y + std::round((c.size.y - s) / 2);
  const bool invalid = (c.flags & Component::INVALID) != 0;
  rounded(ctx, ctx.lists[1], bx, by, s, s, std::min(3.0f, spacing_unit));
  vg::clFillPath(ctx.vg, ctx.lists[1], c.checked ? accent_color : adjust_color(field_color, ctx.layer->depth),
                 vg::FillFlags::ConvexAA);
  rounded(ctx, ctx.lists[2], bx + 0.5f, by + 0.5f, s - 1, s - 1, std::min(3.0f, spacing_unit));
  // Invalid comes before hovered, so the warning does not disappear under the pointer.
  const Color edge = invalid ? warning_color : (c.flags & Component::HOVERED) ? with_alpha(text_color, 0x80) : border_color;
  vg::clStrokePath(ctx.vg, ctx.lists[2], edge, invalid ? 1.5f : 1.0f, vg::StrokeFlags::ButtMiterAA);
  if (c.checked) {
    vg::clBeginPath(ctx.vg, ctx.lists[2]);
    // For a box of 16 the tick runs from (3.5, 8.3) down to (6.7, 11.5) and up to (12.5, 4.8),
    // measured from the box's corner.
    vg::clMoveTo(ctx.vg, ctx.lists[2], bx + 0.22f * s, by + 0.52f * s);
    vg::clLineTo(ctx.vg, ctx.lists[2], bx + 0.42f * s, by + 0.72f * s);
    vg::clLineTo(ctx.vg, ctx.lists[2], bx + 0.78f * s, by + 0.30f * s);
    vg::clStrokePath(ctx.vg, ctx.lists[2], on_accent_text_color, 2, vg::StrokeFlags::RoundRoundAA);
  }
  // The caption starts after the outer spacing, the box and a second spacing: 6 + 16 + 6 = 28
  // units from the left.
  text(ctx, ctx.lists[3], ctx.ui_font, ctx.text_size_of(c), invalid ? warning_color : text_color,
       vg::TextAlign::Left | vg::TextAlign::Middle, c.pos.x + s + 2 * sp, c.pos.y + c.size.y / 2, c.label);
}

void ModernTheme::draw_button_content(DrawContext &ctx, Button &b, Color color) {
  const float S = b.text_layout.font_size;
  const bool has_caption = !b.text_layout.text.empty(), has_icon = !b.icon.empty();
  // The icon takes a square of the font size; the gap of 2 is added only when a caption follows.
  const float icon_room = has_icon ? S + (has_caption ? 2.0f : 0.0f) : 0.0f;
  const TextLayout &t = b.text_layout;
  // Centre icon and caption together: the caption's runs are centred in its own box.
  float first_x = 0, caption_w = 0;
  if (has_caption && !t.runs.empty()) {
    // The caption's extent is taken from the runs of its first line. Starting from huge opposite
    // limits lets the first run set both ends.
    float lo = 1e9f, hi = -1e9f;
    for (const TextLayout::Run &r : t.runs)
      if (r.line == t.runs.front().line) lo = std::min(lo, r.x), hi = std::max(hi, r.x + r.width);
    first_x = lo;
    caption_w = hi - lo;
  }
  const float content = icon_room + caption_w;
  // For a button 100 wide with a font size of 16 and a caption of 40, the content is 16 + 2 + 40 =
  // 58 wide and starts at 21.
  const float x0 = b.pos.x + std::round((b.size.x - content) / 2);
  if (has_icon) {
    const float cx = x0 + S / 2, cy = b.pos.y + b.size.y / 2;
    // A leading \3 marks a named icon that ends at \2. Other strings are painted as they are, as
    // text in the UI font.
    if (b.icon[0] == '\3') {
      const size_t end = b.icon.find('\2');
      // For "\3mouse\2" the end is found at 6, so five characters are taken from index 1. Without
      // an end mark the whole rest is the name.
      const std::string_view name = std::string_view(b.icon).substr(1, end == std::string::npos ? std::string::npos : end - 1);
      if (b.resolved_icon != b.icon) b.icon_kind = ICON_UNRESOLVED;  // the owner changed the icon
      IconBox box;
      box.cx = cx, box.cy = cy, box.w = S, box.h = S, box.font_size = S;
      box.color = color, box.accent = accent_color;
      b.icon_kind = draw_icon(ctx, ctx.lists[3], box, name, b.icon_kind);
      // Remembered together with the kind, so the next draw can tell whether the stored kind still
      // belongs to this icon.
      b.resolved_icon = b.icon;
    } else {
      text(ctx, ctx.lists[3], ctx.ui_font, S, color, vg::TextAlign::Center | vg::TextAlign::Middle, cx, cy, b.icon);
    }
  }
  if (has_caption) {
    const float P = button_padding[0], Q = button_padding[1];
    const float box_x = b.pos.x + P + icon_room;
    // The runs already carry an offset from centring in the layout's own box; the shift cancels
    // it. With x0 = 21, icon room 18 and a first run at 5, the layout is drawn at 34 and its text
    // begins at 39, right after the icon.
    const float shift = (x0 + icon_room) - (box_x + first_x);
    TextLayout::Colors colors;
    colors.set = true;
    colors.text = color;
    colors.accent = accent_color;
    b.text_layout.draw(ctx, box_x + shift, b.pos.y + Q, &colors);
  }
}

void ModernTheme::draw_button(DrawContext &ctx, Button &b) {
  if (!ctx.vg) return;
  const bool hovered = (b.flags & Component::HOVERED) != 0, pressed = (b.flags & Component::PRESSED) != 0;
  // Half the height as radius gives a tag fully round ends; other buttons use their roundness in
  // spacing units.
  const float r = b.kind == Button::TAG ? b.size.y / 2 : float(b.roundness()) * spacing_unit;
  Color face = button_face(ctx, hovered);
  // A colour set on the button overrides the toggle looks. Otherwise a selected toggle is mixed
  // 55% towards the accent, and one that is off lets the panel shine through at half opacity.
  if (b.has_color)
    face = hovered ? scale_rgb(b.color, 1.12f) : b.color;
  else if (b.kind == Button::TOGGLE && b.selected)
    face = mix_colors(face, accent_color, 0.55f);
  else if (b.kind == Button::TOGGLE)
    face = with_alpha(face, 0x80);
  // The accent first takes on the face's alpha, so pressing a translucent toggle tints it without
  // making it more solid.
  if (pressed) face = mix_colors(face, with_alpha(accent_color, alpha_of(face)), 0.3f);
  rounded(ctx, ctx.lists[1], b.pos.x, b.pos.y, b.size.x, b.size.y, r);
  vg::clFillPath(ctx.vg, ctx.lists[1], face, vg::FillFlags::ConvexAA);
  const bool invalid = (b.flags & Component::INVALID) != 0, marked = (b.flags & Component::MARKED) != 0;
  // Invalid and marked buttons get an edge even in a theme without borders, and the warning colour
  // goes before the accent.
  if (invalid || marked || border_width > 0) {
    const float w = invalid || marked ? 1.5f : border_width;
    rounded(ctx, ctx.lists[2], b.pos.x + w / 2, b.pos.y + w / 2, b.size.x - w, b.size.y - w, r - w / 2);
    vg::clStrokePath(ctx.vg, ctx.lists[2], invalid ? warning_color : marked ? accent_color : border_color, w,
                     vg::StrokeFlags::ButtMiterAA);
  }
  draw_button_content(ctx, b, text_color);
}

// ---- Text field ----------------------------------------------------------------------------

void ModernTheme::draw_text_field(DrawContext &ctx, TextField &f) {
  if (!ctx.vg) return;
  // A field keeps at least one unit of corner radius, even when its roundness is 0.
  const float level = float(std::max(1, f.roundness())) * spacing_unit;
  const float x = f.pos.x, y = f.pos.y, w = f.size.x, h = f.size.y;
  const bool focused = f.has_focus(), invalid = (f.flags & Component::INVALID) != 0;
  rounded(ctx, ctx.lists[1], x, y, w, h, level);
  vg::clFillPath(ctx.vg, ctx.lists[1], adjust_color(field_color, ctx.layer->depth), vg::FillFlags::ConvexAA);
  const float bw = focused || invalid ? 1.5f : 1.0f;
  rounded(ctx, ctx.lists[2], x + bw / 2, y + bw / 2, w - bw, h - bw, level - bw / 2);
  vg::clStrokePath(ctx.vg, ctx.lists[2], invalid ? warning_color : focused ? focus_color : border_color, bw,
                   vg::StrokeFlags::ButtMiterAA);
  const float S = ctx.text_size_of(f), px = text_field_padding[0];
  const vg::FontHandle font = ctx.font_of(f);
  const float cy = y + h / 2;
  // Integer fields leave 22 units on the right for the arrows. The clip below starts at x + 1 and
  // is one unit narrower, so it ends exactly at x + right.
  const float right = f.integer_mode ? w - 22 : w - 2;
  // Text, hint and caret are clipped to the field and shifted by its scroll; only the code
  // points in view are drawn, so a long text costs no more than a short one.
  const float tx = x + px - f.scroll_x;
  // Paired with the clPopState after the caret. Without it the clip would stay on the text list
  // for whatever is painted there next.
  vg::clPushState(ctx.vg, ctx.lists[3]);
  vg::clIntersectScissor(ctx.vg, ctx.lists[3], x + 1, y + 1, std::max(0.0f, right - 1), h - 2);
  const auto [first, last] = f.visible_bytes();
  if (last > first) {
    // `first` is a byte offset, and `positions` gives the horizontal place for it. Adding it puts
    // the visible part where it would stand if the whole text were drawn.
    const float at = first < f.positions.size() ? f.positions[first] : 0.0f;
    text(ctx, ctx.lists[3], font, S, text_color, vg::TextAlign::Left | vg::TextAlign::Middle, tx + at, cy,
         std::string_view(f.text).substr(first, last - first));
  }
  // The hint starts where the text ends, which suits both uses: as a placeholder in an empty field
  // and as a trailer behind the text. It has half the text's opacity.
  if (!f.hint.empty() && (f.text.empty() || f.hint_after_text))
    text(ctx, ctx.lists[3], font, S, with_alpha(text_color, alpha_of(text_color) / 2),
         vg::TextAlign::Left | vg::TextAlign::Middle, tx + f.text_width, cy, f.hint);
  if (focused) {
    // The cursor is held within the known positions: a negative one goes to the start, one past
    // the end to the last position. With no positions at all the caret stands at the start of the
    // text.
    const size_t i = std::min(size_t(std::max(0, f.cursor)), f.positions.empty() ? 0 : f.positions.size() - 1);
    const float cx = tx + (f.positions.empty() ? 0.0f : f.positions[i]);
    // The caret is 5% of the font size wide but at least 1.3: size 16 would give 0.8 and is
    // raised, size 52 gives 2.6.
    const float cw = std::max(0.05f * S, 1.3f);
    vg::clBeginPath(ctx.vg, ctx.lists[3]);
    vg::clRect(ctx.vg, ctx.lists[3], cx - cw / 2, cy - S / 2, cw, S);
    vg::clFillPath(ctx.vg, ctx.lists[3], focus_color, vg::FillFlags::ConvexAA);
  }
  vg::clPopState(ctx.vg, ctx.lists[3]);
  if (f.integer_mode) {
    const Color arrows = with_alpha(text_color, (f.flags & Component::HOVERED) ? 0xFF : 0xB0);
    for (bool up : {true, false}) {
      const Rectangle r = up ? f.up_arrow_rect() : f.down_arrow_rect();
      // The arrow rectangles are relative to the field, hence the added x and y.
      const float ax = x + (r.min.x + r.max.x) / 2, ay = y + (r.min.y + r.max.y) / 2;
      vg::clBeginPath(ctx.vg, ctx.lists[2]);
      // The base lies on the far side of the tip: below it for the upper arrow and above it for
      // the lower one.
      vg::clMoveTo(ctx.vg, ctx.lists[2], ax - 3.5f, up ? ay + 2 : ay - 2);
      vg::clLineTo(ctx.vg, ctx.lists[2], ax + 3.5f, up ? ay + 2 : ay - 2);
      vg::clLineTo(ctx.vg, ctx.lists[2], ax, up ? ay - 2 : ay + 2);
      vg::clClosePath(ctx.vg, ctx.lists[2]);
      vg::clFillPath(ctx.vg, ctx.lists[2], arrows, vg::FillFlags::ConvexAA);
    }
  }
}

// ---- Slider and knob -----------------------------------------------------------------------

void ModernTheme::draw_slider_track(DrawContext &ctx, Slider &s, float r) {
  const float x = s.pos.x, y = s.pos.y, w = s.size.x, h = s.size.y;
  const vg::CommandListHandle cl = ctx.lists[1];
  if (!s.background_color) {
    rounded(ctx, cl, x, y, w, h, r);
    vg::clFillPath(ctx.vg, cl, adjust_color(track_color, ctx.layer->depth), vg::FillFlags::ConvexAA);
    return;
  }
  // n segments need n + 1 stops, so n ends one short of the array's size. Zero or less becomes a
  // single segment with a stop at either end.
  const int n = std::clamp(int(s.background_segments), 1, int(vg::kMaxGradientStops) - 1);
  const float k = s.get_effective_opacity() * s.background_opacity;
  Color stops[vg::kMaxGradientStops];
  for (int i = 0; i <= n; ++i) {
    const float t = float(i) / float(n);
    // The callback gets the place on the track and the value it stands for. With a range of 0 to
    // 10 and 4 segments it is asked for 0, 2.5, 5, 7.5 and 10; without a range there is no scale,
    // so the current value is passed each time.
    const float v = s.ranged() ? s.min + t * (s.max - s.min) : s.value;
    const Color c = s.background_color(t, v);
    // Fading is skipped when the opacity is within one 8-bit step of full.
    stops[i] = k <= 254.0f / 255.0f ? fade(c, k) : c;
  }
  // The linear pieces between the samples in one paint over one shape: pieces of their own
  // would overlap, or leave their fringes between them, and translucent ones show the seams.
  const vg::GradientHandle g = vg::clCreateLinearGradient(ctx.vg, cl, x, y, x + w, y, stops, uint32_t(n + 1));
  rounded(ctx, cl, x, y, w, h, r);
  vg::clFillPath(ctx.vg, cl, g, vg::FillFlags::ConvexAA);
}

// Gives the horizontal extents covered by the value, the left text with its hints, and the right
// text. draw_slider breaks its marker line there, so the places must match those in
// draw_slider_texts. On a slider 200 wide at x = 0, a value 40 wide covers 80 to 120.
std::vector<std::array<float, 2>> ModernTheme::slider_text_spans(DrawContext &ctx, const Slider &s) {
  const float S = ctx.text_size_of(s), px = slider_padding[0];
  const float x = s.pos.x, w = s.size.x;
  std::vector<std::array<float, 2>> spans;
  const float vw = text_width(ctx, ctx.ui_font, S, slider_value_text(s));
  spans.push_back({x + (w - vw) / 2, x + (w + vw) / 2});
  float left = text_width(ctx, ctx.ui_font, S, s.left_text);
  if (slider_hints_fit(ctx, s)) left += slider_hints_width(ctx, s);
  if (left > 0) spans.push_back({x + px, x + px + left});
  const float right = text_width(ctx, ctx.ui_font, S, s.right_text);
  if (right > 0) spans.push_back({x + w - px - right, x + w - px});
  return spans;
}

float ModernTheme::slider_hints_width(DrawContext &ctx, const Slider &s) {
  if (s.key_hint.empty() && s.gesture_hint.empty()) return 0;
  // Hints are set one text size below the slider's own; the smallest size stays as it is.
  const float hs = text_size(std::max(0, s.text_size_index() - 1));
  // A gap of 4 follows the left text and another the key hint, each only if that part exists.
  // draw_slider_texts advances by the same gaps, so both have to change together.
  return (s.left_text.empty() ? 0.0f : 4.0f) + markup_width(ctx, s.key_hint, hs) + (s.key_hint.empty() ? 0.0f : 4.0f) +
         markup_width(ctx, s.gesture_hint, hs);
}

bool ModernTheme::slider_hints_fit(DrawContext &ctx, const Slider &s) {
  if (s.key_hint.empty() && s.gesture_hint.empty()) return false;
  // On a narrow slider the hints would cover the value: the value wins.
  const float S = ctx.text_size_of(s);
  const float value_left = s.pos.x + (s.size.x - text_width(ctx, ctx.ui_font, S, slider_value_text(s))) / 2;
  const float hints_right =
      s.pos.x + slider_padding[0] + text_width(ctx, ctx.ui_font, S, s.left_text) + slider_hints_width(ctx, s);
  // At least 4 units must stay free before the value. If the value starts at 80, hints that end at
  // 76 are shown and longer ones are left out.
  return hints_right + 4 <= value_left;
}

std::string ModernTheme::slider_value_text(const Slider &s) {
  char value[64];
  // With at most 12 decimals the buffer is long enough for the largest float: 39 digits, a sign, a
  // point and the decimals make 53 characters. The suffix is added afterwards and has no such
  // limit.
  std::snprintf(value, sizeof value, "%.*f", std::clamp(int(s.decimals), 0, 12), double(s.value));
  return std::string(value) + s.suffix;
}

void ModernTheme::draw_slider_texts(DrawContext &ctx, Slider &s) {
  const float S = ctx.text_size_of(s), px = slider_padding[0];
  const float x = s.pos.x, cy = s.pos.y + s.size.y / 2;
  const std::string shown = slider_value_text(s);
  const Color color = (s.flags & Component::MARKED) ? accent_tints[1] : text_color;
  const uint32_t centre = vg::TextAlign::Center | vg::TextAlign::Middle;
  // Over a coloured track the value gets a half-transparent black copy one unit lower, so it stays
  // readable on bright parts. It is painted first, to lie underneath.
  if (s.background_color && quality(ctx) >= 1)
    text(ctx, ctx.lists[3], ctx.ui_font, S, 0x80000000u, centre, x + s.size.x / 2, cy + 1, shown);
  text(ctx, ctx.lists[3], ctx.ui_font, S, color, centre, x + s.size.x / 2, cy, shown);
  const Color faint = with_alpha(text_color, 0x99);
  text(ctx, ctx.lists[3], ctx.ui_font, S, faint, vg::TextAlign::Left | vg::TextAlign::Middle, x + px, cy, s.left_text);
  text(ctx, ctx.lists[3], ctx.ui_font, S, faint, vg::TextAlign::Right | vg::TextAlign::Middle, x + s.size.x - px, cy,
       s.right_text);
  if (slider_hints_fit(ctx, s)) {
    const float hs = text_size(std::max(0, s.text_size_index() - 1));
    float hx = x + px + text_width(ctx, ctx.ui_font, S, s.left_text) + (s.left_text.empty() ? 0.0f : 4.0f);
    // draw_markup expects the top left corner, whereas the texts above are aligned on their
    // middle, so half the hint size is taken off.
    const float hy = cy - std::round((1.0f) * hs) / 2;
    draw_markup(ctx, s.key_hint, hs, hx, hy, faint, accent_color);
    hx += markup_width(ctx, s.key_hint, hs) + (s.key_hint.empty() ? 0.0f : 4.0f);
    draw_markup(ctx, s.gesture_hint, hs, hx, hy, faint, accent_color);
  }
}

void ModernTheme::draw_slider(DrawContext &ctx, Slider &s) {
  if (!ctx.vg) return;
  const float r = float(s.roundness()) * spacing_unit;
  draw_slider_track(ctx, s, r);
  const bool pressed = (s.flags & Component::PRESSED) != 0;
  if (s.ranged()) {
    const float mx = s.pos.x + s.value_fraction() * s.size.x;
    const vg::CommandListHandle cl = ctx.lists[2];
    if (s.step > 0) {
      // A translucent band: the texts read through it.
      const float band = std::max(2.0f, s.step / (s.max - s.min) * s.size.x);
      vg::clBeginPath(ctx.vg, cl);
      // Kept inside the track. At the lowest value the band would otherwise start half its width
      // before the slider.
      vg::clRect(ctx.vg, cl, std::clamp(mx - band / 2, s.pos.x, s.pos.x + s.size.x - band), s.pos.y, band, s.size.y);
      vg::clFillPath(ctx.vg, cl, pressed ? with_alpha(accent_color, 0x60) : with_alpha(text_color, 0x40),
                     vg::FillFlags::Convex);
    } else {
      const float x0 = std::clamp(mx - 1, s.pos.x, s.pos.x + s.size.x - 2), x1 = x0 + 2;
      // Where the line would cross a text it keeps only its ends above and below the text.
      bool crosses = false;
      for (const std::array<float, 2> &span : slider_text_spans(ctx, s))
        crosses |= span[0] < x1 + 2 && x0 - 2 < span[1];
      const float y = s.pos.y, h = s.size.y;
      vg::clBeginPath(ctx.vg, cl);
      if (!crosses) {
        vg::clRect(ctx.vg, cl, x0, y, 2, h);
      } else {
        const vg::TextMetrics m = vg::getTextMetrics(ctx.vg, ctx.ui_font, ctx.text_size_of(s));
        // Half the height of a text line. The descender is subtracted, as it counts negative below
        // the baseline.
        const float half = (m.ascender - m.descender) / 2, cy = y + h / 2;
        // Rounding goes outward from the text, so the gap covers whole units. On a slider 30 high
        // with half = 9, the centre is 15 and both ends are 6 long.
        const float top = std::floor(cy - half) - y, bottom = y + h - std::ceil(cy + half);
        // Ends shorter than one unit are dropped; on a low slider the line can vanish completely
        // behind a text.
        if (top >= 1) vg::clRect(ctx.vg, cl, x0, y, 2, top);
        if (bottom >= 1) vg::clRect(ctx.vg, cl, x0, y + h - bottom, 2, bottom);
      }
      vg::clFillPath(ctx.vg, cl, pressed ? accent_color : with_alpha(text_color, 0xC0), vg::FillFlags::Convex);
    }
  }
  // The frame is painted after the marker on the same list, so it stays unbroken at either end of
  // the track.
  if (s.flags & Component::MARKED) {
    const float w = std::max(1.5f, border_width);
    rounded(ctx, ctx.lists[2], s.pos.x + w / 2, s.pos.y + w / 2, s.size.x - w, s.size.y - w, r);
    vg::clStrokePath(ctx.vg, ctx.lists[2], accent_color, w, vg::StrokeFlags::ButtMiterAA);
  }
  draw_slider_texts(ctx, s);
}

void ModernTheme::draw_knob(DrawContext &ctx, Slider &s) {
  if (!ctx.vg) return;
  // The largest circle that fits, less 2 units: a 40 x 50 area gives a radius of 18.
  const float R = std::min(s.size.x, s.size.y) / 2 - 2;
  const float cx = s.pos.x + s.size.x / 2, cy = s.pos.y + s.size.y / 2;
  vg::clBeginPath(ctx.vg, ctx.lists[1]);
  vg::clCircle(ctx.vg, ctx.lists[1], cx, cy, R);
  vg::clFillPath(ctx.vg, ctx.lists[1], adjust_color(track_color, ctx.layer->depth), vg::FillFlags::ConvexAA);
  // The scale starts at the lower left (135 degrees with y pointing down) and runs 270 degrees
  // clockwise over the top to the lower right, leaving the gap at the bottom.
  const float a0 = 135.0f * float(M_PI) / 180, span = 270.0f * float(M_PI) / 180;
  vg::clBeginPath(ctx.vg, ctx.lists[2]);
  for (int i = 0; i <= 10; ++i) {
    const float a = a0 + span * float(i) / 10;
    // Eleven ticks, 27 degrees apart; the first, the middle and the last are longer. The middle
    // one is at 270 degrees, straight up.
    const bool long_tick = i == 0 || i == 5 || i == 10;
    const float r0 = R + 1, r1 = R + (long_tick ? 4.0f : 2.5f);
    vg::clMoveTo(ctx.vg, ctx.lists[2], cx + r0 * std::cos(a), cy + r0 * std::sin(a));
    vg::clLineTo(ctx.vg, ctx.lists[2], cx + r1 * std::cos(a), cy + r1 * std::sin(a));
  }
  vg::clStrokePath(ctx.vg, ctx.lists[2], with_alpha(text_color, 0x60), 1, vg::StrokeFlags::ButtMiterAA);
  // Without a range the pointer rests in the middle and points up. Otherwise a value of 25 in 0 to
  // 100 turns it to 135 + 67.5 = 202.5 degrees; values outside the range stop at the ends.
  const float t = s.ranged() ? std::clamp((s.value - s.min) / (s.max - s.min), 0.0f, 1.0f) : 0.5f;
  const float a = a0 + span * t;
  vg::clBeginPath(ctx.vg, ctx.lists[2]);
  vg::clMoveTo(ctx.vg, ctx.lists[2], cx + 0.3f * R * std::cos(a), cy + 0.3f * R * std::sin(a));
  vg::clLineTo(ctx.vg, ctx.lists[2], cx + 0.9f * R * std::cos(a), cy + 0.9f * R * std::sin(a));
  vg::clStrokePath(ctx.vg, ctx.lists[2], (s.flags & Component::PRESSED) ? accent_color : text_color, 2,
                   vg::StrokeFlags::RoundRoundAA);
}

// ---- Combo box --------------------------------------------------------------------------------

void ModernTheme::draw_combobox(DrawContext &ctx, Combobox &box) {
  if (!ctx.vg) return;
  Color face = adjust_color(field_color, ctx.layer->depth);
  if (box.flags & Component::PRESSED) face = mix_colors(face, accent_color, 0.2f);
  rounded(ctx, ctx.lists[0], 0, 0, box.size.x, box.size.y, spacing_unit);
  vg::clFillPath(ctx.vg, ctx.lists[0], face, vg::FillFlags::ConvexAA);
  rounded(ctx, ctx.lists[2], 0.5f, 0.5f, box.size.x - 1, box.size.y - 1, spacing_unit);
  vg::clStrokePath(ctx.vg, ctx.lists[2], border_color, 1, vg::StrokeFlags::ButtMiterAA);
  // The chevron is centred 16 units from the right edge, whatever the width of the box.
  const float cx = box.size.x - 16, cy = box.size.y / 2;
  vg::clBeginPath(ctx.vg, ctx.lists[2]);
  vg::clMoveTo(ctx.vg, ctx.lists[2], cx - 4, cy - 2);
  vg::clLineTo(ctx.vg, ctx.lists[2], cx, cy + 2);
  vg::clLineTo(ctx.vg, ctx.lists[2], cx + 4, cy - 2);
  // An empty box shows a faint chevron, as a sign that there is nothing to open.
  vg::clStrokePath(ctx.vg, ctx.lists[2], box.empty() ? with_alpha(text_color, 0x60) : text_color, 1.5f,
                   vg::StrokeFlags::RoundRoundAA);
}

void ModernTheme::draw_combobox_item(DrawContext &ctx, ComboboxItem &item) {
  // A row has no background of its own; only the one under the pointer is painted.
  if (!ctx.vg || !(item.flags & Component::HOVERED)) return;
  rounded(ctx, ctx.lists[0], 0, 0, item.size.x, item.size.y, spacing_unit);
  vg::clFillPath(ctx.vg, ctx.lists[0], adjust_color(row_hover_color, ctx.layer->depth), vg::FillFlags::ConvexAA);
}

// ---- Curve editor ------------------------------------------------------------------------------

void ModernTheme::draw_curve_editor(DrawContext &ctx, CurveEditor &e) {
  if (!ctx.vg) return;
  const float x = e.pos.x, y = e.pos.y, w = e.size.x, h = e.size.y;
  const vg::CommandListHandle bg = ctx.lists[1], lines = ctx.lists[2];
  // A valid background image takes the place of the plain track colour.
  if (vg::isValid(e.background_image)) {
    const vg::ImagePatternHandle p = vg::clCreateImagePattern(ctx.vg, bg, x, y, w, h, 0, e.background_image);
    rounded(ctx, bg, x, y, w, h, spacing_unit);
    vg::clFillPath(ctx.vg, bg, p, 0xFFFFFFFFu, vg::FillFlags::ConvexAA);
  } else {
    rounded(ctx, bg, x, y, w, h, spacing_unit);
    vg::clFillPath(ctx.vg, bg, adjust_color(track_color, ctx.layer->depth), vg::FillFlags::ConvexAA);
  }
  vg::clBeginPath(ctx.vg, lines);
  for (int i = 1; i < 4; ++i) {
    // Rounding and adding a half centres the line on a pixel, so one unit of width stays sharp: at
    // x = 0 and w = 100 the first line is at 25.5 and covers 25 to 26.
    const float gx = std::round(x + w * float(i) / 4) + 0.5f, gy = std::round(y + h * float(i) / 4) + 0.5f;
    vg::clMoveTo(ctx.vg, lines, gx, y);
    vg::clLineTo(ctx.vg, lines, gx, y + h);
    vg::clMoveTo(ctx.vg, lines, x, gy);
    vg::clLineTo(ctx.vg, lines, x + w, gy);
  }
  vg::clStrokePath(ctx.vg, lines, with_alpha(text_color, 0x20), 1, vg::StrokeFlags::ButtMiterAA);
  // Curves and points may leave the editor, so both lists are clipped to it. The loop at the end
  // of the method must undo each push.
  for (vg::CommandListHandle l : {lines, ctx.lists[3]}) {
    vg::clPushState(ctx.vg, l);
    vg::clIntersectScissor(ctx.vg, l, x, y, w, h);
  }
  if (e.display_mode == 0 && e.curve) {
    // About one sample per 3 units of width, held between 40 and 120: a width of 300 uses 100
    // samples, and a width of 90 is raised from 30 to 40.
    const int n = std::clamp(int(std::lround(w / 3)), 40, 120);
    // The order sets the layers: lower overlay, curve, upper overlay. draw_function lays down the
    // path and the stroke after it gives the colour, so the two calls belong together.
    if (e.lower_overlay) {
      e.draw_function(ctx, e.lower_overlay, lines, n);
      vg::clStrokePath(ctx.vg, lines, with_alpha(text_color, 0x50), 1, vg::StrokeFlags::ButtRoundAA);
    }
    e.draw_function(ctx, e.curve->get_function(), lines, n);
    vg::clStrokePath(ctx.vg, lines, text_color, 1.5f, vg::StrokeFlags::ButtRoundAA);
    if (e.upper_overlay) {
      e.draw_function(ctx, e.upper_overlay, lines, n);
      vg::clStrokePath(ctx.vg, lines, with_alpha(text_color, 0x80), 1, vg::StrokeFlags::ButtRoundAA);
    }
  }
  // The control points are painted in other display modes too, as long as the curve has them.
  if (e.curve && e.curve->points) {
    const std::vector<CurvePoint> &pts = *e.curve->points;
    for (size_t i = 0; i < pts.size(); ++i) {
      // to_position is relative to the editor, so x and y are added when painting.
      const vec2 p = e.to_position(pts[i]);
      const bool dragged = int(i) == e.dragged_point;
      vg::clBeginPath(ctx.vg, ctx.lists[3]);
      vg::clCircle(ctx.vg, ctx.lists[3], x + p.x, y + p.y, dragged ? 4.5f : 3.5f);
      vg::clFillPath(ctx.vg, ctx.lists[3], dragged ? accent_color : adjust_color(field_color, ctx.layer->depth),
                     vg::FillFlags::ConvexAA);
      vg::clStrokePath(ctx.vg, ctx.lists[3], text_color, 1.2f, vg::StrokeFlags::ButtMiterAA);
    }
  }
  for (vg::CommandListHandle l : {lines, ctx.lists[3]}) vg::clPopState(ctx.vg, l);
}

// ---- Split pane -------------------------------------------------------------------------------

void ModernTheme::draw_split_pane(DrawContext &ctx, PopoverSplitPane &pane) {
  if (!ctx.vg) return;
  const Component *c = pane.collapse_stroke();
  const int a = pane.axis();
  vg::clBeginPath(ctx.vg, ctx.lists[1]);
  vg::clRect(ctx.vg, ctx.lists[1], c->pos.x, c->pos.y, c->size.x, c->size.y);
  // One depth less than the current layer, so the strip differs from the panes' surface.
  vg::clFillPath(ctx.vg, ctx.lists[1], adjust_color(panel_color, ctx.layer->depth - 1), vg::FillFlags::Convex);
  // The chevron points the way the side pane goes on a click: in while it is shown beside,
  // out while it is collapsed.
  float dir = pane.side_index == 0 ? 1.0f : -1.0f;
  if (!pane.collapsed) dir = -dir;
  const float cx = c->pos.x + c->size.x / 2, cy = c->pos.y + c->size.y / 2;
  const Color col = with_alpha(text_color, (c->flags & Component::HOVERED) ? 0xFF : 0x80);
  vg::clBeginPath(ctx.vg, ctx.lists[2]);
  if (a == 0) {
    vg::clMoveTo(ctx.vg, ctx.lists[2], cx - 2 * dir, cy - 4);
    vg::clLineTo(ctx.vg, ctx.lists[2], cx + 2 * dir, cy);
    vg::clLineTo(ctx.vg, ctx.lists[2], cx - 2 * dir, cy + 4);
  } else {
    vg::clMoveTo(ctx.vg, ctx.lists[2], cx - 4, cy - 2 * dir);
    vg::clLineTo(ctx.vg, ctx.lists[2], cx, cy + 2 * dir);
    vg::clLineTo(ctx.vg, ctx.lists[2], cx + 4, cy - 2 * dir);
  }
  vg::clStrokePath(ctx.vg, ctx.lists[2], col, 1.5f, vg::StrokeFlags::RoundRoundAA);
  // A hidden pane has no boundary to drag, so no splitter is painted.
  if (pane.hidden) return;
  const Component *s = pane.splitter_stroke();
  const float mid = a == 0 ? s->pos.x + s->size.x / 2 : s->pos.y + s->size.y / 2;
  vg::clBeginPath(ctx.vg, ctx.lists[2]);
  if (a == 0)
    vg::clRect(ctx.vg, ctx.lists[2], std::round(mid) - 0.5f, s->pos.y, 1, s->size.y);
  else
    vg::clRect(ctx.vg, ctx.lists[2], s->pos.x, std::round(mid) - 0.5f, s->size.x, 1);
  vg::clFillPath(ctx.vg, ctx.lists[2], border_color, vg::FillFlags::Convex);
  // The highlight stays during a drag even when the pointer has run ahead of the splitter. It is
  // painted after the thin line and covers it.
  if ((s->flags & Component::HOVERED) || pane.splitter_dragging) {
    vg::clBeginPath(ctx.vg, ctx.lists[2]);
    if (a == 0)
      vg::clRect(ctx.vg, ctx.lists[2], mid - 1.5f, s->pos.y, 3, s->size.y);
    else
      vg::clRect(ctx.vg, ctx.lists[2], s->pos.x, mid - 1.5f, s->size.x, 3);
    vg::clFillPath(ctx.vg, ctx.lists[2], accent_tints[0], vg::FillFlags::Convex);
  }
}

// ---- Pie menu ---------------------------------------------------------------------------------

void ModernTheme::draw_pie_menu(DrawContext &ctx, PieMenu &m) {
  if (!ctx.vg) return;
  const vec2 c = m.centre();
  const float R = m.outer_radius, r = m.inner_radius;
  const vg::CommandListHandle cl = ctx.lists[1];
  // A square of side 2R with corner radius R is a circle, so the box shadow comes out round.
  if (quality(ctx) >= 1) draw_shadow(ctx, ctx.lists[0], {0, 0}, {2 * R, 2 * R}, R);
  const Color base = with_alpha(adjust_color(alt_background, ctx.layer->depth), 0xF0);
  // The first ring_count items lie on the ring and the rest in the centre. Both limits are tested
  // because there may be fewer items than ring places.
  for (int i = 0; i < m.ring_count && i < m.item_count(); ++i) {
    float a0, a1;
    m.sector(i, &a0, &a1);
    // Two units between neighbours, at both radii.
    const float go = 1.0f / R, gi = 1.0f / std::max(r, 1.0f);
    vg::clBeginPath(ctx.vg, cl);
    // The outer arc runs forward and the inner one back, so the path goes once around the sector
    // and closing it adds the last side.
    vg::clArc(ctx.vg, cl, c.x, c.y, R, a0 + go, a1 - go, vg::Winding::CW);
    vg::clArc(ctx.vg, cl, c.x, c.y, r, a1 - gi, a0 + gi, vg::Winding::CCW);
    vg::clClosePath(ctx.vg, cl);
    const PieMenu::Item &item = m.items[size_t(i)];
    Color fill = base;
    // On the ring an accented item keeps its full accent even when it is a selected toggle; other
    // selected toggles are mixed about 56% towards it.
    if (item.accent) fill = accent_color;
    else if (item.toggle && item.selected) fill = mix_colors(base, with_alpha(accent_color, 0xF0), 0x90 / 255.0f);
    // The tint takes on the fill's own alpha, so hovering changes the colour and not the
    // translucency.
    if (m.hovered_slot == i) fill = mix_colors(fill, with_alpha(accent_tints[0], alpha_of(fill)), 0x60 / 255.0f);
    vg::clFillPath(ctx.vg, cl, fill, vg::FillFlags::ConcaveNonZeroAA);
  }
  for (int i = 0; i < m.centre_count(); ++i) {
    vec2 lo, hi;
    m.centre_cell(i, &lo, &hi);
    // Centre items follow the ring's in the same array, hence the offset by ring_count, both here
    // and in the test for the hovered slot.
    const PieMenu::Item &item = m.items[size_t(m.ring_count + i)];
    Color fill = item.accent ? accent_color : base;
    if (item.toggle && item.selected) fill = mix_colors(base, with_alpha(accent_color, 0xF0), 0x90 / 255.0f);
    if (m.hovered_slot == m.ring_count + i) fill = mix_colors(fill, with_alpha(accent_tints[0], alpha_of(fill)), 0x60 / 255.0f);
    // Each cell gives up one unit per side, which leaves two units between cells that touch.
    rounded(ctx, cl, lo.x + 1, lo.y + 1, hi.x - lo.x - 2, hi.y - lo.y - 2, 2 * spacing_unit);
    vg::clFillPath(ctx.vg, cl, fill, vg::FillFlags::ConvexAA);
  }
}

// ---- Chromaticity picker -----------------------------------------------------------------------

void ModernTheme::draw_chromaticity_picker(DrawContext &ctx, ChromaticityPicker &p, const float *,
                                           const std::function<float(float)> &) {
  if (!ctx.vg) return;
  vg::Context *v = ctx.vg;
  const float x = p.pos.x, y = p.pos.y, w = p.size.x, h = p.size.y;
  const vg::CommandListHandle img = ctx.lists[1], marks = ctx.lists[2];
  if (vg::isValid(p.diagram)) {
    const vg::ImagePatternHandle pat = vg::clCreateImagePattern(v, img, x, y, w, h, 0, p.diagram);
    vg::clBeginPath(v, img);
    vg::clRect(v, img, x, y, w, h);
    vg::clFillPath(v, img, pat, 0xFFFFFFFFu, vg::FillFlags::Convex);
  }
  vg::clPushState(v, marks);
  // The loci and samples can lie outside the part of the diagram in view and are cut at its edge.
  vg::clIntersectScissor(v, marks, x, y, w, h);
  // Turns a chromaticity into a point in the widget, adding the picker's position to the relative
  // one.
  auto at = [&](double cx, double cy) {
    const vec2 q = p.xy_to_position(cx, cy);
    return vec2{x + q.x, y + q.y};
  };
  auto polyline = [&](const std::vector<std::array<double, 2>> &pts, bool close, bool dashed) {
    vg::clBeginPath(v, marks);
    for (size_t i = 0; i < pts.size(); ++i) {
      const vec2 q = at(pts[i][0], pts[i][1]);
      // For a dashed line every second point starts a new piece, so the pairs 0-1, 2-3 and so on
      // are joined and the space between them stays open. The 40 daylight points make 20 dashes.
      if (i == 0 || (dashed && i % 2 == 0))
        vg::clMoveTo(v, marks, q.x, q.y);
      else
        vg::clLineTo(v, marks, q.x, q.y);
    }
    if (close) vg::clClosePath(v, marks);
  };
  const Loci &l = loci();
  // Closing the spectral curve joins its red and violet ends with the straight line of purples.
  polyline(l.spectral, true, false);
  vg::clStrokePath(v, marks, 0xB0FFFFFFu, 1.2f, vg::StrokeFlags::ButtRoundAA);
  polyline(l.planckian, false, false);
  vg::clStrokePath(v, marks, 0x80FFFFFFu, 1, vg::StrokeFlags::ButtRoundAA);
  polyline(l.daylight, false, true);
  vg::clStrokePath(v, marks, accent_tints[0], 1, vg::StrokeFlags::ButtMiterAA);
  bool any = false;
  for (const std::array<float, 4> &s : p.overlay_samples) {
    const double sum = double(s[0]) + s[1] + s[2];
    // Written as a negation so that NaN is skipped along with sums near zero, which would make the
    // division below meaningless.
    if (!(sum >= 1e-5)) continue;
    // The path begins with the first usable sample; if there is none, no path is begun and nothing
    // is filled.
    if (!any) vg::clBeginPath(v, marks);
    any = true;
    // Dividing by the sum gives the chromaticity: (0.2, 0.2, 0.1) adds up to 0.5 and lands at
    // (0.4, 0.4).
    const vec2 q = at(s[0] / sum, s[1] / sum);
    vg::clCircle(v, marks, q.x, q.y, 1.5f);
  }
  if (any) vg::clFillPath(v, marks, with_alpha(text_color, 0x80), vg::FillFlags::ConvexAA);
  if (p.reference.is_set()) {
    const vec2 q = at(p.reference.x, p.reference.y);
    vg::clBeginPath(v, marks);
    // The reference is a diamond and the destination below a diagonal cross, so they can be told
    // apart without colour.
    vg::clMoveTo(v, marks, q.x, q.y - 4);
    vg::clLineTo(v, marks, q.x + 4, q.y);
    vg::clLineTo(v, marks, q.x, q.y + 4);
    vg::clLineTo(v, marks, q.x - 4, q.y);
    vg::clClosePath(v, marks);
    vg::clStrokePath(v, marks, text_color, 1.2f, vg::StrokeFlags::ButtMiterAA);
  }
  if (p.destination.is_set()) {
    const vec2 q = at(p.destination.x, p.destination.y);
    vg::clBeginPath(v, marks);
    vg::clMoveTo(v, marks, q.x - 4, q.y - 4);
    vg::clLineTo(v, marks, q.x + 4, q.y + 4);
    vg::clMoveTo(v, marks, q.x + 4, q.y - 4);
    vg::clLineTo(v, marks, q.x - 4, q.y + 4);
    vg::clStrokePath(v, marks, text_color, 1.2f, vg::StrokeFlags::ButtMiterAA);
  }
  // The current value comes after the other marks, so it is not covered by them.
  const vec2 q = at(p.value.x, p.value.y);
  vg::clBeginPath(v, marks);
  vg::clCircle(v, marks, q.x, q.y, 5);
  // One path is stroked twice: black at 2.5, then white at 1.5. Half a unit of black remains on
  // both sides, so the ring shows on bright and dark colours alike.
  vg::clStrokePath(v, marks, 0xFF000000u, 2.5f, vg::StrokeFlags::ButtMiterAA);
  vg::clStrokePath(v, marks, 0xFFFFFFFFu, 1.5f, vg::StrokeFlags::ButtMiterAA);
  if (p.flags & Component::MARKED) {
    vg::clBeginPath(v, marks);
    // The radius of 9 keeps this ring clear of the value's own circle of 5.
    vg::clCircle(v, marks, q.x, q.y, 9);
    vg::clStrokePath(v, marks, accent_color, std::max(1.0f, border_width), vg::StrokeFlags::ButtMiterAA);
  }
  vg::clPopState(v, marks);
}

}  // namespace vunt
