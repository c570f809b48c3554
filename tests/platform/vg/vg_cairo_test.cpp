// The vector layer on the GPU against Cairo: every shape of the table is drawn by both at 1x
// and 2x; the mean difference over the pixels the shape touches stays under 2 % of full scale
// and no pixel well inside the shape differs.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/vg/vg.h"
#include "vg_test_support.h"

namespace {

// The nearest float to pi lies slightly above it, so 2 * kPi is a hair more than a full turn and
// the circles drawn from 0 to 2 * kPi meet themselves without a gap.
constexpr float kPi = 3.14159265358979f;
// Both renderers take coordinates in these units and scale them by the device pixel ratio: the
// picture is 96 pixels a side at 1x and 192 at 2x.
constexpr uint16_t kSize = 96;             // user units of the canvas
// The same grey is written out again in cairo_render(), which paints it under the reference, and
// in the background() test of ShapesMatchCairo. The three must change together, or untouched
// pixels would count as touched.
constexpr uint32_t kBackground = 0x404040ffu;  // graphics-layer clear colour, 0xRRGGBBAA

// One row of the table: two callbacks that draw the same picture in the same user units. They run
// long after the row is built, so they must own or outlive whatever they refer to.
struct Shape {
  const char *name;
  // Records into the command list that the canvas hands over for this one shape.
  std::function<void(vg::Context *, vg::CommandListHandle)> vg;
  // Gets a fresh context, already scaled to device pixels and painted with the background, so line
  // width, caps, joins and clip start from Cairo's defaults and need no restoring at the end.
  std::function<void(cairo_t *)> cairo;
};

// Cairo takes straight, not premultiplied, components from 0 to 1 and premultiplies them itself,
// so the channels are divided by 255 and otherwise passed on as they are.
void cairo_color(cairo_t *cr, vg::Color c) {
  cairo_set_source_rgba(cr, vg::color_r(c) / 255.0, vg::color_g(c) / 255.0, vg::color_b(c) / 255.0,
                        vg::color_a(c) / 255.0);
}

// Returns the pattern it was given, so that it can wrap the cairo_pattern_create call in one
// expression. Ownership does not move: the caller still destroys the pattern.
cairo_pattern_t *cairo_gradient_stops(cairo_pattern_t *p, vg::Color a, vg::Color b) {
  cairo_pattern_add_color_stop_rgba(p, 0, vg::color_r(a) / 255.0, vg::color_g(a) / 255.0,
                                    vg::color_b(a) / 255.0, vg::color_a(a) / 255.0);
  cairo_pattern_add_color_stop_rgba(p, 1, vg::color_r(b) / 255.0, vg::color_g(b) / 255.0,
                                    vg::color_b(b) / 255.0, vg::color_a(b) / 255.0);
  // Several shapes reach past the ends of their gradient, such as the rectangle from 5 to 91 over
  // a line from (10, 20) to (80, 60). Padding continues the end colours there.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  return p;
}

// A five-pointed star drawn in one stroke, so that its outline crosses itself.
constexpr float kStarX = 48, kStarY = 50, kStarR = 40;

// Steps of 4/5 pi (144 degrees) skip a point each time, which makes the edges cross. Starting at
// -pi/2, with y pointing down, puts the first point at the top, (48, 10); the second lies at 54
// degrees, about (71.5, 82.4). The pentagon in the middle is wound twice, so the non-zero rule
// fills it and the even-odd rule leaves it open.
void star_vg(vg::Context *ctx, vg::CommandListHandle cl) {
  const float cx = kStarX, cy = kStarY, r = kStarR;
  vg::clBeginPath(ctx, cl);
  for (int i = 0; i < 5; ++i) {
    const float a = -kPi / 2 + i * 4 * kPi / 5;
    if (i == 0)
      vg::clMoveTo(ctx, cl, cx + r * std::cos(a), cy + r * std::sin(a));
    else
      vg::clLineTo(ctx, cl, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  vg::clClosePath(ctx, cl);
}

// Works out the points with the same float arithmetic as star_vg(), so that a difference between
// the pictures comes from the rasterizers and not from the vertices. Any change to one of the two
// must be made in the other.
void star_cairo(cairo_t *cr) {
  const float cx = kStarX, cy = kStarY, r = kStarR;
  cairo_new_path(cr);
  for (int i = 0; i < 5; ++i) {
    const float a = -kPi / 2 + i * 4 * kPi / 5;
    if (i == 0)
      cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    else
      cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

// Leaves the path open, and leaves the stroking to the caller: two ends show the cap and two inner
// corners show the join.
void zigzag_vg(vg::Context *ctx, vg::CommandListHandle cl) {
  vg::clBeginPath(ctx, cl);
  vg::clMoveTo(ctx, cl, 14, 70);
  vg::clLineTo(ctx, cl, 34, 22);
  vg::clLineTo(ctx, cl, 54, 66);
  vg::clLineTo(ctx, cl, 82, 30);
}

// The same four points as zigzag_vg(); like it, this sets up the path and no line style, so the
// caller sets width, cap, join and source before stroking.
void zigzag_cairo(cairo_t *cr) {
  cairo_new_path(cr);
  cairo_move_to(cr, 14, 70);
  cairo_line_to(cr, 34, 22);
  cairo_line_to(cr, 54, 66);
  cairo_line_to(cr, 82, 30);
}

// A closed outline filled in one colour, by the non-zero or the even-odd rule.
Shape fill_shape(const char *name, void (*outline_vg)(vg::Context *, vg::CommandListHandle),
                 void (*outline_cairo)(cairo_t *), vg::Color color, bool even_odd) {
  // Both lambdas capture by value, since they are called after fill_shape() has returned. The
  // outline functions are plain pointers and stay valid.
  return {name,
          [=](vg::Context *ctx, vg::CommandListHandle cl) {
            outline_vg(ctx, cl);
            // The rule is chosen twice, here through the flag and below through
            // cairo_set_fill_rule(); both must follow even_odd. The concave flags are used because
            // the outlines passed in are a self-crossing star and a notched arrow.
            vg::clFillPath(ctx, cl, color, even_odd ? vg::FillFlags::ConcaveEvenOddAA : vg::FillFlags::ConcaveNonZeroAA);
          },
          [=](cairo_t *cr) {
            outline_cairo(cr);
            cairo_set_fill_rule(cr, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            cairo_color(cr, color);
            cairo_fill(cr);
          }};
}

// A rounded rectangle as a sub-path; radii top-left, top-right, bottom-right, bottom-left.
void rounded_rect_cairo(cairo_t *cr, double x, double y, double w, double h, const double r[4]) {
  // Without a new sub-path cairo_arc() would first draw a line from the current point, if there is
  // one, to the start of the first arc.
  cairo_new_sub_path(cr);
  // The arcs run clockwise from the top-right corner, and cairo_arc() joins each to the previous
  // one with a straight line, which gives the sides. For x = 8, y = 10, w = 70 and r[1] = 20 the
  // centre is (58, 30) and the arc goes from (58, 10) to (78, 30).
  cairo_arc(cr, x + w - r[1], y + r[1], r[1], -kPi / 2, 0);
  cairo_arc(cr, x + w - r[2], y + h - r[2], r[2], 0, kPi / 2);
  cairo_arc(cr, x + r[3], y + h - r[3], r[3], kPi / 2, kPi);
  // The top-left corner comes last although its radius is r[0]. With a radius of 0 Cairo adds a
  // line to the centre, which is then the corner itself, so a square corner needs no special case.
  // Closing the path draws the top side.
  cairo_arc(cr, x + r[0], y + r[0], r[0], kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// For four equal corners: spreads the radius over an array and leaves the path building to the
// overload above.
void rounded_rect_cairo(cairo_t *cr, double x, double y, double w, double h, double r) {
  const double radii[4] = {r, r, r, r};
  rounded_rect_cairo(cr, x, y, w, h, radii);
}

// Makes a table row for the zigzag in one cap and join. Width 7 and the colour are written out on
// both sides and must stay equal; the width is large enough for the forms of caps and joins to
// cover many pixels.
Shape stroke_shape(const char *name, vg::LineCap cap, vg::LineJoin join) {
  return {name,
          [=](vg::Context *ctx, vg::CommandListHandle cl) {
            zigzag_vg(ctx, cl);
            vg::clStrokePath(ctx, cl, vg::color_rgba(250, 200, 40), 7.0f, vg::strokeFlags(cap, join, true));
          },
          [=](cairo_t *cr) {
            zigzag_cairo(cr);
            cairo_set_line_width(cr, 7.0);
            // The enum values are translated one by one, with the last branch taking whatever is
            // left. That is right for the three caps in use; a new cap would silently be drawn as
            // a square one. The join below works the same way, ending in bevel.
            cairo_set_line_cap(cr, cap == vg::LineCap::Butt    ? CAIRO_LINE_CAP_BUTT
                                   : cap == vg::LineCap::Round ? CAIRO_LINE_CAP_ROUND
                                                               : CAIRO_LINE_CAP_SQUARE);
            cairo_set_line_join(cr, join == vg::LineJoin::Miter   ? CAIRO_LINE_JOIN_MITER
                                    : join == vg::LineJoin::Round ? CAIRO_LINE_JOIN_ROUND
                                                                  : CAIRO_LINE_JOIN_BEVEL);
            // The limit decides when a sharp miter falls back to a bevel. Cairo's own default is
            // 10, so the layer's value has to be set, or the two could disagree at the zigzag's
            // corners.
            cairo_set_miter_limit(cr, vg::kMiterLimit);
            cairo_color(cr, vg::color_rgba(250, 200, 40));
            cairo_stroke(cr);
          }};
}

// An 8x8 opaque image of smooth colours, as straight RGBA bytes.
std::vector<uint8_t> test_image() {
  std::vector<uint8_t> px(8 * 8 * 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t *p = &px[(y * 8 + x) * 4];
      // The factors keep the bytes in range without wrapping: x * 36 ends at 252, and blue falls
      // from 255 at (0, 0) to 255 - 14 * 18 = 3 at (7, 7). Neighbouring texels differ little, and
      // red, green and blue run in different directions, so a flipped or turned image shows.
      p[0] = uint8_t(x * 36), p[1] = uint8_t(y * 36), p[2] = uint8_t(255 - (x + y) * 18), p[3] = 255;
    }
  return px;
}

// test_image() as a Cairo surface; opaque, so premultiplied and straight agree.
cairo_surface_t *cairo_test_image() {
  // Built from the same bytes that SetUp() uploads to the layer, so both sides sample one image.
  // The caller owns the surface and destroys it.
  const std::vector<uint8_t> px = test_image();
  cairo_surface_t *img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  // Cairo asks for a flush before its pixels are touched directly and for
  // cairo_surface_mark_dirty() afterwards, so that it drops anything it has cached of the old
  // contents.
  cairo_surface_flush(img);
  uint8_t *data = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t *p = &px[(y * 8 + x) * 4];
      // ARGB32 is a 32-bit word in the machine's byte order, not four bytes in a fixed order, so
      // the pixel is put together as a number. Rows are stepped by the stride in bytes, which
      // Cairo may make longer than the pixels need.
      reinterpret_cast<uint32_t *>(data + y * stride)[x] =
          0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  cairo_surface_mark_dirty(img);
  return img;
}

// Set anew by SetUp() for each test. It is a global because the image shapes read it when they
// draw, from lambdas whose signature has no room for it.
vg::ImageHandle g_image;
// The test sets this before it draws anything; cairo_box_gradient() and the box_gradient_shadow
// shape read it while drawing.
float g_dpr = 1;  // of the canvas being drawn; the box-gradient reference is made per pixel

// The box gradient as the layer defines it (a rounded rectangle blurred by `feather`),
// evaluated at every device pixel's centre into a surface Cairo paints from.
struct BoxGradient {
  // The box in user units, its corner radius, and the full width of the colour ramp. The ramp is
  // centred on the box's edge, reaching feather / 2 to either side, and feather must not be 0
  // because the distance is divided by it.
  float x, y, w, h, r, feather;
  // The colours at the inner and outer end of the ramp. Their alphas may differ, which is why the
  // mixing is done on premultiplied values.
  vg::Color inner, outer;
};

// Bakes the gradient into a px by px image and returns it as a pattern that the caller destroys.
// px must be the side of the canvas in device pixels at the current g_dpr, so that one texel falls
// on one pixel.
cairo_pattern_t *cairo_box_gradient(const BoxGradient &g, int px) {
  cairo_surface_t *img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
  cairo_surface_flush(img);
  uint8_t *data = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  // Picks a byte by its position: red is in the lowest byte of a vg::Color, then green and blue,
  // with alpha at bit 24.
  auto channel = [](vg::Color c, int shift) { return double((c >> shift) & 0xFF) / 255.0; };
  for (int j = 0; j < px; ++j)
    for (int i = 0; i < px; ++i) {
      // The pixel's centre in user units, measured from the centre of the box. At 2x pixel 0 has
      // its centre at 0.25, at 1x at 0.5.
      const double ux = (i + 0.5) / g_dpr - (g.x + g.w / 2), uy = (j + 0.5) / g_dpr - (g.y + g.h / 2);
      // Folding by fabs() treats the four corners as one. dx and dy tell how far the point lies
      // beyond the inner rectangle, the box shrunk by the radius; both are negative inside it.
      const double dx = std::fabs(ux) - (g.w / 2 - g.r), dy = std::fabs(uy) - (g.h / 2 - g.r);
      // Signed distance to the rounded edge, negative inside. Take the box at (54, 50), 30 by 30
      // with radius 8: at (84, 65) dx = 15 - 7 = 8 and dy = -7, so d = 0 + 8 - 8 = 0, on the edge.
      // At the centre both are -7 and d = -7 + 0 - 8 = -15.
      const double d = std::min(std::max(dx, dy), 0.0) + std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) - g.r;
      // Maps the distance to the ramp: with feather 12 the edge (d = 0) gives 6 / 12 = 0.5, and
      // the centre at d = -15 gives -9 / 12, clamped to 0, which is the pure inner colour.
      const double t = std::clamp((d + g.feather / 2) / g.feather, 0.0, 1.0);
      double out[4];  // premultiplied a, r, g, b
      const double a0 = channel(g.inner, 24), a1 = channel(g.outer, 24);
      out[0] = a0 + (a1 - a0) * t;
      for (int c = 0; c < 3; ++c) {
        // Each colour is multiplied by its own alpha before mixing, as the layer does and as
        // ARGB32 stores it. Mixing straight colours would let the hue of a transparent end leak
        // into the ramp.
        const double p0 = channel(g.inner, 8 * c) * a0, p1 = channel(g.outer, 8 * c) * a1;
        out[1 + c] = p0 + (p1 - p0) * t;
      }
      // Rounds to the nearest level instead of cutting off, which would darken the reference by up
      // to one level.
      auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
      reinterpret_cast<uint32_t *>(data + j * stride)[i] =
          (byte(out[0]) << 24) | (byte(out[1]) << 16) | (byte(out[2]) << 8) | byte(out[3]);
    }
  cairo_surface_mark_dirty(img);
  cairo_pattern_t *pat = cairo_pattern_create_for_surface(img);
  // The pattern holds its own reference to the surface, so giving up this one leaves destroying
  // the pattern as the caller's whole duty.
  cairo_surface_destroy(img);
  cairo_matrix_t m;
  // A pattern matrix leads from user space to the image, the reverse of a drawing transform.
  // Scaling by g_dpr cancels the context's own scale, so texels and device pixels coincide.
  cairo_matrix_init_scale(&m, g_dpr, g_dpr);
  cairo_pattern_set_matrix(pat, &m);
  // With texels exactly on pixels nothing should be interpolated; nearest passes the computed
  // values through unchanged.
  cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  return pat;
}

// A simple concave outline: an arrow pointing right, with a notch at its tail.
constexpr float kArrow[][2] = {{10, 36}, {50, 36}, {50, 14}, {86, 48}, {50, 82}, {50, 60}, {10, 60}, {26, 48}};

// The loop starts at the first point again, which adds an edge of no length after the move.
// arrow_cairo() does the same, so the outlines agree point for point.
void arrow_vg(vg::Context *ctx, vg::CommandListHandle cl) {
  vg::clBeginPath(ctx, cl);
  vg::clMoveTo(ctx, cl, kArrow[0][0], kArrow[0][1]);
  for (const auto &p : kArrow) vg::clLineTo(ctx, cl, p[0], p[1]);
  vg::clClosePath(ctx, cl);
}

// Builds the path alone, so that callers can fill it in their own colour and rule: fill_shape()
// for two rows and layered_paints directly.
void arrow_cairo(cairo_t *cr) {
  cairo_new_path(cr);
  cairo_move_to(cr, kArrow[0][0], kArrow[0][1]);
  for (const auto &p : kArrow) cairo_line_to(cr, p[0], p[1]);
  cairo_close_path(cr);
}

// Builds the table that ShapesMatchCairo walks through. The lambdas capture the colours and the
// two box gradients by value, because these locals are gone by the time a shape is drawn; arrays
// they use by name are static instead. To add a shape, push a row whose two sides use the same
// numbers.
std::vector<Shape> shapes() {
  const vg::Color red = vg::color_rgba(230, 40, 40), blue = vg::color_rgba(40, 90, 230),
                  green = vg::color_rgba(40, 200, 90), white = vg::color_rgba(255, 255, 255);
  std::vector<Shape> s;
  s.push_back({"rect",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clBeginPath(c, cl);
                 // The edges lie between pixels on purpose: at 1x the left one at 10.3 covers 0.7
                 // of pixel column 10, so the antialiased borders are compared too.
                 vg::clRect(c, cl, 10.3f, 12.7f, 60.5f, 40.2f);
                 vg::clFillPath(c, cl, red, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 cairo_rectangle(cr, 10.3, 12.7, 60.5, 40.2);
                 cairo_color(cr, red);
                 cairo_fill(cr);
               }});
  s.push_back({"rounded_rect",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clBeginPath(c, cl);
                 vg::clRoundedRect(c, cl, 8, 10, 70, 50, 12);
                 vg::clFillPath(c, cl, blue, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 rounded_rect_cairo(cr, 8, 10, 70, 50, 12);
                 cairo_color(cr, blue);
                 cairo_fill(cr);
               }});
  s.push_back({"rounded_rect_four_radii",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clBeginPath(c, cl);
                 // The radii go clockwise from the top left, in the order of the array r on
                 // Cairo's side.
                 vg::clRoundedRectVarying(c, cl, 8, 10, 70, 60, 0, 20, 6, 30);
                 vg::clFillPath(c, cl, green, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 // rounded_rect_cairo() does not shrink radii that are too big for a side, so they
                 // must fit: here the right side of 60 holds 20 + 6 and the bottom of 70 holds 6 +
                 // 30.
                 const double r[4] = {0, 20, 6, 30};
                 rounded_rect_cairo(cr, 8, 10, 70, 60, r);
                 cairo_color(cr, green);
                 cairo_fill(cr);
               }});
  s.push_back({"circle",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clBeginPath(c, cl);
                 vg::clCircle(c, cl, 47.5f, 45.2f, 33.3f);
                 vg::clFillPath(c, cl, white, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, 47.5, 45.2, 33.3, 0, 2 * kPi);
                 cairo_color(cr, white);
                 cairo_fill(cr);
               }});
  // The same outline by both rules; the pentagon in the middle must be red in the first and
  // background in the second.
  s.push_back(fill_shape("star_nonzero", star_vg, star_cairo, red, false));
  s.push_back(fill_shape("star_even_odd", star_vg, star_cairo, green, true));
  s.push_back({"ring_with_hole",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clBeginPath(c, cl);
                 // The outer circle turns clockwise and the inner one the other way, so their
                 // windings cancel to 0 inside the inner circle and the non-zero rule leaves the
                 // hole. With equal directions the sum would be 2 and the disc would be full.
                 vg::clArc(c, cl, 48, 48, 38, 0, 2 * kPi, vg::Winding::CW);
                 vg::clClosePath(c, cl);
                 // Starts a new sub-path exactly where the inner arc begins, at angle 0 and radius
                 // 20, so that no line joins the two circles.
                 vg::clMoveTo(c, cl, 48 + 20, 48);
                 vg::clArc(c, cl, 48, 48, 20, 0, -2 * kPi, vg::Winding::CCW);
                 vg::clClosePath(c, cl);
                 vg::clFillPath(c, cl, blue, vg::FillFlags::ConcaveNonZeroAA);
               },
               [=](cairo_t *cr) {
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, 48, 48, 38, 0, 2 * kPi);
                 cairo_close_path(cr);
                 cairo_move_to(cr, 48 + 20, 48);
                 // The end angle is below the start, so cairo_arc_negative() takes it as it is and
                 // turns once round. No fill rule is set because Cairo's default is the non-zero
                 // one.
                 cairo_arc_negative(cr, 48, 48, 20, 0, -2 * kPi);
                 cairo_close_path(cr);
                 cairo_color(cr, blue);
                 cairo_fill(cr);
               }});
  // Three caps by three joins give nine rows over the same zigzag, so a failing row points to one
  // combination.
  for (auto cap : {vg::LineCap::Butt, vg::LineCap::Round, vg::LineCap::Square})
    for (auto join : {vg::LineJoin::Miter, vg::LineJoin::Round, vg::LineJoin::Bevel}) {
      static std::vector<std::string> names;
      names.push_back(std::string("stroke_") + (cap == vg::LineCap::Butt ? "butt" : cap == vg::LineCap::Round ? "round" : "square") +
                      "_" + (join == vg::LineJoin::Miter ? "miter" : join == vg::LineJoin::Round ? "round" : "bevel"));
      s.push_back(stroke_shape(names.back().c_str(), cap, join));
    }
  s.push_back({"thin_closed_stroke",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clBeginPath(c, cl);
                 // A line of width 1 centred on 10.5 covers 10 to 11, one whole pixel at 1x and
                 // two at 2x. Here an outline that is shifted or smeared by half a pixel shows at
                 // once.
                 vg::clRect(c, cl, 10.5f, 10.5f, 70, 60);
                 vg::clStrokePath(c, cl, white, 1.0f, vg::StrokeFlags::ButtMiterAA);
               },
               [=](cairo_t *cr) {
                 cairo_rectangle(cr, 10.5, 10.5, 70, 60);
                 // Cap and join are not set, as butt and miter are Cairo's defaults.
                 cairo_set_line_width(cr, 1.0);
                 cairo_color(cr, white);
                 cairo_stroke(cr);
               }});
  s.push_back({"arc_clockwise",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clBeginPath(c, cl);
                 // With y pointing down, clockwise means growing angles, so this matches
                 // cairo_arc() from 0.3 to 2.5, a sweep of 2.2 radians.
                 vg::clArc(c, cl, 48, 48, 30, 0.3f, 2.5f, vg::Winding::CW);
                 vg::clStrokePath(c, cl, red, 5.0f, vg::StrokeFlags::ButtMiterAA);
               },
               [=](cairo_t *cr) {
                 cairo_new_path(cr);
                 cairo_arc(cr, 48, 48, 30, 0.3, 2.5);
                 cairo_set_line_width(cr, 5.0);
                 cairo_color(cr, red);
                 cairo_stroke(cr);
               }});
  s.push_back({"arc_counter_clockwise",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clBeginPath(c, cl);
                 vg::clMoveTo(c, cl, 10, 10);
                 // The arc continues the path begun at (10, 10), so a straight line leads to its
                 // start near (76.7, 56.9) and the corner there gets a round join. Going
                 // counter-clockwise, the end 2.5 is reached as 2.5 - 2 pi, about -3.78, so the
                 // arc takes the long way of some 4.08 radians.
                 vg::clArc(c, cl, 48, 48, 30, 0.3f, 2.5f, vg::Winding::CCW);
                 vg::clStrokePath(c, cl, green, 4.0f, vg::StrokeFlags::RoundRoundAA);
               },
               [=](cairo_t *cr) {
                 cairo_new_path(cr);
                 cairo_move_to(cr, 10, 10);
                 // Cairo lowers the end angle by whole turns until it is below the start, which
                 // gives the same long way round.
                 cairo_arc_negative(cr, 48, 48, 30, 0.3, 2.5);
                 cairo_set_line_width(cr, 4.0);
                 cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                 cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                 cairo_color(cr, green);
                 cairo_stroke(cr);
               }});
  s.push_back({"linear_gradient",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::GradientHandle g = vg::clCreateLinearGradient(c, cl, 10, 20, 80, 60, red, blue);
                 vg::clBeginPath(c, cl);
                 vg::clRect(c, cl, 5, 5, 86, 86);
                 // The gradient handle is made in this command list and used by a fill in the same
                 // list. The rectangle reaches past both ends of the gradient line, so the padding
                 // is tested as well.
                 vg::clFillPath(c, cl, g, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 cairo_pattern_t *p = cairo_gradient_stops(cairo_pattern_create_linear(10, 20, 80, 60), red, blue);
                 cairo_rectangle(cr, 5, 5, 86, 86);
                 cairo_set_source(cr, p);
                 cairo_fill(cr);
                 cairo_pattern_destroy(p);
               }});
  s.push_back({"radial_gradient",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 // The literals have red in the lowest byte: 0xFF0000FF is opaque red and
                 // 0xFFFF0000 opaque blue. The circle's radius of 44 exceeds the gradient's 40,
                 // which leaves a rim of 4 units in the pure outer colour.
                 vg::GradientHandle g = vg::clCreateRadialGradient(c, cl, 48, 48, 0, 40, 0xFF0000FFu, 0xFFFF0000u);
                 vg::clBeginPath(c, cl);
                 vg::clCircle(c, cl, 48, 48, 44);
                 vg::clFillPath(c, cl, g, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 cairo_pattern_t *p = cairo_gradient_stops(cairo_pattern_create_radial(48, 48, 0, 48, 48, 40),
                                                           0xFF0000FFu, 0xFFFF0000u);
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, 48, 48, 44, 0, 2 * kPi);
                 cairo_set_source(cr, p);
                 cairo_fill(cr);
                 cairo_pattern_destroy(p);
               }});
  // Cairo has no box gradient: its reference is the blurred rounded box worked out per
  // sample on a fine grid, which Cairo then fills the shape with.
  s.push_back({"box_gradient",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::GradientHandle g = vg::clCreateBoxGradient(c, cl, 24, 28, 48, 40, 10, 16, red, blue);
                 vg::clBeginPath(c, cl);
                 vg::clRoundedRect(c, cl, 6, 6, 84, 84, 12);
                 vg::clFillPath(c, cl, g, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 // Eight samples per user unit, 768 a side. That is four per device pixel in each
                 // direction at 2x, so one surface serves both scales and g_dpr is not needed
                 // here.
                 constexpr int k_fine = 8, n = kSize * k_fine;
                 cairo_surface_t *paint = cairo_image_surface_create(CAIRO_FORMAT_RGB24, n, n);
                 uint8_t *data = cairo_image_surface_get_data(paint);
                 const int stride = cairo_image_surface_get_stride(paint);
                 // The numbers of the gradient above, rewritten as centre and half sizes: 24 + 48
                 // / 2 and 28 + 40 / 2 give (48, 48), with half sizes 24 and 20. They must follow
                 // any change to the call on the layer's side.
                 const float cx = 24 + 24, cy = 28 + 20, ex = 24, ey = 20, radius = 10, feather = 16;
                 for (int j = 0; j < n; ++j)
                   for (int i = 0; i < n; ++i) {
                     const float dx = std::abs((i + 0.5f) / k_fine - cx) - (ex - radius);
                     const float dy = std::abs((j + 0.5f) / k_fine - cy) - (ey - radius);
                     const float d = std::min(std::max(dx, dy), 0.0f) +
                                     std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) - radius;
                     // The ramp is centred on the edge: near (72, 48) dx is 24 - 14 = 10 and dy is
                     // -10, so d = 10 - 10 = 0 and t = 8 / 16 = 0.5.
                     const float t = std::clamp((d + feather * 0.5f) / feather, 0.0f, 1.0f);
                     // Both colours are opaque, so mixing the bytes directly equals the
                     // premultiplied mix, and an RGB24 surface without alpha is enough. Red's 230
                     // and blue's 40 meet at 135 for t = 0.5.
                     auto mix = [t](int a, int b) { return uint32_t(std::lround(a + (b - a) * t)); };
                     reinterpret_cast<uint32_t *>(data + j * stride)[i] =
                         mix(vg::color_r(red), vg::color_r(blue)) << 16 | mix(vg::color_g(red), vg::color_g(blue)) << 8 |
                         mix(vg::color_b(red), vg::color_b(blue));
                   }
                 cairo_surface_mark_dirty(paint);
                 cairo_pattern_t *p = cairo_pattern_create_for_surface(paint);
                 cairo_matrix_t m;
                 // From user units to samples, so that unit 1 reads sample 8; the pattern matrix
                 // runs in this direction.
                 cairo_matrix_init_scale(&m, k_fine, k_fine);
                 cairo_pattern_set_matrix(p, &m);
                 cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
                 rounded_rect_cairo(cr, 6, 6, 84, 84, 12);
                 cairo_set_source(cr, p);
                 cairo_fill(cr);
                 // The context took its own reference when the pattern became the source, so
                 // pattern and surface can both be given up here.
                 cairo_pattern_destroy(p);
                 cairo_surface_destroy(paint);
               }});
  s.push_back({"gradient_stroke",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 // The line is horizontal, so the colour depends on x alone and runs along the
                 // zigzag whatever its height.
                 vg::GradientHandle g = vg::clCreateLinearGradient(c, cl, 10, 0, 86, 0, green, red);
                 zigzag_vg(c, cl);
                 vg::clStrokePath(c, cl, g, 6.0f, vg::StrokeFlags::ButtRoundAA);
               },
               [=](cairo_t *cr) {
                 cairo_pattern_t *p = cairo_gradient_stops(cairo_pattern_create_linear(10, 0, 86, 0), green, red);
                 zigzag_cairo(cr);
                 cairo_set_line_width(cr, 6.0);
                 cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                 cairo_set_source(cr, p);
                 cairo_stroke(cr);
                 cairo_pattern_destroy(p);
               }});
  s.push_back({"image_pattern",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 // The pattern's box is the 64 unit square at (16, 16), not turned. With 8 texels
                 // across, one texel spans 8 units, so the filtering between texels fills most of
                 // the picture. White as the fill colour leaves the image's colours as they are.
                 vg::ImagePatternHandle p = vg::clCreateImagePattern(c, cl, 16, 16, 64, 64, 0, g_image);
                 vg::clBeginPath(c, cl);
                 vg::clRoundedRect(c, cl, 16, 16, 64, 64, 8);
                 vg::clFillPath(c, cl, p, white, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 cairo_surface_t *img = cairo_test_image();
                 cairo_pattern_t *pat = cairo_pattern_create_for_surface(img);
                 cairo_matrix_t m;
                 // Cairo applies the translation, added last, first: (16, 16) moves to 0 and is
                 // scaled to texel 0, while (80, 80) becomes 64 * 8 / 64 = 8, the far edge of the
                 // image.
                 cairo_matrix_init_scale(&m, 8.0 / 64, 8.0 / 64);
                 cairo_matrix_translate(&m, -16, -16);
                 cairo_pattern_set_matrix(pat, &m);
                 // A surface pattern is transparent outside its image by default, and bilinear
                 // filtering would blend that into the outermost half texel. Padding repeats the
                 // edge texels instead.
                 cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
                 cairo_pattern_set_filter(pat, CAIRO_FILTER_BILINEAR);
                 rounded_rect_cairo(cr, 16, 16, 64, 64, 8);
                 cairo_set_source(cr, pat);
                 cairo_fill(cr);
                 cairo_pattern_destroy(pat);
                 cairo_surface_destroy(img);
               }});
  s.push_back({"scissor",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clSetScissor(c, cl, 20, 10, 50, 70);
                 // The first scissor spans x 20 to 70 and y 10 to 80, the second x 10 to 90 and y
                 // 30 to 70. Together they leave x 20 to 70 and y 30 to 70, the single rectangle
                 // (20, 30, 50, 40) to which Cairo is clipped.
                 vg::clIntersectScissor(c, cl, 10, 30, 80, 40);
                 vg::clBeginPath(c, cl);
                 vg::clCircle(c, cl, 48, 48, 40);
                 vg::clFillPath(c, cl, red, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 cairo_rectangle(cr, 20, 30, 50, 40);
                 cairo_clip(cr);
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, 48, 48, 40, 0, 2 * kPi);
                 cairo_color(cr, red);
                 cairo_fill(cr);
               }});
  s.push_back({"transforms",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clPushState(c, cl);
                 // The calls compose so that the last one acts first on a point: scale, then
                 // rotate, then translate. Cairo composes in the same way, so both sides list them
                 // in the same order; swapping rotation and the uneven scale would shear the
                 // square.
                 vg::clTransformTranslate(c, cl, 48, 48);
                 vg::clTransformRotate(c, cl, 0.5f);
                 vg::clTransformScale(c, cl, 1.5f, 0.8f);
                 vg::clBeginPath(c, cl);
                 vg::clRect(c, cl, -20, -20, 40, 40);
                 vg::clFillPath(c, cl, blue, vg::FillFlags::ConvexAA);
                 vg::clPopState(c, cl);
                 // Drawn after the pop, this small square must land upright at (4, 4); a transform
                 // left behind would carry it away.
                 vg::clBeginPath(c, cl);
                 vg::clRect(c, cl, 4, 4, 10, 10);
                 vg::clFillPath(c, cl, white, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 cairo_save(cr);
                 cairo_translate(cr, 48, 48);
                 cairo_rotate(cr, 0.5);
                 cairo_scale(cr, 1.5, 0.8);
                 cairo_rectangle(cr, -20, -20, 40, 40);
                 cairo_color(cr, blue);
                 cairo_fill(cr);
                 cairo_restore(cr);
                 cairo_rectangle(cr, 4, 4, 10, 10);
                 cairo_color(cr, white);
                 cairo_fill(cr);
               }});
  s.push_back({"global_alpha",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 // The global alpha multiplies each colour's own: the rectangle ends at 200 / 255
                 // * 0.5, about 0.39, and the circle at 0.5.
                 vg::clSetGlobalAlpha(c, cl, 0.5f);
                 vg::clBeginPath(c, cl);
                 vg::clRect(c, cl, 10, 10, 60, 60);
                 vg::clFillPath(c, cl, vg::color_set_alpha(white, 200), vg::FillFlags::ConvexAA);
                 vg::clBeginPath(c, cl);
                 vg::clCircle(c, cl, 60, 60, 25);
                 vg::clFillPath(c, cl, red, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 // The group is drawn apart and then painted once at 0.5, which multiplies the
                 // source alpha of this one rectangle. The circle is left out of the group,
                 // because it must blend over the finished rectangle where they overlap.
                 cairo_push_group(cr);
                 cairo_rectangle(cr, 10, 10, 60, 60);
                 cairo_color(cr, vg::color_set_alpha(white, 200));
                 cairo_fill(cr);
                 cairo_pop_group_to_source(cr);
                 cairo_paint_with_alpha(cr, 0.5);
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, 60, 60, 25, 0, 2 * kPi);
                 cairo_set_source_rgba(cr, 230 / 255.0, 40 / 255.0, 40 / 255.0, 0.5);
                 cairo_fill(cr);
               }});
  s.push_back(fill_shape("concave_simple", arrow_vg, arrow_cairo, red, false));
  // The arrow does not cross itself, so the even-odd rule must give the same area as the non-zero
  // one. At alpha 150 a pixel painted twice would come out stronger, which an opaque fill would
  // hide.
  s.push_back(fill_shape("concave_simple_translucent_even_odd", arrow_vg, arrow_cairo, vg::color_set_alpha(green, 150),
                         true));
  // A shadow under a panel, and a second box gradient beside it in the same batch.
  const BoxGradient shadow{14, 16, 50, 36, 6, 10, vg::color_rgba(0, 0, 0, 200), vg::color_rgba(0, 0, 0, 0)};
  // Opaque at both ends, so everything around it is solid blue. Its fill covers x 42 to 96 and y
  // 38 to 92 and overlaps the shadow's, which spans x 4 to 74 and y 6 to 62, so the two must be
  // drawn in order.
  const BoxGradient box{54, 50, 30, 30, 8, 12, red, blue};
  s.push_back({"box_gradient_shadow",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 for (const BoxGradient &g : {shadow, box}) {
                   vg::GradientHandle h = vg::clCreateBoxGradient(c, cl, g.x, g.y, g.w, g.h, g.r, g.feather, g.inner, g.outer);
                   vg::clBeginPath(c, cl);
                   // The rectangle is larger than the box by a whole feather on each side. The
                   // ramp ends at half of that, so it is never cut off.
                   vg::clRect(c, cl, g.x - g.feather, g.y - g.feather, g.w + 2 * g.feather, g.h + 2 * g.feather);
                   vg::clFillPath(c, cl, h, vg::FillFlags::ConvexAA);
                 }
               },
               [=](cairo_t *cr) {
                 // Repeats the sum by which the test sizes the canvas, 96 or 192, since the
                 // callback is not told the size in pixels.
                 const int px = int(std::lround(kSize * g_dpr));
                 for (const BoxGradient &g : {shadow, box}) {
                   cairo_pattern_t *p = cairo_box_gradient(g, px);
                   cairo_rectangle(cr, g.x - g.feather, g.y - g.feather, g.w + 2 * g.feather, g.h + 2 * g.feather);
                   cairo_set_source(cr, p);
                   cairo_fill(cr);
                   cairo_pattern_destroy(p);
                 }
               }});
  s.push_back({"image_pattern_turned_stroke",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 // The image is turned by 0.7 radians about the pattern's origin (48, 8). The ring
                 // reaches beyond the image, so clamping at its edge is compared as well.
                 vg::ImagePatternHandle p = vg::clCreateImagePattern(c, cl, 48, 8, 56, 56, 0.7f, g_image);
                 vg::clBeginPath(c, cl);
                 vg::clCircle(c, cl, 48, 48, 30);
                 vg::clStrokePath(c, cl, p, vg::color_rgba(255, 255, 255, 220), 10.0f, vg::StrokeFlags::ButtMiterAA);
               },
               [=](cairo_t *cr) {
                 cairo_surface_t *img = cairo_test_image();
                 cairo_pattern_t *pat = cairo_pattern_create_for_surface(img);
                 cairo_matrix_t m;  // user -> image: undo the placement, then 56 units to 8 texels
                 cairo_matrix_init_scale(&m, 8.0 / 56, 8.0 / 56);
                 // The steps are written in reverse of their effect: a point is first moved by
                 // (-48, -8), then turned back by 0.7, then scaled. Turning before moving would
                 // rotate about the wrong point.
                 cairo_matrix_rotate(&m, -0.7);
                 cairo_matrix_translate(&m, -48, -8);
                 cairo_pattern_set_matrix(pat, &m);
                 cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
                 cairo_pattern_set_filter(pat, CAIRO_FILTER_BILINEAR);
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, 48, 48, 30, 0, 2 * kPi);
                 cairo_set_line_width(cr, 10.0);
                 // A surface pattern has no opacity of its own, so the alpha of 220 from the
                 // layer's colour is applied by painting a group. The path and the line width set
                 // before the push carry over into the group.
                 cairo_push_group(cr);
                 cairo_set_source(cr, pat);
                 cairo_stroke(cr);
                 cairo_pop_group_to_source(cr);
                 cairo_paint_with_alpha(cr, 220 / 255.0);
                 cairo_pattern_destroy(pat);
                 cairo_surface_destroy(img);
               }});
  // Paints, colours and fills drawn over one another: batching must keep their order.
  s.push_back({"layered_paints",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::GradientHandle g = vg::clCreateLinearGradient(c, cl, 0, 10, 0, 80, red, blue);
                 vg::clBeginPath(c, cl);
                 vg::clRect(c, cl, 8, 8, 60, 60);
                 vg::clFillPath(c, cl, g, vg::FillFlags::ConvexAA);
                 vg::clBeginPath(c, cl);
                 vg::clCircle(c, cl, 50, 50, 24);
                 // Translucent, so the gradient beneath shows through; drawn in the wrong order,
                 // the overlap would have another colour.
                 vg::clFillPath(c, cl, vg::color_set_alpha(green, 180), vg::FillFlags::ConvexAA);
                 // Towards a transparent white: the layer mixes premultiplied colours, Cairo straight ones,
                 // and with one colour the two agree.
                 vg::GradientHandle r = vg::clCreateRadialGradient(c, cl, 60, 60, 0, 26, white, vg::color_set_alpha(white, 0));
                 vg::clBeginPath(c, cl);
                 vg::clRect(c, cl, 30, 30, 60, 60);
                 vg::clFillPath(c, cl, r, vg::FillFlags::ConvexAA);
                 // A concave fill between convex ones, over the gradient and the circle: the
                 // switch in the way of filling must not disturb the order.
                 arrow_vg(c, cl);
                 vg::clFillPath(c, cl, vg::color_set_alpha(blue, 120), vg::FillFlags::ConcaveNonZeroAA);
                 vg::clBeginPath(c, cl);
                 vg::clRect(c, cl, 4, 70, 20, 20);  // apart from the rest: may join the circle's batch
                 vg::clFillPath(c, cl, white, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 cairo_pattern_t *g = cairo_gradient_stops(cairo_pattern_create_linear(0, 10, 0, 80), red, blue);
                 // Cairo paints at once and in call order, so this side is plain painter's order.
                 // The steps must be listed as they are on the layer's side.
                 cairo_rectangle(cr, 8, 8, 60, 60);
                 cairo_set_source(cr, g);
                 cairo_fill(cr);
                 cairo_pattern_destroy(g);
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, 50, 50, 24, 0, 2 * kPi);
                 cairo_color(cr, vg::color_set_alpha(green, 180));
                 cairo_fill(cr);
                 cairo_pattern_t *r =
                     cairo_gradient_stops(cairo_pattern_create_radial(60, 60, 0, 60, 60, 26), white, vg::color_set_alpha(white, 0));
                 cairo_rectangle(cr, 30, 30, 60, 60);
                 cairo_set_source(cr, r);
                 cairo_fill(cr);
                 cairo_pattern_destroy(r);
                 arrow_cairo(cr);
                 cairo_color(cr, vg::color_set_alpha(blue, 120));
                 cairo_fill(cr);
                 cairo_rectangle(cr, 4, 70, 20, 20);
                 cairo_color(cr, white);
                 cairo_fill(cr);
               }});
  // Shapes drawn as one quad, their coverage from a signed distance.
  s.push_back({"quad_shapes_rotated",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clPushState(c, cl);
                 vg::clTransformTranslate(c, cl, 48, 48);
                 vg::clTransformRotate(c, cl, 0.6f);
                 // The scale is the same in both directions, so circles and corner arcs stay
                 // circular under the rotation; the uneven case is the next shape.
                 vg::clTransformScale(c, cl, 1.3f, 1.3f);
                 vg::clBeginPath(c, cl);
                 vg::clRoundedRectVarying(c, cl, -28, -20, 56, 40, 0, 12, 4, 16);
                 vg::clFillPath(c, cl, blue, vg::FillFlags::ConvexAA);
                 vg::clBeginPath(c, cl);
                 vg::clEllipse(c, cl, 0, 0, 14, 7);
                 vg::clFillPath(c, cl, white, vg::FillFlags::ConvexAA);
                 vg::clPopState(c, cl);
               },
               [=](cairo_t *cr) {
                 cairo_save(cr);
                 cairo_translate(cr, 48, 48);
                 cairo_rotate(cr, 0.6);
                 cairo_scale(cr, 1.3, 1.3);
                 const double r[4] = {0, 12, 4, 16};
                 rounded_rect_cairo(cr, -28, -20, 56, 40, r);
                 cairo_color(cr, blue);
                 cairo_fill(cr);
                 cairo_save(cr);
                 // Cairo has no ellipse call: a unit circle is built under a scale of 14 by 7.
                 // Path points are transformed as they are added, so undoing the scale before the
                 // fill keeps the ellipse.
                 cairo_scale(cr, 14, 7);
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
                 cairo_restore(cr);
                 cairo_color(cr, white);
                 cairo_fill(cr);
                 cairo_restore(cr);
               }});
  s.push_back({"quad_shapes_non_uniform_scale",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clPushState(c, cl);
                 vg::clTransformTranslate(c, cl, 48, 48);
                 vg::clTransformRotate(c, cl, 0.4f);
                 // Stretches x and squeezes y, so that round corners become elliptic and a
                 // distance measured in the shape's own space no longer equals one on the screen.
                 vg::clTransformScale(c, cl, 1.6f, 0.7f);
                 vg::clBeginPath(c, cl);
                 vg::clRoundedRect(c, cl, -25, -30, 50, 60, 10);
                 vg::clFillPath(c, cl, green, vg::FillFlags::ConvexAA);
                 vg::clBeginPath(c, cl);
                 vg::clCircle(c, cl, 0, 0, 12);
                 vg::clStrokePath(c, cl, red, 3.0f, vg::StrokeFlags::ButtMiterAA);
                 vg::clPopState(c, cl);
               },
               [=](cairo_t *cr) {
                 cairo_save(cr);
                 cairo_translate(cr, 48, 48);
                 cairo_rotate(cr, 0.4);
                 cairo_scale(cr, 1.6, 0.7);
                 rounded_rect_cairo(cr, -25, -30, 50, 60, 10);
                 cairo_color(cr, green);
                 cairo_fill(cr);
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, 0, 0, 12, 0, 2 * kPi);
                 cairo_restore(cr);  // the pen in user space of the identity, as the layer scales it by the mean
                 // sqrt(1.6 * 0.7) is about 1.058, which makes the pen about 3.17 units wide. The
                 // circle was added under the transform and is an ellipse, yet its line is equally
                 // wide all round.
                 cairo_set_line_width(cr, 3.0 * std::sqrt(1.6 * 0.7));
                 cairo_color(cr, red);
                 cairo_stroke(cr);
               }});
  s.push_back({"quad_strokes",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clBeginPath(c, cl);
                 vg::clRect(c, cl, 8.5f, 8.5f, 36, 30);
                 vg::clStrokePath(c, cl, white, 3.0f, vg::StrokeFlags::ButtMiterAA);
                 vg::clBeginPath(c, cl);
                 // Starting at (88, 38) and going back by 36 and 30, it covers the same area as
                 // Cairo's rectangle (52, 8, 36, 30).
                 vg::clRect(c, cl, 88, 38, -36, -30);  // of negative size
                 vg::clStrokePath(c, cl, green, 4.0f, vg::StrokeFlags::ButtRoundAA);
                 vg::clBeginPath(c, cl);
                 vg::clRoundedRect(c, cl, 8, 50, 40, 38, 9);
                 vg::clStrokePath(c, cl, red, 2.5f, vg::StrokeFlags::ButtMiterAA);
                 vg::clBeginPath(c, cl);
                 vg::clCircle(c, cl, 70, 68, 16);
                 vg::clStrokePath(c, cl, blue, 5.0f, vg::StrokeFlags::ButtMiterAA);
                 vg::clBeginPath(c, cl);
                 vg::clCircle(c, cl, 70, 68, 6);
                 // Thinner than a pixel at 1x and 1.2 pixels wide at 2x: the line has to grow
                 // fainter in proportion and not vanish or be drawn a full pixel wide.
                 vg::clStrokePath(c, cl, white, 0.6f, vg::StrokeFlags::ButtMiterAA);
               },
               [=](cairo_t *cr) {
                 cairo_set_line_width(cr, 3.0);
                 cairo_rectangle(cr, 8.5, 8.5, 36, 30);
                 cairo_color(cr, white);
                 cairo_stroke(cr);
                 cairo_set_line_width(cr, 4.0);
                 cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                 cairo_rectangle(cr, 52, 8, 36, 30);
                 cairo_color(cr, green);
                 cairo_stroke(cr);
                 // The round join belonged to the green rectangle; the context keeps it until it
                 // is set back.
                 cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
                 cairo_set_line_width(cr, 2.5);
                 rounded_rect_cairo(cr, 8, 50, 40, 38, 9);
                 cairo_color(cr, red);
                 cairo_stroke(cr);
                 cairo_set_line_width(cr, 5.0);
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, 70, 68, 16, 0, 2 * kPi);
                 cairo_color(cr, blue);
                 cairo_stroke(cr);
                 cairo_set_line_width(cr, 0.6);
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, 70, 68, 6, 0, 2 * kPi);
                 cairo_color(cr, white);
                 cairo_stroke(cr);
               }});
  s.push_back({"quad_gradient_scissor_alpha",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clSetScissor(c, cl, 6, 14, 70, 64);
                 vg::clSetGlobalAlpha(c, cl, 0.6f);
                 const vg::GradientHandle g = vg::clCreateLinearGradient(c, cl, 10, 10, 80, 80, red, blue);
                 vg::clBeginPath(c, cl);
                 vg::clRoundedRect(c, cl, 10, 10, 76, 76, 14);
                 vg::clFillPath(c, cl, g, vg::FillFlags::ConvexAA);
                 // No new path is begun: the stroke uses the path that has just been filled, so
                 // the layer must keep it after a fill.
                 vg::clStrokePath(c, cl, white, 2.0f, vg::StrokeFlags::ButtMiterAA);
                 // The gradient starts at radius 4, so the middle is plain white up to there and
                 // the ramp takes the remaining 16 units.
                 const vg::GradientHandle rg = vg::clCreateRadialGradient(c, cl, 48, 48, 4, 20, white, green);
                 vg::clBeginPath(c, cl);
                 vg::clCircle(c, cl, 48, 48, 20);
                 vg::clFillPath(c, cl, rg, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 cairo_rectangle(cr, 6, 14, 70, 64);
                 cairo_clip(cr);
                 // The group lets the alpha of 0.6 act on a gradient, which carries none of its
                 // own. The clip set before it holds for all three draws.
                 cairo_push_group(cr);
                 cairo_pattern_t *g = cairo_gradient_stops(cairo_pattern_create_linear(10, 10, 80, 80), red, blue);
                 rounded_rect_cairo(cr, 10, 10, 76, 76, 14);
                 cairo_set_source(cr, g);
                 cairo_fill(cr);
                 cairo_pattern_destroy(g);
                 cairo_pop_group_to_source(cr);
                 cairo_paint_with_alpha(cr, 0.6);  // global alpha applies to each draw alone
                 // cairo_fill() has consumed the path, so it is built again for the stroke.
                 rounded_rect_cairo(cr, 10, 10, 76, 76, 14);
                 cairo_set_line_width(cr, 2.0);
                 cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
                 cairo_stroke(cr);
                 cairo_push_group(cr);
                 cairo_pattern_t *rg = cairo_gradient_stops(cairo_pattern_create_radial(48, 48, 4, 48, 48, 20), white, green);
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, 48, 48, 20, 0, 2 * kPi);
                 cairo_set_source(cr, rg);
                 cairo_fill(cr);
                 cairo_pattern_destroy(rg);
                 cairo_pop_group_to_source(cr);
                 cairo_paint_with_alpha(cr, 0.6);
               }});
  // Arcs that are a whole path, drawn as quads: round caps, butt caps past half a turn, a
  // counter-clockwise one under a rotation, a thin full ring.
  s.push_back({"arcs_alone",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clBeginPath(c, cl);
                 // A sweep of 3.2 radians, just past half a turn, where a test for the open side
                 // of the arc that assumes less than pi would go wrong.
                 vg::clArc(c, cl, 30, 30, 18, -2.8f, 0.4f, vg::Winding::CW);
                 vg::clStrokePath(c, cl, green, 5.0f, vg::StrokeFlags::RoundRoundAA);
                 vg::clBeginPath(c, cl);
                 vg::clArc(c, cl, 66, 30, 16, 0.5f, 5.2f, vg::Winding::CW);
                 vg::clStrokePath(c, cl, red, 3.0f, vg::StrokeFlags::ButtMiterAA);
                 vg::clPushState(c, cl);
                 vg::clTransformTranslate(c, cl, 30, 68);
                 vg::clTransformRotate(c, cl, 0.7f);
                 vg::clBeginPath(c, cl);
                 // Counter-clockwise from 1.0 down to -1.2, a sweep of 2.2 radians, with the
                 // rotation turning both ends by a further 0.7.
                 vg::clArc(c, cl, 0, 0, 16, 1.0f, -1.2f, vg::Winding::CCW);
                 vg::clStrokePath(c, cl, blue, 4.0f, vg::StrokeFlags::ButtMiterAA);
                 vg::clPopState(c, cl);
                 vg::clBeginPath(c, cl);
                 vg::clArc(c, cl, 68, 70, 14, 0, 2 * kPi, vg::Winding::CW);
                 vg::clStrokePath(c, cl, white, 1.0f, vg::StrokeFlags::ButtMiterAA);
               },
               [=](cairo_t *cr) {
                 cairo_new_path(cr);
                 cairo_arc(cr, 30, 30, 18, -2.8, 0.4);
                 cairo_set_line_width(cr, 5.0);
                 cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                 cairo_color(cr, green);
                 cairo_stroke(cr);
                 // Back to butt for the remaining arcs; the round cap would lengthen them. The
                 // stroke has emptied the path, so the next arc starts without a joining line.
                 cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                 cairo_arc(cr, 66, 30, 16, 0.5, 5.2);
                 cairo_set_line_width(cr, 3.0);
                 cairo_color(cr, red);
                 cairo_stroke(cr);
                 cairo_save(cr);
                 cairo_translate(cr, 30, 68);
                 cairo_rotate(cr, 0.7);
                 cairo_arc_negative(cr, 0, 0, 16, 1.0, -1.2);
                 // The path is already transformed, and a rotation does not change the pen, so
                 // stroking after the restore gives the same line.
                 cairo_restore(cr);
                 cairo_set_line_width(cr, 4.0);
                 cairo_color(cr, blue);
                 cairo_stroke(cr);
                 cairo_arc(cr, 68, 70, 14, 0, 2 * kPi);
                 cairo_set_line_width(cr, 1.0);
                 cairo_color(cr, white);
                 cairo_stroke(cr);
               }});
  // A thin polyline of gentle and sharp turns: round joins, the gentle ones drawn as miters.
  static const float wave[][2] = {{8, 50}, {18, 34}, {28, 26}, {38, 34}, {48, 50}, {58, 66}, {68, 72}, {78, 62}, {88, 40}};
  s.push_back({"thin_polyline_round_joins",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 vg::clBeginPath(c, cl);
                 // The count is in points, not floats: nine pairs, read through a pointer to the
                 // first coordinate.
                 vg::clPolyline(c, cl, &wave[0][0], 9);
                 vg::clStrokePath(c, cl, white, 2.0f, vg::StrokeFlags::ButtRoundAA);
               },
               [=](cairo_t *cr) {
                 cairo_new_path(cr);
                 cairo_move_to(cr, wave[0][0], wave[0][1]);
                 for (int i = 1; i < 9; ++i) cairo_line_to(cr, wave[i][0], wave[i][1]);
                 cairo_set_line_width(cr, 2.0);
                 cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                 cairo_color(cr, white);
                 cairo_stroke(cr);
               }});
  // Linear runs through evenly spaced stops: a translucent track (one alpha, where mixing
  // premultiplied and straight colours agree) and a stroke of a path.
  static const vg::Color track[] = {vg::color_rgba(200, 40, 40, 150), vg::color_rgba(200, 200, 40, 150),
                                    vg::color_rgba(40, 200, 40, 150), vg::color_rgba(40, 200, 200, 150),
                                    vg::color_rgba(40, 40, 200, 150), vg::color_rgba(200, 40, 200, 150),
                                    vg::color_rgba(250, 250, 250, 150)};
  // Four colours put the stops at 0, 1/3, 2/3 and 1.
  static const vg::Color ramp[] = {green, white, red, blue};
  // Spreads n colours evenly from 0 to 1, as the layer does with an array. n must be at least 2,
  // because the offset is i / (n - 1): with 7 stops the second lies at 1/6. Like
  // cairo_gradient_stops() it returns its argument, which the caller destroys.
  auto cairo_stops = [](cairo_pattern_t *p, const vg::Color *c, int n) {
    for (int i = 0; i < n; ++i)
      cairo_pattern_add_color_stop_rgba(p, double(i) / (n - 1), vg::color_r(c[i]) / 255.0, vg::color_g(c[i]) / 255.0,
                                        vg::color_b(c[i]) / 255.0, vg::color_a(c[i]) / 255.0);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    return p;
  };
  s.push_back({"gradient_stops_track",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 // The gradient line has the length of the track, 80 units, so the seven colours
                 // lie about 13.3 units apart and the ends take the first and last one.
                 const vg::GradientHandle g = vg::clCreateLinearGradient(c, cl, 8, 0, 88, 0, track, 7);
                 vg::clBeginPath(c, cl);
                 vg::clRoundedRect(c, cl, 8, 36, 80, 24, 6);
                 vg::clFillPath(c, cl, g, vg::FillFlags::ConvexAA);
               },
               [=](cairo_t *cr) {
                 cairo_pattern_t *p = cairo_stops(cairo_pattern_create_linear(8, 0, 88, 0), track, 7);
                 rounded_rect_cairo(cr, 8, 36, 80, 24, 6);
                 cairo_set_source(cr, p);
                 cairo_fill(cr);
                 cairo_pattern_destroy(p);
               }});
  s.push_back({"gradient_stops_stroke",
               [=](vg::Context *c, vg::CommandListHandle cl) {
                 // The gradient runs diagonally, from the zigzag's start at (14, 70) to (82, 22),
                 // so the colour depends on both coordinates.
                 const vg::GradientHandle g = vg::clCreateLinearGradient(c, cl, 14, 70, 82, 22, ramp, 4);
                 zigzag_vg(c, cl);
                 vg::clStrokePath(c, cl, g, 6.0f, vg::StrokeFlags::ButtMiterAA);
               },
               [=](cairo_t *cr) {
                 cairo_pattern_t *p = cairo_stops(cairo_pattern_create_linear(14, 70, 82, 22), ramp, 4);
                 zigzag_cairo(cr);
                 cairo_set_line_width(cr, 6.0);
                 // The joins are miters here, so the layer's limit is needed again;
                 // gradient_stroke does without it because its joins are round.
                 cairo_set_miter_limit(cr, vg::kMiterLimit);
                 cairo_set_source(cr, p);
                 cairo_stroke(cr);
                 cairo_pattern_destroy(p);
               }});
  return s;
}

// Cairo's premultiplied ARGB32 of an opaque surface as RGBA bytes.
std::vector<uint8_t> cairo_render(const Shape &shape, float dpr, int px) {
  // Draws one shape in a picture of its own and returns it row by row without padding, top row
  // first, in the layout the test reads from the layer's canvas.
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
  cairo_t *cr = cairo_create(surface);
  // The value of kBackground. The paint is opaque and comes first, so the surface stays opaque
  // under whatever the shape blends on it and its premultiplied colours equal the straight ones.
  cairo_set_source_rgb(cr, 0x40 / 255.0, 0x40 / 255.0, 0x40 / 255.0);
  cairo_paint(cr);
  // Comes after the background and before the shape, so that the callbacks can draw in user units
  // at either scale.
  cairo_scale(cr, dpr, dpr);
  shape.cairo(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::vector<uint8_t> out(size_t(px) * px * 4);
  const uint8_t *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < px; ++y)
    for (int x = 0; x < px; ++x) {
      const uint32_t v = reinterpret_cast<const uint32_t *>(data + y * stride)[x];
      uint8_t *o = &out[(size_t(y) * px + x) * 4];
      // Takes the ARGB word apart by value, red from bit 16 and alpha from bit 24, which works in
      // either byte order.
      o[0] = uint8_t(v >> 16), o[1] = uint8_t(v >> 8), o[2] = uint8_t(v), o[3] = uint8_t(v >> 24);
    }
  cairo_surface_destroy(surface);
  return out;
}

// The parameter is the device pixel ratio. Each test gets its own graphics context, vector context
// and image.
class VgCairoTest : public ::testing::TestWithParam<float> {
 protected:
  // The order matters: the vector context needs OpenGL running, and the image needs the context.
  // The assertions stop the set-up at the first step that fails, with its reason.
  void SetUp() override {
    ASSERT_TRUE(vg_test::init_gl()) << "no OpenGL 4.5 through EGL";
    vg::ContextConfig config;
    config.shader_dir = vg_test::shader_dir();
    std::string error;
    ctx_ = vg::createContext(config, &error);
    ASSERT_NE(ctx_, nullptr) << error;
    const std::vector<uint8_t> px = test_image();
    g_image = vg::createImage(ctx_, 8, 8, vg::ImageFlags::None, px.data());
  }
  // The vector context goes first, while the graphics layer it draws through is still up.
  void TearDown() override {
    vg::destroyContext(ctx_);
    gfx::shutdown();
  }
  vg::Context *ctx_ = nullptr;
};

// For each shape, renders both pictures, compares them pixel by pixel and judges two figures: the
// mean difference, which tolerates small deviations along edges, and the count of wrong pixels in
// flat or slowly changing areas, which tolerates none.
TEST_P(VgCairoTest, ShapesMatchCairo) {
  const float dpr = GetParam();
  const int px = int(kSize * dpr);
  // Has to be set before any shape is drawn, as the box-gradient reference reads it.
  g_dpr = dpr;
  vg_test::Canvas canvas;
  ASSERT_TRUE(canvas.init(uint16_t(px), uint16_t(px)));
  for (const Shape &shape : shapes()) {
    // Adds the shape's name to the failure messages, as all shapes share one test.
    SCOPED_TRACE(shape.name);
    const std::vector<uint8_t> ours =
        canvas.render(ctx_, dpr, kBackground, [&](vg::CommandListHandle cl) { shape.vg(ctx_, cl); });
    const std::vector<uint8_t> ref = cairo_render(shape, dpr, px);
    auto at = [&](const std::vector<uint8_t> &img, int x, int y, int c) {
      return int(img[(size_t(y) * px + x) * 4 + c]);
    };
    // Compares exactly, and colour alone. A pixel that a shape happens to paint in this very grey
    // counts as untouched.
    auto background = [&](const std::vector<uint8_t> &img, int x, int y) {
      return at(img, x, y, 0) == 0x40 && at(img, x, y, 1) == 0x40 && at(img, x, y, 2) == 0x40;
    };
    // Pixels the shape touches in either picture; of those, the ones deep inside Cairo's
    // (their 5x5 neighbourhood unchanged from the centre) must match.
    double sum = 0;
    long touched = 0, wrong_inside = 0;
    for (int y = 0; y < px; ++y)
      for (int x = 0; x < px; ++x) {
        // Skipped when both pictures show background. A pixel painted by one renderer and not by
        // the other is kept, so a missing or misplaced shape is counted in full.
        if (background(ours, x, y) && background(ref, x, y)) continue;
        ++touched;
        int diff = 0;
        for (int c = 0; c < 3; ++c) {
          const int d = std::abs(at(ours, x, y, c) - at(ref, x, y, c));
          sum += d;
          diff = std::max(diff, d);
        }
        // The outermost two pixels are left out, so that the 5x5 neighbourhood below stays within
        // the picture.
        bool inside = x >= 2 && y >= 2 && x < px - 2 && y < px - 2;
        for (int dy = -2; dy <= 2 && inside; ++dy)
          for (int dx = -2; dx <= 2 && inside; ++dx)
            for (int c = 0; c < 3 && inside; ++c)
              inside = std::abs(at(ref, x + dx, y + dy, c) - at(ref, x, y, c)) <= 12 && !background(ref, x + dx, y + dy);
        // Takes the worst channel, and lets 3 levels pass for rounding and for differences in
        // filtering.
        if (inside && diff > 3) ++wrong_inside;
      }
    // If neither side drew anything, the pictures would agree and the mean would divide by zero.
    ASSERT_GT(touched, 0);
    // The sum holds three channels of 0 to 255 per touched pixel. With 1000 touched pixels a sum
    // of 15300 is exactly 0.02, an average of 5.1 levels per channel, and is already too much.
    const double mean = sum / (double(touched) * 3 * 255);
    std::printf("%-26s %.0fx  mean %.4f  inside wrong %ld of %ld touched\n", shape.name, dpr, mean, wrong_inside,
                touched);
    // These checks let the loop go on, so one run reports all the shapes that differ.
    EXPECT_LT(mean, 0.02);
    EXPECT_EQ(wrong_inside, 0);
  }
  canvas.destroy();
}

// Any scale other than 1 is named x2, and names within a suite must be unique, so a third scale
// needs a name of its own here.
INSTANTIATE_TEST_SUITE_P(Scales, VgCairoTest, ::testing::Values(1.0f, 2.0f),
                         [](const auto &info) { return info.param == 1.0f ? "x1" : "x2"; });

}  // namespace
