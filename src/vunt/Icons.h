// The icon painters: named icons and key caps embedded in text and buttons, and the six
// painters of the file browser and the rating (star, dots, expander, folder, computer, drive).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/vg/vg.h"
#include "vunt/Vec2.h"

namespace vunt {

struct DrawContext;

// Where and how a named icon is painted.
struct IconBox {
  float cx = 0, cy = 0;  // centre
  float w = 0, h = 0;
  float font_size = 0;
  vg::Color color = 0xFFFFFFFFu;   // strokes and key text
  vg::Color accent = 0xFFFFFFFFu;  // filled parts (a pressed button, a pressed key)
};

// Kinds of named icons; 0 is a text run in a TextLayout.
enum IconKind : uint8_t {
  ICON_MOUSE = 1, ICON_LCLICK, ICON_RCLICK, ICON_SCROLL, ICON_MOVE, ICON_MOVE_VER, ICON_MOVE_HOR,
  ICON_ROTATE_HORIZON, ICON_KEY_UP = 9, ICON_KEY_DOWN = 10,
  ICON_UNKNOWN = 254,  // drawn as a raised key cap showing the name
  ICON_UNRESOLVED = 255,
};

// The kind of a name ("mouse", ..., "key-up(" text ")", "key-down(" text ")"); `key_text`
// gets the text a key cap shows (trailing blanks dropped).
uint8_t resolve_icon(std::string_view name, std::string_view *key_text = nullptr);
// Width of an icon at `size`: the size, and for key caps 0.34 x size more per further
// code point of their text, rounded up.
float icon_width(std::string_view name, float size, uint8_t kind = ICON_UNRESOLVED);
// Paints the icon on `list`; returns the resolved kind for the next draw.
uint8_t draw_icon(DrawContext &ctx, vg::CommandListHandle list, const IconBox &box, std::string_view name,
                  uint8_t kind = ICON_UNRESOLVED);

// The painters of the browser and the rating: a centre, a size and three colours.
struct IconSpec {
  vec2 centre;
  vec2 size;
  vg::Color a = 0, b = 0, c = 0;
  uint16_t zero = 0;
};

// Five-pointed star, first point up, radius half the smaller side: filled with b and outlined
// in a at width 1, or only outlined at width 0.8.
void draw_star_icon(vg::Context *ctx, vg::CommandListHandle cl, const IconSpec &spec, bool filled);
// Two dots of radius 2 in a, 0.15 x the width left and right of the centre.
void draw_dots_icon(vg::Context *ctx, vg::CommandListHandle cl, const IconSpec &spec);
// A circle with a plus sign that turns into a minus as the openness goes from 0 to 1.
void draw_expander_icon(vg::Context *ctx, vg::CommandListHandle cl, const IconSpec &spec, float openness);
// A folder (back in c, front flap in b tilting open up to 1.4), outlines mixed with a.
void draw_folder_icon(vg::Context *ctx, vg::CommandListHandle cl, const IconSpec &spec, float openness);
// A monitor on a stand, filled with c, outlined in a.
void draw_computer_icon(vg::Context *ctx, vg::CommandListHandle cl, const IconSpec &spec);
// A drive body and front panel in shades of b with an indicator in c, outlined in b and a.
void draw_drive_icon(vg::Context *ctx, vg::CommandListHandle cl, const IconSpec &spec);

}  // namespace vunt
