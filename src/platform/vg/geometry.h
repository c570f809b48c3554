// Geometry of the vector-graphics layer: points, affine transforms, flattened paths and the
// vertices tessellation writes (device pixels).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace vg::detail {

struct Vec2 {
  float x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline float length(Vec2 a) { return std::sqrt(dot(a, a)); }

// {a, b, c, d, e, f}: x' = a x + c y + e, y' = b x + d y + f.
struct Xform {
  float m[6] = {1, 0, 0, 1, 0, 0};
  Vec2 apply(Vec2 p) const { return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]}; }
  // this then `first` applied before it: result(p) = this(first(p)).
  Xform times(const Xform &first) const {
    const float *a = m, *b = first.m;
    return {{a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1], a[0] * b[2] + a[2] * b[3],
             a[1] * b[2] + a[3] * b[3], a[0] * b[4] + a[2] * b[5] + a[4],
             a[1] * b[4] + a[3] * b[5] + a[5]}};
  }
  Xform inverse() const {
    const double det = double(m[0]) * m[3] - double(m[2]) * m[1];
    if (std::fabs(det) < 1e-12) return {{1, 0, 0, 1, -m[4], -m[5]}};
    const double id = 1.0 / det;
    return {{float(m[3] * id), float(-m[1] * id), float(-m[2] * id), float(m[0] * id),
             float((double(m[2]) * m[5] - double(m[3]) * m[4]) * id),
             float((double(m[1]) * m[4] - double(m[0]) * m[5]) * id)}};
  }
  // Mean scale of the transform, for tolerances and glyph sizes.
  float scale() const { return std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2])); }
  static Xform translate(float x, float y) { return {{1, 0, 0, 1, x, y}}; }
  static Xform scaling(float x, float y) { return {{x, 0, 0, y, 0, 0}}; }
  static Xform rotate(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{c, s, -s, c, 0, 0}};
  }
};

struct SubPath {
  uint32_t first = 0, count = 0;
  bool closed = false;
};

// A flattened path in device pixels; `corner` is 0 for points inside a flattened curve
// (they join smoothly, without a join of their own).
struct Path {
  std::vector<Vec2> points;
  std::vector<uint8_t> corner;
  std::vector<SubPath> subpaths;
  void clear() {
    points.clear();
    corner.clear();
    subpaths.clear();
  }
};

// One vertex: device position, atlas texel coordinates, straight-alpha colour and the
// coverage coordinate (s across the stroke 0..1, slope): coverage = min(1, (1 - |2s - 1|) * slope).
struct Vertex {
  float x, y;
  float u, v;
  uint32_t color;
  float s, slope;
};
static_assert(sizeof(Vertex) == 28);

// Where tessellation writes: vertices and triangle-list indices.
struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  uint32_t base() const { return uint32_t(vertices.size()); }
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a b c d around
    triangle(a, b, c);
    triangle(a, c, d);
  }
  void triangle(uint32_t a, uint32_t b, uint32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
  }
};

// The texel of the atlas that is always opaque (solid colours sample it).
inline constexpr float kWhiteTexel = 1.0f;

}  // namespace vg::detail
