/*
 * Turns path commands into flattened outlines in device pixels, and those outlines into triangles
 * appended to a caller's mesh. PathBuilder transforms each point as it arrives and flattens curves
 * at once, marking where real corners are; clean_path then merges near-equal points so that every
 * remaining edge has a usable direction. The fills and the stroker read that cleaned path and
 * never change it. Fills treat every sub-path as closed, while strokes honour its closed flag.
 * Where a concave shape cannot be cut into triangles directly, fill_concave emits index ranges for
 * a stencil pass instead. Scratch buffers and circle tables are thread_local and are reused
 * between calls.
 */
#include "platform/vg/tessellate.h"

#include <algorithm>
#include <cmath>

namespace vg::detail {
namespace {

constexpr float kTolerance = 0.25f;  // device pixels a flattened curve may stray
constexpr float kPi = 3.14159265358979f;

// With y growing downwards this is the side to the left of travel: direction (1, 0), rightwards,
// gives (0, -1), which is up on screen.
Vec2 left_normal(Vec2 d) { return {d.y, -d.x}; }

Vertex vertex(Vec2 p, uint32_t color, float s = 0.5f, float slope = 1.0f) {
  return {p.x, p.y, kWhiteTexel, kWhiteTexel, color, s, slope};
}

// A vector too short to have a direction yields (0, 0) rather than a division by zero; `len` still
// receives the measured length.
Vec2 normalized(Vec2 v, float *len = nullptr) {
  const float l = length(v);
  if (len) *len = l;
  return l > 1e-12f ? v * (1.0f / l) : Vec2{0, 0};
}

// A chord spanning angle da on radius r + tolerance sags to about radius r, which gives da = 2
// acos(r / (r + tolerance)). For r = 10 and a half turn da is about 0.443, so 7.1 steps round up
// to 8. The lower bound of 2 lets callers divide by the result minus one.
int curve_divs(float r, float arc) {
  const float da = std::acos(r / (r + kTolerance)) * 2.0f;
  return std::clamp(int(std::ceil(arc / std::max(da, 1e-3f))), 2, 256);
}

// Unit vectors at angles 2 pi i / n, i = 0 .. n, made once per n (n <= 1024).
const std::vector<Vec2> &unit_circle(int n) {
  // The outer vector is sized once and never grows, so a returned reference stays valid when
  // tables for other n are made later. Callers keep n within 1 to 1024.
  thread_local std::vector<std::vector<Vec2>> tables(1025);
  std::vector<Vec2> &t = tables[size_t(std::clamp(n, 1, 1024))];
  if (t.empty()) {
    t.resize(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
      const double a = 2 * 3.14159265358979323846 * i / n;
      t[size_t(i)] = {float(std::cos(a)), float(std::sin(a))};
    }
  }
  return t;
}

// Shoelace sum over the outline, with the last point joined to the first even when the sub-path is
// open. In y-down pixels a positive result means clockwise on screen: (0,0), (10,0), (10,5), (0,5)
// gives +50. The fills use the sign to tell which side of an edge is outside.
float signed_area(const Path &path, const SubPath &sp) {
  float area = 0;
  for (uint32_t i = 0; i < sp.count; ++i) {
    const Vec2 a = path.points[sp.first + i], b = path.points[sp.first + (i + 1) % sp.count];
    area += cross(a, b);
  }
  return area * 0.5f;
}

// True when two edges of the path cross (adjacent edges sharing a point do not count), or when
// the path is too large to check.
bool self_intersects(const Path &path) {
  struct Edge {
    Vec2 a, b;
    uint32_t sub, index, count;
  };
  std::vector<Edge> edges;
  for (uint32_t s = 0; s < path.subpaths.size(); ++s) {
    const SubPath &sp = path.subpaths[s];
    // Sub-paths with fewer than three points enclose nothing and the fills skip them, so their
    // edges must not count here either.
    if (sp.count < 3) continue;
    for (uint32_t i = 0; i < sp.count; ++i)
      edges.push_back({path.points[sp.first + i], path.points[sp.first + (i + 1) % sp.count], s, i, sp.count});
  }
  // Every pair of edges is compared, so the cost grows with the square of the count. Answering
  // true is the cautious choice: callers then fall back to the stencil fill or leave out the inner
  // fringe.
  if (edges.size() > 512) return true;
  auto orient = [](Vec2 a, Vec2 b, Vec2 c) { return cross(b - a, c - a); };
  for (size_t i = 0; i < edges.size(); ++i)
    for (size_t j = i + 1; j < edges.size(); ++j) {
      const Edge &e = edges[i], &f = edges[j];
      if (e.sub == f.sub && (f.index == (e.index + 1) % e.count || e.index == (f.index + 1) % e.count))
        continue;
      // Edges whose bounding boxes are apart cannot cross; this cheap test spares most pairs the
      // four cross products.
      if (std::max(e.a.x, e.b.x) < std::min(f.a.x, f.b.x) || std::max(f.a.x, f.b.x) < std::min(e.a.x, e.b.x) ||
          std::max(e.a.y, e.b.y) < std::min(f.a.y, f.b.y) || std::max(f.a.y, f.b.y) < std::min(e.a.y, e.b.y))
        continue;
      const float d1 = orient(e.a, e.b, f.a), d2 = orient(e.a, e.b, f.b);
      const float d3 = orient(f.a, f.b, e.a), d4 = orient(f.a, f.b, e.b);
      // Each edge must have its end points strictly on opposite sides of the other. A zero means
      // an end point lies on the other edge's line, so mere touching and overlapping collinear
      // edges do not count as crossings.
      if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0)
        return true;
    }
  return false;
}

}  // namespace

uint32_t scale_alpha(uint32_t color, float factor) {
  // Clamping the factor keeps the product within 0 to 255, so the shifted alpha cannot spill out
  // of its byte. Alpha 0x80 at factor 0.5 becomes 0x40; the colour bytes stay as they are.
  const float a = float(color >> 24) * std::clamp(factor, 0.0f, 1.0f);
  return (color & 0x00FFFFFFu) | (uint32_t(std::lround(a)) << 24);
}

// ---- Path building -------------------------------------------------------------------------

void PathBuilder::begin(const Xform &xf) {
  xf_ = xf;
  path_.clear();
  has_current_ = false;
}

// The sub-path entry has to exist before add_device, which raises the count of the last entry. The
// current and start points are kept in user units, so a transform set later applies to them when
// the next curve or reopened sub-path uses them.
void PathBuilder::start_subpath(Vec2 user) {
  path_.subpaths.push_back({uint32_t(path_.points.size()), 0, false});
  add_device(xf_.apply(user), true);
  current_ = start_ = user;
  has_current_ = true;
}

void PathBuilder::add_device(Vec2 device, bool corner) {
  path_.points.push_back(device);
  path_.corner.push_back(corner ? 1 : 0);
  ++path_.subpaths.back().count;
}

void PathBuilder::move_to(Vec2 p) { start_subpath(p); }

// Without a current point this acts as a move. arc and rounded_rect rely on that to open their
// sub-path with the first point they emit.
void PathBuilder::line_to(Vec2 p) {
  if (!has_current_) {
    start_subpath(p);
    return;
  }
  if (path_.subpaths.back().closed) start_subpath(start_);  // after a close, from its start
  add_device(xf_.apply(p), true);
  current_ = p;
}

// Adds the curve's points after p0, which the path already holds. Recursing into the first half
// before the second keeps the points in drawing order.
void PathBuilder::cubic_device(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, int level) {
  // Flat enough when both control points lie within the tolerance of the chord.
  const Vec2 d = p3 - p0;
  const float d2 = std::fabs(cross(p1 - p3, d)), d3 = std::fabs(cross(p2 - p3, d));
  // cross / |d| is a control point's distance from the chord; squaring both sides avoids the root
  // and the division. The depth limit caps one curve at 2^10 = 1024 pieces, whatever its size.
  if ((d2 + d3) * (d2 + d3) <= kTolerance * kTolerance * dot(d, d) || level >= 10) {
    add_device(p3, false);
    return;
  }
  const Vec2 p01 = (p0 + p1) * 0.5f, p12 = (p1 + p2) * 0.5f, p23 = (p2 + p3) * 0.5f;
  const Vec2 p012 = (p01 + p12) * 0.5f, p123 = (p12 + p23) * 0.5f;
  const Vec2 m = (p012 + p123) * 0.5f;
  cubic_device(p0, p01, p012, m, level + 1);
  cubic_device(m, p123, p23, p3, level + 1);
}

void PathBuilder::cubic_to(Vec2 c1, Vec2 c2, Vec2 p) {
  if (!has_current_) start_subpath(c1);
  if (path_.subpaths.back().closed) start_subpath(start_);
  const Vec2 p0 = xf_.apply(current_);
  cubic_device(p0, xf_.apply(c1), xf_.apply(c2), xf_.apply(p), 0);
  // The flattened points are marked smooth, but the curve's end may meet the next segment at an
  // angle, so it must be a corner for the stroker to apply the chosen join there.
  path_.corner.back() = 1;
  current_ = p;
}

// Raises the quadratic to the cubic that traces the same curve, with controls two thirds of the
// way towards c. From (0,0) through (3,6) to (6,0) they are (2,4) and (4,4). Without a current
// point the curve starts at c, matching what cubic_to does.
void PathBuilder::quadratic_to(Vec2 c, Vec2 p) {
  const Vec2 p0 = has_current_ ? current_ : c;
  cubic_to(p0 + (c - p0) * (2.0f / 3.0f), p + (c - p) * (2.0f / 3.0f), p);
}

// The tolerance is in device pixels, so the radius is scaled first: the same circle gets more
// segments when zoomed in. The lower bounds keep a zero radius or scale from reaching curve_divs.
int PathBuilder::segments_for(float radius_user, float angle) const {
  const float r = std::fabs(radius_user) * std::max(xf_.scale(), 1e-6f);
  return curve_divs(std::max(r, 0.01f), angle);
}

// Clockwise from 3 pi / 2 to 0 the difference is -3 pi / 2, and adding one turn gives a sweep of
// pi / 2; counter-clockwise it stays -3 pi / 2. Below a full turn one correction is enough, and
// equal angles sweep nothing.
float arc_sweep(float a0, float a1, Winding dir) {
  float da = a1 - a0;
  if (dir == Winding::CW) {
    if (std::fabs(da) >= 2 * kPi) da = 2 * kPi;
    else while (da < 0) da += 2 * kPi;
  } else {
    if (std::fabs(da) >= 2 * kPi) da = -2 * kPi;
    else while (da > 0) da -= 2 * kPi;
  }
  return da;
}

void PathBuilder::arc(Vec2 c, float r, float a0, float a1, Winding dir) {
  // Written as a negation so that a NaN radius also takes this branch, along with zero and
  // negative ones.
  if (!(r > 0.0f)) {
    line_to(c);
    return;
  }
  const float da = arc_sweep(a0, a1, dir);
  const int n = segments_for(r, std::fabs(da));
  // Points by rotating one step at a time (in double, so the last lands where it should).
  const double step = double(da) / n, cs = std::cos(step), sn = std::sin(step);
  double ux = std::cos(double(a0)), uy = std::sin(double(a0));
  for (int i = 0; i <= n; ++i) {
    const Vec2 p{c.x + float(ux) * r, c.y + float(uy) * r};
    // The new x goes to a temporary because the new y still needs the old x.
    const double nx = ux * cs - uy * sn;
    uy = ux * sn + uy * cs;
    ux = nx;
    // The first point goes through line_to, which joins it to the current point, opens a sub-path
    // when there is none, or reopens one after a close. Only then can the remaining points be
    // appended directly. Both ends are corners, the points between are smooth.
    if (i == 0) {
      line_to(p);
    } else {
      add_device(xf_.apply(p), i == n);
      current_ = p;
    }
  }
}

void PathBuilder::ellipse(Vec2 c, float rx, float ry) {
  has_current_ = false;
  const int n = std::clamp(segments_for(std::max(rx, ry), 2 * kPi), 8, 1024);
  const std::vector<Vec2> &u = unit_circle(n);
  // Stops at n - 1: table entry n is the starting direction again, and close() supplies the last
  // edge.
  for (int i = 0; i < n; ++i) {
    const Vec2 p{c.x + u[size_t(i)].x * rx, c.y + u[size_t(i)].y * ry};
    if (i == 0)
      start_subpath(p);
    else
      add_device(xf_.apply(p), false);
  }
  close();
}

void PathBuilder::rect(float x, float y, float w, float h) {
  start_subpath({x, y});
  line_to({x + w, y});
  line_to({x + w, y + h});
  line_to({x, y + h});
  close();
}

void PathBuilder::rounded_rect(float x, float y, float w, float h, float rtl, float rtr,
                               float rbr, float rbl) {
  // No radius may exceed half the shorter side, so neighbouring arcs cannot overlap. A 100 x 20
  // box asked for radius 30 gets 10.
  const float limit = std::min(std::fabs(w), std::fabs(h)) * 0.5f;
  auto clamp_r = [&](float r) { return std::clamp(r, 0.0f, limit); };
  rtl = clamp_r(rtl), rtr = clamp_r(rtr), rbr = clamp_r(rbr), rbl = clamp_r(rbl);
  if (rtl < 0.1f && rtr < 0.1f && rbr < 0.1f && rbl < 0.1f) {
    rect(x, y, w, h);
    return;
  }
  // Makes the first line_to below open a new sub-path instead of drawing a line from wherever the
  // path was.
  has_current_ = false;
  // Quarter arcs clockwise from the top-right corner, from a table of the unit circle.
  const Vec2 centres[4] = {{x + w - rtr, y + rtr}, {x + w - rbr, y + h - rbr}, {x + rbl, y + h - rbl},
                           {x + rtl, y + rtl}};
  const float radii[4] = {rtr, rbr, rbl, rtl};
  const int start_quarter[4] = {3, 0, 1, 2};  // -90, 0, 90 and 180 degrees
  for (int k = 0; k < 4; ++k) {
    const float r = radii[k];
    // A corner this small becomes one point at its arc centre, which is less than 0.1 units from
    // the true corner along each axis.
    if (r < 0.1f) {
      line_to(centres[k]);
      continue;
    }
    // At most 256 steps per quarter, because the table of the whole circle has 4n steps and holds
    // no more than 1024.
    const int n = std::clamp(segments_for(r, 0.5f * kPi), 1, 256);
    const std::vector<Vec2> &u = unit_circle(4 * n);
    for (int i = 0; i <= n; ++i) {
      // With n = 4 the table has 16 steps, and the top-right corner reads entries 12 to 16, the
      // last wrapping to 0: from straight up round to the right.
      const Vec2 d = u[size_t((start_quarter[k] * n + i) % (4 * n))];
      const Vec2 p{centres[k].x + d.x * r, centres[k].y + d.y * r};
      if (i == 0) {
        line_to(p);
      } else {
        add_device(xf_.apply(p), i == n);
        current_ = p;
      }
    }
  }
  close();
}

// Adds no point; the closing edge is implied by the flag. The current point stays set, so a
// following line_to or cubic_to starts a new sub-path from the same start.
void PathBuilder::close() {
  if (path_.subpaths.empty() || !has_current_) return;
  path_.subpaths.back().closed = true;
  current_ = start_;
}

// Compacts the arrays in place. Later stages divide by edge lengths, and an edge without length
// would give them a zero normal.
void clean_path(Path &path) {
  constexpr float kEps2 = 1e-4f;  // (0.01 px)^2
  uint32_t w = 0;  // write position; never ahead of the read position
  size_t out_subpaths = 0;
  for (size_t k = 0; k < path.subpaths.size(); ++k) {
    const SubPath sp = path.subpaths[k];
    SubPath o{w, 0, sp.closed};
    for (uint32_t i = 0; i < sp.count; ++i) {
      const Vec2 p = path.points[sp.first + i];
      const uint8_t corner = path.corner[sp.first + i];
      if (o.count > 0) {
        // Compares with the last point kept, not the last one read, so a run of tiny steps still
        // yields a point once it has moved 0.01 px in total.
        const Vec2 d = p - path.points[w - 1];
        if (dot(d, d) < kEps2) {
          // The surviving point inherits the corner mark; otherwise a join could be lost along
          // with the dropped point.
          path.corner[w - 1] |= corner;
          continue;
        }
      }
      path.points[w] = p;
      path.corner[w] = corner;
      ++w;
      ++o.count;
    }
    if (o.closed && o.count > 1) {
      const Vec2 d = path.points[w - 1] - path.points[o.first];
      if (dot(d, d) < kEps2) {  // the closing point repeats the first
        --w;
        --o.count;
      }
    }
    // Empty sub-paths vanish here, so every one left has a valid first point. Single points
    // remain; fills and strokes pass over them.
    if (o.count > 0) path.subpaths[out_subpaths++] = o;
  }
  path.points.resize(w);
  path.corner.resize(w);
  path.subpaths.resize(out_subpaths);
}

// ---- Fills ---------------------------------------------------------------------------------

void fill_convex(const Path &path, uint32_t color, bool aa, Mesh &mesh) {
  // Same colour with zero alpha, so that across the fringe only the opacity changes and the edge
  // does not darken.
  const uint32_t transparent = color & 0x00FFFFFFu;
  for (const SubPath &sp : path.subpaths) {
    if (sp.count < 3) continue;
    const float area = signed_area(path, sp);
    if (std::fabs(area) < 1e-3f) continue;
    // Flips the left normals of a counter-clockwise outline, so that after multiplying they point
    // outwards for either direction.
    const float orient = area > 0 ? 1.0f : -1.0f;
    const Vec2 *p = &path.points[sp.first];
    const uint32_t n = sp.count, base = mesh.base();
    if (!aa) {
      for (uint32_t i = 0; i < n; ++i) mesh.vertices.push_back(vertex(p[i], color));
      for (uint32_t i = 1; i + 1 < n; ++i) mesh.triangle(base, base + i, base + i + 1);
      continue;
    }
    // Inner ring 0.5 px inside (full), outer ring 0.5 px outside (transparent).
    Vec2 prev_n = left_normal(normalized(p[0] - p[n - 1])) * orient;
    for (uint32_t i = 0; i < n; ++i) {
      const Vec2 next_n = left_normal(normalized(p[(i + 1) % n] - p[i])) * orient;
      Vec2 dm = (prev_n + next_n) * 0.5f;
      // The averaged normal has length cos(half the turn); dividing by its square stretches it to
      // the miter. At a right angle (0.5, -0.5) becomes (1, -1), which moves both adjoining edges
      // by the same distance. The lower bound on the divisor limits spikes at very sharp points.
      dm = dm * (1.0f / std::max(dot(dm, dm), 1.0f / 16.0f));  // miter, at most 4 long
      mesh.vertices.push_back(vertex(p[i] - dm * 0.5f, color));
      mesh.vertices.push_back(vertex(p[i] + dm * 0.5f, transparent));
      prev_n = next_n;
    }
    // Vertices alternate inner, outer, so the even offsets from base form the solid fan and the
    // quads below bridge each inner edge to its outer one.
    for (uint32_t i = 1; i + 1 < n; ++i) mesh.triangle(base, base + 2 * i, base + 2 * (i + 1));
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t j = (i + 1) % n;
      mesh.quad(base + 2 * i, base + 2 * i + 1, base + 2 * j + 1, base + 2 * j);
    }
  }
}

namespace {

// Ear clipping of a simple polygon of `n` points; writes triangles of base + stride * i.
// False when no ear is found (degenerate input).
bool ear_clip(const Vec2 *p, uint32_t stride, uint32_t n, float orient, uint32_t base, Mesh &mesh) {
  thread_local std::vector<uint32_t> ring;
  ring.resize(n);
  for (uint32_t i = 0; i < n; ++i) ring[i] = i;
  const size_t first_index = mesh.indices.size();
  uint32_t m = n, i = 0, misses = 0;
  while (m > 3) {
    const uint32_t a = ring[(i + m - 1) % m], b = ring[i % m], c = ring[(i + 1) % m];
    const Vec2 pa = p[a], pb = p[b], pc = p[c];
    // Multiplied by orient, a positive turn means a convex corner whichever way the outline runs;
    // only such a corner can be an ear.
    const float turn = cross(pb - pa, pc - pb) * orient;
    bool ear = turn > 0;
    for (uint32_t k = 0; k < m && ear; ++k) {
      const uint32_t v = ring[k];
      if (v == a || v == b || v == c) continue;
      const Vec2 q = p[v];
      // Inside or on the triangle: that point would be cut off.
      ear = !(cross(pb - pa, q - pa) * orient >= 0 && cross(pc - pb, q - pb) * orient >= 0 &&
              cross(pa - pc, q - pc) * orient >= 0);
    }
    if (ear || turn == 0) {  // collinear points go without a triangle
      if (ear) mesh.triangle(base + stride * a, base + stride * b, base + stride * c);
      // Position i then holds the following point, so it is not advanced; i % m covers the case
      // where the last entry was removed.
      ring.erase(ring.begin() + (i % m));
      --m;
      misses = 0;
      continue;
    }
    i = (i + 1) % m;
    // A full round without a cut means no corner qualifies and the loop would never end. Any
    // progress resets the count.
    if (++misses > m) {
      mesh.indices.resize(first_index);
      return false;
    }
  }
  mesh.triangle(base + stride * ring[0], base + stride * ring[1], base + stride * ring[2]);
  return true;
}

}  // namespace

bool fill_simple_concave(const Path &path, uint32_t color, bool aa, Mesh &mesh) {
  constexpr uint32_t kMaxPoints = 64;  // ear clipping and the crossing checks are quadratic
  const SubPath *outline = nullptr;
  for (const SubPath &sp : path.subpaths) {
    if (sp.count < 3) continue;
    if (outline) return false;
    outline = &sp;
  }
  // The point limit is tested first, so the quadratic crossing check never runs on a large
  // outline.
  if (!outline || outline->count > kMaxPoints || self_intersects(path)) return false;
  const float area = signed_area(path, *outline);
  if (std::fabs(area) < 1e-3f) return false;
  const float orient = area > 0 ? 1.0f : -1.0f;
  const Vec2 *p = &path.points[outline->first];
  const uint32_t n = outline->count, base = mesh.base();
  if (!aa) {
    for (uint32_t i = 0; i < n; ++i) mesh.vertices.push_back(vertex(p[i], color));
    if (ear_clip(p, 1, n, orient, base, mesh)) return true;
    // ear_clip has already taken back its indices; dropping the vertices too leaves the mesh as it
    // was found, ready for another fill method.
    mesh.vertices.resize(base);
    return false;
  }
  // The inner ring (full colour) as in a convex fill; it must stay simple itself.
  thread_local Path inner;
  inner.clear();
  inner.subpaths.push_back({0, n, true});
  const uint32_t transparent = color & 0x00FFFFFFu;
  Vec2 prev_n = left_normal(normalized(p[0] - p[n - 1])) * orient;
  for (uint32_t i = 0; i < n; ++i) {
    const Vec2 next_n = left_normal(normalized(p[(i + 1) % n] - p[i])) * orient;
    Vec2 dm = (prev_n + next_n) * 0.5f;
    dm = dm * (1.0f / std::max(dot(dm, dm), 1.0f / 16.0f));
    mesh.vertices.push_back(vertex(p[i] - dm * 0.5f, color));
    mesh.vertices.push_back(vertex(p[i] + dm * 0.5f, transparent));
    inner.points.push_back(p[i] - dm * 0.5f);
    inner.corner.push_back(1);
    prev_n = next_n;
  }
  // Where the shape is narrower than the fringe, the inset can cross itself or turn inside out,
  // which flips the sign of its area. The stride of 2 maps ring positions to the inner vertices,
  // stored at even offsets. The fringe quads come only after this test, so on failure there are no
  // other indices to remove.
  if (self_intersects(inner) || signed_area(inner, inner.subpaths[0]) * orient <= 0 ||
      !ear_clip(inner.points.data(), 2, n, orient, base, mesh)) {
    mesh.vertices.resize(base);
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t j = (i + 1) % n;
    mesh.quad(base + 2 * i, base + 2 * i + 1, base + 2 * j + 1, base + 2 * j);
  }
  return true;
}

// Appends its parts one after another and records where each begins, so they can be drawn in
// separate passes. The fans may overlap and cover areas outside the shape; the stencil pass
// settles which pixels belong to the fill.
ConcaveFill fill_concave(const Path &path, uint32_t color, bool aa, bool even_odd, Mesh &mesh) {
  ConcaveFill f;
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  f.stencil_first = uint32_t(mesh.indices.size());
  for (const SubPath &sp : path.subpaths) {
    if (sp.count < 3) continue;
    const uint32_t base = mesh.base();
    for (uint32_t i = 0; i < sp.count; ++i) {
      const Vec2 p = path.points[sp.first + i];
      mesh.vertices.push_back(vertex(p, color));
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    for (uint32_t i = 1; i + 1 < sp.count; ++i) mesh.triangle(base, base + i, base + i + 1);
  }
  f.stencil_count = uint32_t(mesh.indices.size()) - f.stencil_first;
  // With no outline of three points the bounds were never set, so a cover quad would be
  // meaningless; all ranges stay empty.
  if (f.stencil_count == 0) return f;

  // Fringes: a band of 0.5 px on both sides of every edge. Outside the fill (stencil 0) it
  // ramps from half coverage at the edge to none; inside, from half to full.
  auto fringe = [&](float edge_alpha, float rail_alpha, uint32_t &first, uint32_t &count) {
    first = uint32_t(mesh.indices.size());
    const uint32_t edge_c = scale_alpha(color, edge_alpha), rail_c = scale_alpha(color, rail_alpha);
    for (const SubPath &sp : path.subpaths) {
      if (sp.count < 3) continue;
      for (uint32_t i = 0; i < sp.count; ++i) {
        const Vec2 a = path.points[sp.first + i], b = path.points[sp.first + (i + 1) % sp.count];
        const Vec2 n = left_normal(normalized(b - a)) * 0.5f;
        const uint32_t v = mesh.base();
        mesh.vertices.push_back(vertex(a, edge_c));
        mesh.vertices.push_back(vertex(b, edge_c));
        mesh.vertices.push_back(vertex(b + n, rail_c));
        mesh.vertices.push_back(vertex(a + n, rail_c));
        mesh.vertices.push_back(vertex(b - n, rail_c));
        mesh.vertices.push_back(vertex(a - n, rail_c));
        mesh.quad(v, v + 1, v + 2, v + 3);
        mesh.quad(v, v + 1, v + 4, v + 5);
      }
    }
    count = uint32_t(mesh.indices.size()) - first;
  };
  if (aa) {
    fringe(0.5f, 0.0f, f.outer_first, f.outer_count);
    // Under the non-zero rule an edge may run through the inside (crossing outlines); its
    // inner band would show as a seam, so such fills keep only the outer band.
    if (even_odd || !self_intersects(path)) fringe(0.5f, 1.0f, f.inner_first, f.inner_count);
  }
  f.cover_first = uint32_t(mesh.indices.size());
  const uint32_t v = mesh.base();
  // One pixel of margin makes the cover reach past the half-pixel fringe on every side.
  lo = lo - Vec2{1, 1};
  hi = hi + Vec2{1, 1};
  mesh.vertices.push_back(vertex(lo, color));
  mesh.vertices.push_back(vertex({hi.x, lo.y}, color));
  mesh.vertices.push_back(vertex(hi, color));
  mesh.vertices.push_back(vertex({lo.x, hi.y}, color));
  mesh.quad(v, v + 1, v + 2, v + 3);
  f.cover_count = 6;
  return f;
}

// ---- Strokes -------------------------------------------------------------------------------

namespace {

// Expands one sub-path into a triangle strip; s runs 0 (left edge) to 1 (right edge).
class Stroker {
 public:
  // `w` is half the drawn width, including the half pixel of fringe when anti-aliased. `d` and
  // `len` are scratch buffers that must outlive the stroker.
  Stroker(Mesh &mesh, uint32_t color, float w, float slope, bool aa, LineCap cap, LineJoin join,
          std::vector<Vec2> &d, std::vector<float> &len)
      : mesh_(mesh), d_(d), len_(len), color_(color), w_(w), slope_(slope), aa_(aa ? 1.0f : 0.0f), cap_(cap),
        join_(join), ncap_(curve_divs(w, kPi)) {
    // Without anti-aliasing every vertex carries the centre value, so s does not vary across the
    // stroke.
    if (!aa) u0_ = u1_ = 0.5f;
  }

  void run(const Vec2 *p, const uint8_t *corner, uint32_t n, bool closed) {
    if (n < 2) return;
    const uint32_t first = mesh_.base();
    d_.resize(n);
    len_.resize(n);
    // Entry i describes the segment leaving point i. The last entry is the closing edge, which
    // only closed sub-paths use.
    for (uint32_t i = 0; i < n; ++i) d_[i] = normalized(p[(i + 1) % n] - p[i], &len_[i]);
    if (closed) {
      for (uint32_t i = 0; i < n; ++i) join(p[i], corner[i] != 0, (i + n - 1) % n, i);
      // Repeating the first left and right vertices ties the last segment back to the first join.
      emit_copy(first);
      emit_copy(first + 1);
    } else {
      start_cap(p[0], d_[0]);
      for (uint32_t i = 1; i + 1 < n; ++i) join(p[i], corner[i] != 0, i - 1, i);
      end_cap(p[n - 1], d_[n - 2]);
    }
    // The strip as a list; triangles with two corners at one point (the strip turning about a
    // join's centre or repeating a point) cover nothing and are left out.
    const Vertex *v = mesh_.vertices.data();
    auto same = [&](uint32_t a, uint32_t b) { return v[a].x == v[b].x && v[a].y == v[b].y; };
    for (uint32_t k = first; k + 2 < mesh_.base(); ++k)
      if (!same(k, k + 1) && !same(k + 1, k + 2) && !same(k, k + 2)) mesh_.triangle(k, k + 1, k + 2);
  }

 private:
  void emit(Vec2 p, float s, float alpha = 1.0f) {
    mesh_.vertices.push_back(vertex(p, alpha >= 1.0f ? color_ : scale_alpha(color_, alpha), s, slope_));
  }
  void emit_copy(uint32_t idx) { mesh_.vertices.push_back(mesh_.vertices[idx]); }

  void start_cap(Vec2 p, Vec2 dir) {
    const Vec2 dl = left_normal(dir);
    if (cap_ == LineCap::Round) {
      // Sweeps the rim from the right side, round behind the start, to the left side, pairing
      // every rim point with the centre. The left and right pair that follows is where the first
      // segment attaches.
      for (int i = 0; i < ncap_; ++i) {
        const float a = float(i) / float(ncap_ - 1) * kPi;
        const float ax = std::cos(a) * w_, ay = std::sin(a) * w_;
        emit(p - dl * ax - dir * ay, u0_);
        emit(p, 0.5f);
      }
      emit(p + dl * w_, u0_);
      emit(p - dl * w_, u1_);
      return;
    }
    // Centres a one-pixel ramp on the true end. A butt start at x = 10 heading right is solid from
    // 10.5 and transparent at 9.5. For a square cap of width 4, w is 2.5, so the line is solid up
    // to 1.5 px beyond the point and gone at 2.5.
    const float d = cap_ == LineCap::Butt ? -0.5f * aa_ : (w_ - aa_) ;
    const Vec2 px = p - dir * d;
    if (aa_ > 0) {
      emit(px + dl * w_ - dir * aa_, u0_, 0.0f);
      emit(px - dl * w_ - dir * aa_, u1_, 0.0f);
    }
    emit(px + dl * w_, u0_);
    emit(px - dl * w_, u1_);
  }

  // Mirrors start_cap in reverse order: the left and right pair comes first, because the strip
  // arrives from the last segment.
  void end_cap(Vec2 p, Vec2 dir) {
    const Vec2 dl = left_normal(dir);
    if (cap_ == LineCap::Round) {
      emit(p + dl * w_, u0_);
      emit(p - dl * w_, u1_);
      for (int i = 0; i < ncap_; ++i) {
        const float a = float(i) / float(ncap_ - 1) * kPi;
        const float ax = std::cos(a) * w_, ay = std::sin(a) * w_;
        emit(p, 0.5f);
        emit(p - dl * ax + dir * ay, u0_);
      }
      return;
    }
    const float d = cap_ == LineCap::Butt ? -0.5f * aa_ : (w_ - aa_);
    const Vec2 px = p + dir * d;
    emit(px + dl * w_, u0_);
    emit(px - dl * w_, u1_);
    if (aa_ > 0) {
      emit(px + dl * w_ + dir * aa_, u0_, 0.0f);
      emit(px - dl * w_ + dir * aa_, u1_, 0.0f);
    }
  }

  // The join at p between segment i0 (arriving) and i1 (leaving).
  void join(Vec2 p, bool corner, uint32_t i0, uint32_t i1) {
    const Vec2 d0 = d_[i0], d1 = d_[i1];
    const Vec2 dl0 = left_normal(d0), dl1 = left_normal(d1);
    Vec2 dm = (dl0 + dl1) * 0.5f;
    const float dmr2 = dot(dm, dm);
    // dmr2 is the squared cosine of half the turn, so this stretches dm to the miter. When the
    // line doubles back on itself dm is almost zero and stays unscaled.
    if (dmr2 > 1e-6f) dm = dm * std::min(1.0f / dmr2, 600.0f);
    const bool left = cross(d0, d1) < 0;  // turning left on screen (y down)
    // The inner miter point lies w / sqrt(dmr2) from p; once that exceeds the shorter segment it
    // would fall beyond that segment's end, so the inner side is cut instead. The floor of 1.01
    // keeps short pieces of flattened curves, which hardly turn, from being cut needlessly.
    const float limit = std::max(1.01f, std::min(len_[i0], len_[i1]) / w_);
    const bool inner_bevel = dmr2 * limit * limit < 1.0f;
    const float miter = kMiterLimit;
    // A round join whose miter would reach past the round by no more than a curve may stray
    // (a gentle turn, or a thin stroke) is drawn as the miter: two vertices instead of a fan.
    const bool round_as_miter =
        join_ == LineJoin::Round && dmr2 > 0.0f && w_ * (1.0f / std::sqrt(dmr2) - 1.0f) <= kTolerance;
    // Smooth points are never bevelled, whatever the join style. For a miter join the limit of 10
    // is passed when half the turn has a cosine below 0.1, that is for turns beyond about 168
    // degrees.
    const bool bevel =
        corner && !round_as_miter && (join_ != LineJoin::Miter || dmr2 * miter * miter < 1.0f);
    if (!bevel && !inner_bevel) {
      emit(p + dm * w_, u0_);
      emit(p - dm * w_, u1_);
      return;
    }
    if (bevel && join_ == LineJoin::Round)
      round_join(p, d0, d1, dm, left, inner_bevel);
    else
      bevel_join(p, d0, d1, dm, left, inner_bevel, bevel);
  }

  // The two points of the inner side: apart when the inner corner is cut, else the miter.
  void inner_points(Vec2 p, Vec2 dl0, Vec2 dl1, Vec2 dm, bool cut, float w, Vec2 &a, Vec2 &b) {
    if (cut) {
      a = p + dl0 * w;
      b = p + dl1 * w;
    } else {
      a = b = p + dm * w;
    }
  }

  // Emits left and right vertices alternately and ends on the pair that starts the next segment;
  // keeping that order matters, or the strip would twist. Repeated vertices are deliberate: they
  // restart the strip, and run() drops the empty triangles. Without `bevel` the outer side keeps
  // its miter tip, filled in from the centre p.
  void bevel_join(Vec2 p, Vec2 d0, Vec2 d1, Vec2 dm, bool left, bool inner_bevel, bool bevel) {
    const Vec2 dl0 = left_normal(d0), dl1 = left_normal(d1);
    if (left) {
      Vec2 l0, l1;
      inner_points(p, dl0, dl1, dm, inner_bevel, w_, l0, l1);
      emit(l0, u0_);
      emit(p - dl0 * w_, u1_);
      if (bevel) {
        emit(l0, u0_);
        emit(p - dl0 * w_, u1_);
        emit(l1, u0_);
        emit(p - dl1 * w_, u1_);
      } else {
        const Vec2 r0 = p - dm * w_;
        emit(p, 0.5f);
        emit(p - dl0 * w_, u1_);
        emit(r0, u1_);
        emit(r0, u1_);
        emit(p, 0.5f);
        emit(p - dl1 * w_, u1_);
      }
      emit(l1, u0_);
      emit(p - dl1 * w_, u1_);
    } else {
      Vec2 r0, r1;
      inner_points(p, dl0, dl1, dm, inner_bevel, -w_, r0, r1);
      emit(p + dl0 * w_, u0_);
      emit(r0, u1_);
      if (bevel) {
        emit(p + dl0 * w_, u0_);
        emit(r0, u1_);
        emit(p + dl1 * w_, u0_);
        emit(r1, u1_);
      } else {
        const Vec2 l0 = p + dm * w_;
        emit(p + dl0 * w_, u0_);
        emit(p, 0.5f);
        emit(l0, u0_);
        emit(l0, u0_);
        emit(p + dl1 * w_, u0_);
        emit(p, 0.5f);
      }
      emit(p + dl1 * w_, u0_);
      emit(r1, u1_);
    }
  }

  void round_join(Vec2 p, Vec2 d0, Vec2 d1, Vec2 dm, bool left, bool inner_bevel) {
    const Vec2 dl0 = left_normal(d0), dl1 = left_normal(d1);
    if (left) {
      Vec2 l0, l1;
      inner_points(p, dl0, dl1, dm, inner_bevel, w_, l0, l1);
      float a0 = std::atan2(-dl0.y, -dl0.x), a1 = std::atan2(-dl1.y, -dl1.x);
      // On a left turn the outer rim runs with falling angles. From -170 to 100 degrees the end
      // becomes -260, a sweep of 90 degrees instead of 270 the wrong way.
      if (a1 > a0) a1 -= 2 * kPi;
      emit(l0, u0_);
      emit(p - dl0 * w_, u1_);
      // Takes a share of the half-circle count in proportion to the turn: a quarter turn with
      // ncap_ = 8 gets 4 rim points. At least 2 keeps n - 1 from being zero.
      const int n = std::clamp(int(std::ceil((a0 - a1) / kPi * float(ncap_))), 2, ncap_);
      for (int i = 0; i < n; ++i) {
        const float a = a0 + float(i) / float(n - 1) * (a1 - a0);
        emit(p, 0.5f);
        emit(p + Vec2{std::cos(a), std::sin(a)} * w_, u1_);
      }
      emit(l1, u0_);
      emit(p - dl1 * w_, u1_);
    } else {
      Vec2 r0, r1;
      inner_points(p, dl0, dl1, dm, inner_bevel, -w_, r0, r1);
      float a0 = std::atan2(dl0.y, dl0.x), a1 = std::atan2(dl1.y, dl1.x);
      // The mirror case: on a right turn the left side is outside and its angles grow.
      if (a1 < a0) a1 += 2 * kPi;
      emit(p + dl0 * w_, u0_);
      emit(r0, u1_);
      const int n = std::clamp(int(std::ceil((a1 - a0) / kPi * float(ncap_))), 2, ncap_);
      for (int i = 0; i < n; ++i) {
        const float a = a0 + float(i) / float(n - 1) * (a1 - a0);
        emit(p + Vec2{std::cos(a), std::sin(a)} * w_, u0_);
        emit(p, 0.5f);
      }
      emit(p + dl1 * w_, u0_);
      emit(r1, u1_);
    }
  }

  Mesh &mesh_;
  std::vector<Vec2> &d_;
  std::vector<float> &len_;
  uint32_t color_;
  float w_, slope_, aa_;
  LineCap cap_;
  LineJoin join_;
  int ncap_;
  float u0_ = 0.0f, u1_ = 1.0f;
};

}  // namespace

void stroke(const Path &path, uint32_t color, float width, LineCap cap, LineJoin join, bool aa,
            Mesh &mesh) {
  if (!(width > 0.0f)) return;
  float hw = width * 0.5f;
  if (aa && width < 1.0f) {
    // A hairline: one pixel wide, as faint as it is thin.
    color = scale_alpha(color, width);
    hw = 0.5f;
  }
  const float w = aa ? hw + 0.5f : hw;
  thread_local std::vector<Vec2> directions;
  thread_local std::vector<float> lengths;
  Stroker stroker(mesh, color, w, aa ? w : 1.0f, aa, cap, join, directions, lengths);
  // Taking the address of the first point requires every sub-path to have one, which clean_path
  // ensures. All sub-paths share one stroker, as it keeps no state from one run to the next beyond
  // its scratch buffers.
  for (const SubPath &sp : path.subpaths)
    stroker.run(&path.points[sp.first], &path.corner[sp.first], sp.count, sp.closed);
}

}  // namespace vg::detail
