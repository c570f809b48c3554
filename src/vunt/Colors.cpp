/*
 * Converts hues to packed colours and blends, scales or fades packed ones, working on one 8-bit
 * channel at a time; the functions hold no state.
 */
#include "vunt/Colors.h"

#include <algorithm>
#include <cmath>

namespace vunt {

namespace {
// Truncates, so 0.5 becomes 127 and just a full 1.0 reaches 255.
uint32_t byte_of(float unit) { return uint32_t(std::clamp(unit, 0.0f, 1.0f) * 255.0f); }
Color pack(float r, float g, float b, float a) {
  return byte_of(r) | (byte_of(g) << 8) | (byte_of(b) << 16) | (byte_of(a) << 24);
}
}  // namespace

Color hsv_to_rgba(float h, float s, float v, float a) {
  if (!std::isfinite(h)) h = 0;
  const float c = s * v;
  // The inner difference is 6h modulo 2, which makes x rise and fall across each pair of sectors:
  // h = 0.25 gives 1.5, so x is half of c and the colour lies between yellow and green.
  const float x = c * (1.0f - std::fabs((6.0f * h - 2.0f * std::floor(3.0f * h)) - 1.0f));
  const float m = v - c;
  float r, g, b;
  if (h < 1.0f / 6) r = c, g = x, b = 0;
  else if (h < 1.0f / 3) r = x, g = c, b = 0;
  else if (h < 1.0f / 2) r = 0, g = c, b = x;
  else if (h < 2.0f / 3) r = 0, g = x, b = c;
  else if (h < 5.0f / 6) r = x, g = 0, b = c;
  else r = c, g = 0, b = x;
  return pack(r + m, g + m, b + m, a);
}

Color hsl_to_rgba(float h, float s, float l, float a) {
  h = std::isfinite(h) ? h - std::floor(h) : 0.0f;
  const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
  const float p = 2 * l - q;
  auto channel = [&](float t) {
    // The offsets of a third push t outside 0..1, so it is wrapped before a segment is chosen.
    t -= std::floor(t);
    if (t < 1.0f / 6) return p + (q - p) * 6 * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
  };
  return pack(channel(h + 1.0f / 3), channel(h), channel(h - 1.0f / 3), a);
}

Color mix_colors(Color a, Color b, float t) {
  Color out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float v = float((a >> shift) & 0xFF) * (1 - t) + float((b >> shift) & 0xFF) * t;
    // Rounding to nearest: halfway between 0 and 255 is 127.5, stored as 128.
    out |= uint32_t(std::clamp(std::lround(v), 0L, 255L)) << shift;
  }
  return out;
}

Color scale_rgb(Color c, float f) {
  Color out = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const float v = float((c >> shift) & 0xFF) * f;
    out |= uint32_t(std::clamp(v, 0.0f, 255.0f)) << shift;
  }
  return out;
}

Color fade(Color c, float f) {
  return with_alpha(c, uint8_t(std::clamp(float(alpha_of(c)) * f, 0.0f, 255.0f)));
}

}  // namespace vunt
