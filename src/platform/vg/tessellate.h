// Path building (user units to flattened device pixels) and tessellation of fills and strokes
// into triangle meshes.
#pragma once

#include "platform/vg/geometry.h"
#include "platform/vg/vg.h"

namespace vg::detail {

// Flattens path commands given in user units through a transform.
class PathBuilder {
 public:
  void begin(const Xform &xf);  // also clears the path
  void set_transform(const Xform &xf) { xf_ = xf; }
  void move_to(Vec2 p);
  void line_to(Vec2 p);
  void cubic_to(Vec2 c1, Vec2 c2, Vec2 p);
  void quadratic_to(Vec2 c, Vec2 p);
  void arc(Vec2 c, float r, float a0, float a1, Winding dir);
  void ellipse(Vec2 c, float rx, float ry);
  void rect(float x, float y, float w, float h);
  void rounded_rect(float x, float y, float w, float h, float rtl, float rtr, float rbr,
                    float rbl);
  void close();
  const Path &path() const { return path_; }
  Path &path() { return path_; }

 private:
  void start_subpath(Vec2 user);
  void add_device(Vec2 device, bool corner);
  int segments_for(float radius_user, float angle) const;
  void cubic_device(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, int level);

  Xform xf_;
  Path path_;
  Vec2 current_{}, start_{};  // user units
  bool has_current_ = false;
};

// The signed angle an arc from a0 to a1 sweeps in direction `dir`: within [0, 2 pi] clockwise,
// [-2 pi, 0] counter-clockwise; a full turn when |a1 - a0| is one or more.
float arc_sweep(float a0, float a1, Winding dir);

// Drops repeated points, and the last point of a closed sub-path when it repeats the first.
void clean_path(Path &path);

// Writes the fill of a cleaned path: convex fans with an anti-aliasing fringe (alpha ramp in
// the vertex colour), all into one mesh.
void fill_convex(const Path &path, uint32_t color, bool aa, Mesh &mesh);

// A concave fill of one simple (not self-crossing) outline, cut into triangles on the CPU with
// the same fringe as a convex fill, so it needs no stencil. False, writing nothing, when the
// path is not one such outline (more sub-paths, crossing edges, too many points), or when its
// inset by the fringe crosses itself; the stencil fill serves those.
bool fill_simple_concave(const Path &path, uint32_t color, bool aa, Mesh &mesh);

// The four parts of a concave fill, each a range of `mesh` indices:
// stencil fan (exact outline), outer fringe, inner fringe, cover quad.
struct ConcaveFill {
  uint32_t stencil_first = 0, stencil_count = 0;
  uint32_t outer_first = 0, outer_count = 0;
  uint32_t inner_first = 0, inner_count = 0;
  uint32_t cover_first = 0, cover_count = 0;
};
ConcaveFill fill_concave(const Path &path, uint32_t color, bool aa, bool even_odd, Mesh &mesh);

// Writes a stroke of a cleaned path, `width` in device pixels.
void stroke(const Path &path, uint32_t color, float width, LineCap cap, LineJoin join, bool aa,
            Mesh &mesh);

uint32_t scale_alpha(uint32_t color, float factor);

}  // namespace vg::detail
