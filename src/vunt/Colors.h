// Colour helpers of the toolkit: HSV and HSL to packed colours, channel mixing and scaling.
// Packed colours are 0xAABBGGRR (red in the low byte).
#pragma once

#include <cstdint>

namespace vunt {

using Color = uint32_t;

// Hue in turns; hues above 1 are not wrapped and fall into the last sector. Channels are
// truncated after scaling to 0..255.
Color hsv_to_rgba(float h, float s, float v, float a);
// Hue wrapped into [0, 1); channels clamped to [0, 1], then truncated after scaling.
Color hsl_to_rgba(float h, float s, float l, float a);

// Per channel, alpha included: a x (1 - t) + b x t, rounded.
Color mix_colors(Color a, Color b, float t);
// Red, green and blue times f, clamped; alpha kept.
Color scale_rgb(Color c, float f);
constexpr Color with_alpha(Color c, uint8_t a) { return (c & 0x00FFFFFFu) | (uint32_t(a) << 24); }
constexpr uint8_t alpha_of(Color c) { return uint8_t(c >> 24); }
// Alpha multiplied by f (0..1).
Color fade(Color c, float f);

}  // namespace vunt
