// vunt::vec2: a pair of floats, the toolkit's positions and sizes in UI units.
#pragma once

namespace vunt {

struct vec2 {
  float x = 0, y = 0;
  float &operator[](int d) { return d == 0 ? x : y; }
  float operator[](int d) const { return d == 0 ? x : y; }
  bool operator==(const vec2 &) const = default;
};
inline vec2 operator+(vec2 a, vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline vec2 operator-(vec2 a, vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline vec2 operator*(vec2 a, float s) { return {a.x * s, a.y * s}; }
inline vec2 &operator+=(vec2 &a, vec2 b) { return a = a + b; }
inline vec2 &operator-=(vec2 &a, vec2 b) { return a = a - b; }

}  // namespace vunt
