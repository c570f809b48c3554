/*
 * Maps points of the stored image, with both axes running from -1 to 1, to view pixels: orient
 * scales and turns them, crop_transform applies the edit, and the view matrix zooms and pans.
 * compute_crop_geometry builds these matrices and then solves the crop rectangle, and
 * resolve_output_size runs it to derive render sizes. The culling test pushes image corners
 * forward through the same chain, while the block region pulls view corners back through its
 * inverse, so both need the matrices filled first.
 */
#include "corvane/render_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <Eigen/LU>

#include "base/log.h"

namespace corvane {

namespace {

using Vec2 = Eigen::Vector2d;

// A planar 3 x 3 homography in rows and columns 0, 1 and 3 of the identity.
Matrix4d embed(const Eigen::Matrix3d &h) {
  // Index 2 is skipped because points enter with z = 0: the perspective row has to land in row 3,
  // where apply() reads w.
  static constexpr int k_index[3] = {0, 1, 3};
  Matrix4d m = Matrix4d::Identity();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m(k_index[r], k_index[c]) = h(r, c);
  return m;
}

Vec2 apply(const Matrix4d &m, const Vec2 &p) {
  const Eigen::Vector4d q = m * Eigen::Vector4d(p.x(), p.y(), 0.0, 1.0);
  return {q.x() / q.w(), q.y() / q.w()};
}

double cross(const Vec2 &a, const Vec2 &b) { return a.x() * b.y() - a.y() * b.x(); }

using Quad = std::array<Vec2, 4>;

// Twice the signed area; positive when the corners turn like the view rectangle (y down).
double turning(const Quad &q) {
  double s = 0.0;
  for (size_t i = 0; i < 4; ++i) s += cross(q[i], q[(i + 1) % 4]);
  return s;
}

// An edge of `a` whose outer side holds all of `b`. The edge normals point into `a`
// whichever way it turns, so mirrored quadrilaterals are tested as well; a flat `a`
// separates only what lies wholly on one side of it.
bool separated(const Quad &a, const Quad &b) {
  const double sense = turning(a);
  for (size_t i = 0; i < 4; ++i) {
    const Vec2 e = a[(i + 1) % 4] - a[i];
    // This normal points into `a` only when the turn is positive. For a negative turn it points
    // outwards, so the test below changes sign with `sense`. A zero-length edge leaves n at zero
    // and separates nothing.
    Vec2 n(-e.y(), e.x());
    const double length = n.norm();
    if (length > 0.0) n /= length;
    double lowest = 1e6, highest = -1e6;
    for (const Vec2 &p : b) {
      const double d = (p - a[i]).dot(n);
      lowest = std::min(lowest, d);
      highest = std::max(highest, d);
    }
    // The comparisons are strict, so quadrilaterals that merely touch count as overlapping.
    if (sense > 0.0 && highest < 0.0) return true;
    if (sense < 0.0 && lowest > 0.0) return true;
    if (sense == 0.0 && (highest < 0.0 || lowest > 0.0)) return true;
  }
  return false;
}

}  // namespace

ViewTransform::ViewTransform(double zoom, double pan_x, double pan_y) {
  // Pan is subtracted after zooming, so it is in view pixels: zoom 0.5 and pan (100, 0) take (400,
  // 200) to (100, 100).
  matrix << zoom, 0, 0, -pan_x,  //
      0, zoom, 0, -pan_y,        //
      0, 0, 1, 0,                //
      0, 0, 0, 1;
}

Eigen::Matrix2d orientation_matrix(int32_t orientation) {
  Eigen::Matrix2d o;
  switch (orientation) {
    case 0:  // not set: as stored
    case 1: o << 1, 0, 0, 1; break;
    case 2: o << -1, 0, 0, 1; break;
    case 3: o << -1, 0, 0, -1; break;
    case 4: o << 1, 0, 0, -1; break;
    case 5: o << 0, 1, 1, 0; break;
    case 6: o << 0, -1, 1, 0; break;
    case 7: o << 0, -1, -1, 0; break;
    case 8: o << 0, 1, -1, 0; break;
    default:
      log::cv().error("Orientation value invalid: {}", orientation);
      o << 1, 0, 0, 1;
  }
  return o;
}

Eigen::Matrix2d oriented_half_size_matrix(int32_t orientation, int32_t width, int32_t height) {
  // Orientations 5 to 8 exchange the axes: 6000 x 4000 with orientation 6 gives half sizes 2000
  // and 3000.
  const bool swap = orientation >= 5;
  const double w = swap ? height : width, h = swap ? width : height;
  return Eigen::Vector2d(w / 2.0, h / 2.0).asDiagonal() * orientation_matrix(orientation);
}

void compute_crop_geometry(RenderGeometry &g, int32_t width, int32_t height, int32_t orientation) {
  g.width = width;
  g.height = height;
  const bool swap = orientation >= 5;
  g.oriented_width = swap ? height : width;
  g.oriented_height = swap ? width : height;
  const double wp = g.oriented_width, hp = g.oriented_height;
  const CropGeometry &c = g.crop;

  // The product p * s * r * t acts from the right: translate, rotate, skew, then perspective.
  // Translation is a fraction of the oriented size, held to half of it either way.
  Eigen::Matrix3d t = Eigen::Matrix3d::Identity();
  t(0, 2) = std::clamp(c.translate.x(), -0.5, 0.5) * wp;
  t(1, 2) = std::clamp(c.translate.y(), -0.5, 0.5) * hp;
  const double cs = std::cos(c.rotation), sn = std::sin(c.rotation);
  Eigen::Matrix3d r;
  r << cs, sn, 0, -sn, cs, 0, 0, 0, 1;
  Eigen::Matrix3d s;
  s << 1, c.skew.x(), 0, c.skew.y(), 1, 0, 0, 0, 1;
  Eigen::Matrix3d p = Eigen::Matrix3d::Identity();
  const float m = float(std::max(width, height));
  // An empty image keeps the identity here, which avoids dividing by zero.
  if (m > 0.0f) {
    p(2, 0) = c.perspective.x() / m;
    p(2, 1) = c.perspective.y() / m;
  }
  g.crop_transform = embed(p * s * r * t);

  Matrix4d o = Matrix4d::Identity();
  o.topLeftCorner<2, 2>() = orientation_matrix(orientation);
  // The turn comes before the scaling, so the half sizes must be the oriented ones. For 6000 x
  // 4000 with orientation 6, (1, 0) turns to (0, 1) and lands on (0, 3000).
  g.orient = Eigen::Vector4d(wp / 2.0, hp / 2.0, 1.0, 1.0).asDiagonal() * o;
  g.view = ViewTransform(g.zoom, g.pan.x(), g.pan.y());
  // Has to come last: the solver reads the oriented sizes, crop_transform and orient set above.
  std::tie(g.crop_min, g.crop_max) = solve_geometry_transform(g);
}

std::pair<Eigen::Vector2d, Eigen::Vector2d> solve_geometry_transform(const RenderGeometry &g) {
  const double wp = g.oriented_width, hp = g.oriented_height;
  const double longest = std::max(wp, hp);
  Vec2 a(0.0, 0.0);  // the wanted aspect as a direction
  // -1 takes the oriented image's own aspect and -2 the same with its sides exchanged; other
  // values are width over height. An empty image leaves `a` at zero for the first two, which ends
  // in an empty rectangle.
  if (g.crop.aspect_ratio == -1.0) {
    if (longest > 0.0) a = Vec2(wp, hp) / longest;
  } else if (g.crop.aspect_ratio == -2.0) {
    if (longest > 0.0) a = Vec2(hp, wp) / longest;
  } else {
    a = Vec2(g.crop.aspect_ratio, 1.0);
  }

  const Matrix4d c = g.crop_transform * g.orient;
  const Vec2 k1 = apply(c, {1, 1}), k2 = apply(c, {1, -1}), k3 = apply(c, {-1, 1}), k4 = apply(c, {-1, -1});
  const std::array<std::pair<Vec2, Vec2>, 4> lines = {
      {{k3, k1 - k3}, {k1, k2 - k1}, {k2, k4 - k2}, {k4, k3 - k4}}};
  const std::array<Vec2, 4> directions = {Vec2(-a.x(), -a.y()), Vec2(a.x(), -a.y()), Vec2(a.x(), a.y()),
                                          Vec2(-a.x(), a.y())};
  constexpr double k_far = 1e7;
  std::array<double, 4> t_d{};
  // Sends a ray from the crop centre towards each corner of the wanted rectangle and keeps the
  // nearest edge line ahead of it. From t * d = q + s * e, crossing with e removes s and leaves t
  // = cross(q, e) / cross(d, e). The smallest of the four is used, since all corners share one t.
  for (size_t i = 0; i < 4; ++i) {
    t_d[i] = k_far;
    for (const auto &[q, e] : lines) {
      const double denominator = cross(directions[i], e);
      if (denominator == 0.0) continue;  // parallel, or no direction at all
      const double t = cross(q, e) / denominator;
      if (t > 0.0 && t < t_d[i]) t_d[i] = t;
    }
  }
  double t = *std::min_element(t_d.begin(), t_d.end());
  log::pipeline().debug("T = {:.1f} ({:.1f} {:.1f} {:.1f} {:.1f})", t, t_d[0], t_d[1], t_d[2], t_d[3]);

  // A scale that is not a positive number means no enlargement; a zero direction
  // component bounds nothing along its axis.
  const double scale = std::isfinite(g.crop.scale) && g.crop.scale > 0.0 ? g.crop.scale : 1.0;
  double bound = std::numeric_limits<double>::infinity();
  if (a.x() > 0.0) bound = std::min(bound, wp / a.x());
  if (a.y() > 0.0) bound = std::min(bound, hp / a.y());
  // Also keeps the crop within the oriented size divided by scale. An untransformed 6000 x 4000
  // image with aspect 1 has its nearest edge at t = 2000; scale 2 lowers that to 0.5 * 4000 / 2 =
  // 1000, a 2000 x 2000 crop.
  if (std::isfinite(bound)) t = std::min(t, 0.5 * bound / scale);
  return {Vec2(-a.x() * t, -a.y() * t), Vec2(a.x() * t, a.y() * t)};
}

ResolvedOutputSize resolve_output_size(const OutputSizeRequest &request) {
  ResolvedOutputSize out;
  if (request.geometry != nullptr) out.geometry = *request.geometry;
  RenderGeometry &g = out.geometry;
  // An unset zoom becomes that of the level, taking the larger ratio because halving rounds down:
  // at level 1, 6001 gives 3000 / 6001 but 4000 gives exactly 0.5.
  if (float(g.zoom) == 0.0f) {
    float zoom = 0.0f;
    for (const int32_t size : {request.width, request.height})
      if (size > 0 && request.level < 31) zoom = std::max(zoom, float(size >> request.level) / float(size));
    g.zoom = zoom;
  }
  // Runs after the zoom is settled, because the view matrix is built from it.
  compute_crop_geometry(g, request.width, request.height, request.orientation);
  out.cropped_size = (g.crop_max - g.crop_min).cast<float>() / std::ldexp(1.0f, request.level);
  // The tighter limit wins and nothing is enlarged: 3000 x 2000 with both limits 1500 gives 0.5,
  // then min(0.75, 0.5), so 1500 x 1000.
  out.fit_factor = 1.0f;
  if (request.max_width != 0 && out.cropped_size.x() > 0.0f)
    out.fit_factor = std::min(float(request.max_width) / out.cropped_size.x(), 1.0f);
  if (request.max_height != 0 && out.cropped_size.y() > 0.0f)
    out.fit_factor = std::min(float(request.max_height) / out.cropped_size.y(), out.fit_factor);
  out.render_size = out.cropped_size * out.fit_factor;
  log::pipeline().debug("ResolvedOutputSize: cropped_size={:.2f}x{:.2f}, fit_factor={:.4f}", out.cropped_size.x(),
                        out.cropped_size.y(), out.fit_factor);
  return out;
}

bool rect_visible_in_view(const RenderGeometry &g, double view_width, double view_height, double x, double y,
                          double width, double height) {
  // Fractions 0, 0.5 and 1 become -1, 0 and 1, the range orient expects.
  const double left = 2.0 * x - 1.0, top = 2.0 * y - 1.0;
  const double right = 2.0 * (x + width) - 1.0, bottom = 2.0 * (y + height) - 1.0;
  const Matrix4d f = g.view.matrix * g.crop_transform * g.orient;
  const Quad image = {apply(f, {left, top}), apply(f, {right, top}), apply(f, {right, bottom}),
                      apply(f, {left, bottom})};
  const double hw = view_width / 2.0, hh = view_height / 2.0;
  const Quad view = {Vec2(-hw, -hh), Vec2(hw, -hh), Vec2(hw, hh), Vec2(-hw, hh)};
  // Both calls are needed: a turned image can miss the view although no view edge separates them.
  return !separated(view, image) && !separated(image, view);
}

Matrix4d view_to_image_transform(const Matrix4d &view, const Matrix4d &crop_transform, const Matrix4d &orient) {
  // Needs an invertible product; a zoom of 0 has no inverse, and Eigen does not check for it.
  return (view * crop_transform * orient).inverse();
}

std::pair<Eigen::Vector2d, Eigen::Vector2d> compute_block_transform(const RenderGeometry &g, double width,
                                                                    double height) {
  const Matrix4d m = view_to_image_transform(g.view.matrix, g.crop_transform, g.orient);
  const double hw = width / 2.0, hh = height / 2.0;
  Vec2 lo(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
  Vec2 hi = -lo;
  for (const Vec2 &corner : {Vec2(-hw, hh), Vec2(hw, hh), Vec2(hw, -hh), Vec2(-hw, -hh)}) {
    const Vec2 p = apply(m, corner);
    lo = lo.cwiseMin(p);
    hi = hi.cwiseMax(p);
  }
  // A block wholly beside the image comes back with its minimum above its maximum: x from 1.2 to
  // 1.5 becomes 1.2 and 1.
  return {lo.cwiseMax(Vec2(-1.0, -1.0)), hi.cwiseMin(Vec2(1.0, 1.0))};
}

}  // namespace corvane
