/*
 * Draws the photo fitted and centred on the canvas, with the crop grid, the reject cross, gradient
 * handles, detected features and a loading box over it. The setters mostly store state that the
 * next draw reads. Overlay positions come from image_transform as offsets from the canvas centre,
 * so draw translates the overlay list to that centre before calling draw_gradients and
 * draw_features. Background, image, overlays and text go to separate command lists, each with its
 * own transform state.
 */
#include "pelmora/ui/develop/PhotoCanvas.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>
#include <fmt/format.h>

#include "corvane/color/Constants.h"
#include "corvane/color/GammaRamp.h"
#include "vunt/DrawContext.h"
#include "vunt/Layout.h"
#include "vunt/TextLayout.h"

namespace pelmora::ui::components {

namespace {

// Divides by w, so a view matrix with perspective maps correctly too.
Eigen::Vector2f apply(const Eigen::Matrix4f &m, Eigen::Vector2f p) {
  const Eigen::Vector4f r = m * Eigen::Vector4f(p.x(), p.y(), 0, 1);
  return {r.x() / r.w(), r.y() / r.w()};
}

// A line is stroked twice, wide in the outer colour and then narrow in the inner one, which keeps
// it visible on both bright and dark photos.
struct Style {
  vunt::Color outer;
  float outer_width;
  vunt::Color inner;
  float inner_width;
};

// A confidence read from a sidecar may be anything, NaN included.
uint8_t byte_of(float unit) { return unit > 0 ? uint8_t(255 * std::min(unit, 1.0f)) : 0; }

// A mean colour (XYZ) as the swatch shows it: sRGB-encoded, each channel clipped.
vunt::Color display_color(const Eigen::Vector3d &xyz, uint8_t alpha) {
  static const Eigen::Matrix3f to_rgb = color::sRGBToXYZMatrix().inverse().cast<float>();
  static const std::function<double(double)> encode = color::createGammaRamp(color::SRGB, false);
  const Eigen::Vector3f rgb = to_rgb * xyz.cast<float>();
  uint8_t c[3];
  // The test is false for negative and NaN channels, so both become 0 before the cast to a byte.
  for (int i = 0; i < 3; ++i) c[i] = rgb[i] > 0 ? uint8_t(255 * std::min(1.0, encode(double(rgb[i])))) : 0;
  return vg::color_rgba(c[0], c[1], c[2], alpha);
}

// `i` is the running index of draw_gradients. Selection is tested first, so a gradient both
// selected and hovered looks selected.
Style style_of(int i, const GradientOverlay &g) {
  if (i == g.selected) return {0xff141414u, 6, 0xff8c8cffu, 2};
  if (i == g.hovered) return {0xff140000u, 5, 0xfff02dffu, 1.7f};
  return {0xc8000000u, 5, 0xc8c8c8c8u, 1.5f};
}

}  // namespace

// The scale function may be empty; draw then uses 1.
PhotoCanvas::PhotoCanvas(std::function<float()> ui_scale) : m_ui_scale(std::move(ui_scale)) {
  name = "ImageCanvas";
  flags &= uint8_t(~FOCUSABLE);
  m_rating = emplace<vunt::Rating>(5);
}

void PhotoCanvas::layout(vunt::LayoutContext &ctx, int pass) {
  m_rating->layout(ctx, pass);
  // The rating is laid out first because its width is needed here: 100 wide on an 800 wide canvas,
  // it sits at x = 690, 10 from the right edge.
  if (pass == vunt::LPASS_POS) m_rating->pos = {size.x - m_rating->size.x - 10, 10};
}

// The source is called at once and again on each draw. An empty source stops that and leaves the
// last image in place.
void PhotoCanvas::set_image(std::function<vunt::Image::ImageSpec()> source) {
  m_image_source = std::move(source);
  if (m_image_source) m_image = m_image_source();
  name = "ImageCanvas";
}

// While a source is installed, the next draw replaces this spec with what the source returns.
void PhotoCanvas::set_image_spec(const vunt::Image::ImageSpec &spec) {
  m_image = spec;
  name = "ImageCanvas";
}

// Only the pointer is kept, and draw reads through it, so set another one or null before the
// features are freed.
void PhotoCanvas::set_photo_features(const ai::PhotoFeatures *features, bool request_redraw) {
  m_features = features;
  if (request_redraw) request_update(true, false);
}

void PhotoCanvas::set_rating(int stars) { m_rating->rating = stars; }

void PhotoCanvas::set_rejected(bool rejected) {
  m_rating->rejected = rejected;
  // Kept here as well because draw puts the red cross over the photo itself.
  m_rejected = rejected;
}

// The smaller ratio makes the whole image fit: 2400 × 1200 on a 1200 × 800 canvas gives min(0.5,
// 0.67) = 0.5. Without a usable image it returns 1, which also avoids dividing by zero.
float PhotoCanvas::fit_factor() const {
  if (m_image.kind != vunt::Image::ImageSpec::READY || m_image.width <= 0 || m_image.height <= 0) return 1;
  return std::min(size.x / float(m_image.width), size.y / float(m_image.height));
}

// Maps unit image coordinates (0 to 1) to the canvas. Read the product from right to left: unit
// square to -1..1, then orientation or plain scaling, crop, view and fit. Without
// `to_canvas_pixels` the origin is the canvas centre, as the translated lists in draw expect.
Eigen::Matrix4f PhotoCanvas::image_transform(int space, bool to_canvas_pixels) const {
  if (m_image.kind != vunt::Image::ImageSpec::READY) return Eigen::Matrix4f::Identity();
  const corvane::RenderGeometry &g = m_geometry;
  Eigen::Matrix4d last = g.orient;
  // Space 1 is for points that already follow the photo's orientation: g.orient is replaced by a
  // scale to half the oriented size. With an oriented width of 6000, x = 0.75 becomes 0.5 and then
  // 1500 before the crop transform.
  if (space == 1) {
    last = Eigen::Matrix4d::Identity();
    last(0, 0) = g.oriented_width / 2.0;
    last(1, 1) = g.oriented_height / 2.0;
  }
  Eigen::Matrix4f m = (g.view.matrix * g.crop_transform * last).cast<float>();
  const float s = fit_factor();
  // Only the x and y rows are scaled. Scaling the w row as well would cancel out in the division
  // by w.
  m.row(0) *= s;
  m.row(1) *= s;
  Eigen::Matrix4f unit = Eigen::Matrix4f::Identity();
  unit(0, 0) = 2, unit(1, 1) = 2, unit(0, 3) = -1, unit(1, 3) = -1;
  m = m * unit;
  if (to_canvas_pixels) {
    m(0, 3) += size.x / 2;
    m(1, 3) += size.y / 2;
  }
  return m;
}

// The order is relied on by draw_gradients: 0 is the centre, 1 to 4 the tips of the control
// vectors, 5 and 6 the ends of the feather track, 7 its knob.
std::array<Eigen::Vector2f, 8> PhotoCanvas::gradient_handles(const corvane::EllipticalGradient &e) {
  const Eigen::Vector2f c = e.center, w0 = e.control_vec_0, w1 = e.control_vec_1;
  const float f = e.feather;
  // Half the ellipse's horizontal half-width, so the feather track sits midway between centre and
  // side: w0 = (0.3, 0) and w1 = (0, 0.2) give 0.15. A feather of 0.25 puts the knob at c.y -
  // 0.015.
  const float r = 0.5f * std::sqrt(w0.x() * w0.x() + w1.x() * w1.x());
  return {c,
          c + w0,
          c - w0,
          c + w1,
          c - w1,
          Eigen::Vector2f(c.x() + r, c.y() - 0.03f),
          Eigen::Vector2f(c.x() + r, c.y() + 0.03f),
          Eigen::Vector2f(c.x() + r, (1 - f) * (c.y() - 0.03f) + f * (c.y() + 0.03f))};
}

void PhotoCanvas::draw(vunt::DrawContext &ctx) {
  vg::Context *v = ctx.vg;
  const vg::CommandListHandle bg = ctx.lists[0], img = ctx.lists[1], over = ctx.lists[2];
  const float cx = pos.x + size.x / 2, cy = pos.y + size.y / 2;
  vg::clBeginPath(v, bg);
  vg::clRect(v, bg, pos.x, pos.y, size.x, size.y);
  vg::clFillPath(v, bg, ctx.theme && !ctx.theme->is_dark() ? 0xff808080u : 0xff404040u, vg::FillFlags::Convex);

  // Asks the source again on each draw, so a new or resized image is picked up without a call from
  // outside. The function is passed by value, so it survives being moved back into the member.
  if (m_image_source) set_image(m_image_source);
  if (m_image.kind == vunt::Image::ImageSpec::READY && m_image.width > 0 && m_image.height > 0) {
    const float s = fit_factor();
    // Size and corner are rounded down to whole units, so the image is not placed at a fraction:
    // at scale 0.5 a width of 1001 becomes 500.
    const float w = std::floor(s * float(m_image.width)), h = std::floor(s * float(m_image.height));
    const float x = std::floor(cx - w / 2), y = std::floor(cy - h / 2);
    const vg::ImagePatternHandle pattern = vg::clCreateImagePattern(v, img, x, y, w, h, 0, {m_image.handle});
    vg::clBeginPath(v, img);
    vg::clRect(v, img, x, y, w, h);
    vg::clFillPath(v, img, pattern, m_loading ? 0x30ffffffu : 0xffffffffu, vg::FillFlags::Convex);

    if (m_crop_grid_opacity > 0) {
      const float o = m_crop_grid_opacity;
      const Eigen::Matrix4f view = m_geometry.view.matrix.cast<float>();
      // The grid corners come from the view matrix alone, without the fit factor, and are divided
      // by this product instead: at UI scale 2 and multiplier 1, an offset of 600 from the centre
      // becomes 300.
      const float div = (m_ui_scale ? m_ui_scale() : 1.0f) * m_resolution_multiplier;
      const Eigen::Vector2f p1 = apply(view, m_geometry.crop_min.cast<float>()) / div;
      const Eigen::Vector2f p2 = apply(view, m_geometry.crop_max.cast<float>()) / div;
      const float x1 = p1.x(), y1 = p1.y(), x2 = p2.x(), y2 = p2.y();
      vg::clPushState(v, over);
      vg::clTransformTranslate(v, over, cx, cy);
      vg::clBeginPath(v, over);
      for (float t : {1.0f / 3.0f, 2.0f / 3.0f}) {
        vg::clMoveTo(v, over, (1 - t) * x1 + t * x2, y1);
        vg::clLineTo(v, over, (1 - t) * x1 + t * x2, y2);
        vg::clMoveTo(v, over, x1, (1 - t) * y1 + t * y2);
        vg::clLineTo(v, over, x2, (1 - t) * y1 + t * y2);
      }
      vg::clRect(v, over, x1, y1, x2 - x1, y2 - y1);
      // Expects an opacity of at most 1; 0.5 gives the alphas 63 and 15.
      const auto a127 = uint8_t(127 * o), a31 = uint8_t(31 * o);
      vg::clStrokePath(v, over, vunt::with_alpha(0xffffff, a127), 2, vg::StrokeFlags::ButtMiterAA);
      vg::clStrokePath(v, over, vunt::with_alpha(0x000000, a127), 1, vg::StrokeFlags::ButtMiterAA);
      vg::clBeginPath(v, over);
      // 3/9 and 6/9 are missing because they are the thirds already drawn. The ninths are fainter
      // and swap the two stroke colours.
      for (float t : {1.f / 9, 2.f / 9, 4.f / 9, 5.f / 9, 7.f / 9, 8.f / 9}) {
        vg::clMoveTo(v, over, (1 - t) * x1 + t * x2, y1);
        vg::clLineTo(v, over, (1 - t) * x1 + t * x2, y2);
        vg::clMoveTo(v, over, x1, (1 - t) * y1 + t * y2);
        vg::clLineTo(v, over, x2, (1 - t) * y1 + t * y2);
      }
      vg::clStrokePath(v, over, vunt::with_alpha(0x000000, a31), 2, vg::StrokeFlags::ButtMiterAA);
      vg::clStrokePath(v, over, vunt::with_alpha(0xffffff, a31), 1, vg::StrokeFlags::ButtMiterAA);
      vg::clPopState(v, over);
    }

    if (m_rejected && !m_loading) {
      vg::clBeginPath(v, over);
      vg::clMoveTo(v, over, x + 10, y + 10);
      vg::clLineTo(v, over, x + w - 10, y + h - 10);
      vg::clMoveTo(v, over, x + 10, y + h - 10);
      vg::clLineTo(v, over, x + w - 10, y + 10);
      vg::clStrokePath(v, over, 0xff0000ffu, 5, vg::StrokeFlags::ButtMiterAA);
    }

    // Stays in force for both the gradients and the features below; their coordinates are relative
    // to this centre.
    vg::clPushState(v, over);
    vg::clTransformTranslate(v, over, cx, cy);
    // The phase runs from 0 (hidden) through 1 (fully shown) to 2 (gone), and nothing is drawn at
    // either end.
    if (m_gradients.phase > 0 && m_gradients.phase < 2) {
      const bool none = (!m_gradients.linear_gradients || m_gradients.linear_gradients->empty()) &&
                        (!m_gradients.elliptical_gradients || m_gradients.elliptical_gradients->empty());
      if (none)
        draw_hint(ctx, cx, cy);
      else
        draw_gradients(ctx, over);
    }
    if (m_show_features && m_features) {
      const vg::CommandListHandle text = ctx.lists[3];
      vg::clPushState(v, text);
      // The translation of the overlay list does not reach this list, so the labels need the same
      // one here.
      vg::clTransformTranslate(v, text, cx, cy);
      draw_features(ctx, over, text);
      vg::clPopState(v, text);
    }
    vg::clPopState(v, over);
  }

  // Outside the image check, so the box also appears while there is no image to dim.
  if (m_loading) {
    const float radius = ctx.theme ? ctx.theme->corner_unit : 3;
    vg::clBeginPath(v, over);
    vg::clRoundedRect(v, over, cx - 60, cy - 30, 120, 60, radius);
    vg::clFillPath(v, over, 0xc8000000u, vg::FillFlags::ConvexAA);
    vg::TextConfig cfg;
    cfg.font = ctx.ui_font;
    cfg.size = 24;
    cfg.color = 0x8cffffffu;
    cfg.align = vg::TextAlign::Center | vg::TextAlign::Middle;
    static const char k_loading[] = "Loading...";
    vg::clText(v, ctx.lists[3], cfg, cx, cy, k_loading, k_loading + sizeof k_loading - 1);
  }
  draw_children(ctx);
}

void PhotoCanvas::draw_gradients(vunt::DrawContext &ctx, vg::CommandListHandle cl) {
  vg::Context *v = ctx.vg;
  const float phase = m_gradients.phase;
  // Fades in and out around phase 1: 0.5 and 1.5 both give half opacity.
  vg::clSetGlobalAlpha(v, cl, 1 - std::fabs(1 - phase));
  const Eigen::Matrix4f m = image_transform(0, false);
  // Counts on from the linear into the elliptical gradients, and the selected and hovered numbers
  // use the same count: after two linear gradients the first ellipse is 2.
  int index = 0;
  auto stroke = [&](int i) {
    const Style s = style_of(i, m_gradients);
    vg::clStrokePath(v, cl, s.outer, s.outer_width, vg::StrokeFlags::ButtMiterAA);
    vg::clStrokePath(v, cl, s.inner, s.inner_width, vg::StrokeFlags::ButtMiterAA);
  };
  if (m_gradients.linear_gradients) {
    for (const corvane::LinearGradient &g : *m_gradients.linear_gradients) {
      const Eigen::Vector2f a = apply(m, g.p0), b = apply(m, g.p1);
      vg::clBeginPath(v, cl);
      vg::clCircle(v, cl, a.x(), a.y(), 4);
      vg::clCircle(v, cl, b.x(), b.y(), 4);
      const float d = (a - b).norm();
      if (d > 10) {
        // A step of length 10 from p1 towards p0, used to keep lines clear of the handle circles.
        // With a = (100, 0) and b = (0, 0), the line runs from 90 to 10 and the arrow has its tip
        // at (90, 0) and its wings at (80, ±10). The distance checks drop whichever part has no
        // room and keep d away from 0.
        const Eigen::Vector2f u = (a - b) * 10 / d;
        if (d > 20) {
          vg::clMoveTo(v, cl, a.x() - u.x(), a.y() - u.y());
          vg::clLineTo(v, cl, b.x() + u.x(), b.y() + u.y());
        }
        const Eigen::Vector2f p = a - 2 * u + Eigen::Vector2f(u.y(), -u.x());
        const Eigen::Vector2f q = a - 2 * u + Eigen::Vector2f(-u.y(), u.x());
        const float arrow[6] = {p.x(), p.y(), a.x() - u.x(), a.y() - u.y(), q.x(), q.y()};
        vg::clPolyline(v, cl, arrow, 3);
      }
      stroke(index++);
    }
  }
  if (m_gradients.elliptical_gradients) {
    for (const corvane::EllipticalGradient &e : *m_gradients.elliptical_gradients) {
      const std::array<Eigen::Vector2f, 8> h = gradient_handles(e);
      vg::clBeginPath(v, cl);
      for (int k = 0; k < 5; ++k) {
        const Eigen::Vector2f p = apply(m, h[size_t(k)]);
        vg::clCircle(v, cl, p.x(), p.y(), 4);
      }
      const Eigen::Vector2f f0 = apply(m, h[5]), f1 = apply(m, h[6]), knob = apply(m, h[7]);
      vg::clMoveTo(v, cl, f0.x(), f0.y());
      vg::clLineTo(v, cl, f1.x(), f1.y());
      vg::clCircle(v, cl, knob.x(), knob.y(), 4);
      const Eigen::Vector2f w0 = e.control_vec_0, w1 = e.control_vec_1;
      // The ellipse is the unit circle mapped by the matrix with columns w0 and w1. These are the
      // entries of that matrix times its transpose, which fix the outline whatever the angle
      // between the vectors.
      const float s00 = w0.x() * w0.x() + w1.x() * w1.x(), s01 = w0.x() * w0.y() + w1.x() * w1.y(),
                  s11 = w0.y() * w0.y() + w1.y() * w1.y();
      // A flat or empty ellipse has no outline: its handles are drawn alone.
      if (s00 > 0) {
        // The triangular Cholesky factor draws the same ellipse: w0 = (0.3, 0.1) and w1 = (0, 0.2)
        // give l00 = 0.3, l10 = 0.1 and l11 = 0.2. `rest` is l11 squared and can round to 0 or
        // below for parallel vectors, so it is tested before the root.
        const float l00 = std::sqrt(s00), l10 = s01 / l00, rest = s11 - l10 * l10;
        if (rest > 0) {
          const float l11 = std::sqrt(rest);
          float outline[80];
          // Forty points, 9 degrees apart, each mapped on its own so that the outline follows the
          // full view transform. Closing the path joins the last to the first.
          for (int k = 0; k < 40; ++k) {
            const float t = float(2 * M_PI * k / 40);
            const Eigen::Vector2f q = e.center + Eigen::Vector2f(l00 * std::cos(t), l10 * std::cos(t) + l11 * std::sin(t));
            const Eigen::Vector2f p = apply(m, q);
            outline[2 * k] = p.x(), outline[2 * k + 1] = p.y();
          }
          vg::clPolyline(v, cl, outline, 40);
          vg::clClosePath(v, cl);
        }
      }
      stroke(index++);
    }
  }
  // The features are drawn into this list afterwards and would otherwise inherit the fade.
  vg::clSetGlobalAlpha(v, cl, 1);
}

void PhotoCanvas::draw_hint(vunt::DrawContext &ctx, float cx, float cy) {
  vg::Context *v = ctx.vg;
  // Capped because the phase goes on to 2 and 255 × 1.5 would not fit a byte. The hint thus fades
  // in up to phase 1 and then stays at full strength.
  const float phase = std::min(m_gradients.phase, 1.0f);
  vunt::TextLayout text;
  text.text = "\U000F00B6 Gradient editing mode. Press \x03key-up(A)\x02 or right-click \x03rclick\x02 to start.";
  text.font = ctx.ui_font;
  text.font_size = ctx.theme ? ctx.theme->text_size(4) : 28;
  text.line_spacing = 0.2f;
  // Must come before the natural size is read; the box is the text width plus 20 on each side.
  text.layout(ctx);
  const float tw = text.natural_width, th = text.natural_height;
  const float radius = ctx.theme ? ctx.theme->corner_unit : 3;
  vg::clBeginPath(v, ctx.lists[1]);
  vg::clRoundedRect(v, ctx.lists[1], cx - (tw + 40) / 2, cy - 30, tw + 40, 60, radius);
  vg::clFillPath(v, ctx.lists[1], vunt::with_alpha(0, uint8_t(200 * phase)), vg::FillFlags::ConvexAA);
  vunt::TextLayout::Colors colors;
  colors.set = true;
  const vunt::Color label = ctx.theme ? ctx.theme->text_color : 0xffffffffu;
  const vunt::Color icon = ctx.theme ? ctx.theme->label_icon_color : 0xffc0c0c0u;
  colors.text = vunt::with_alpha(label, uint8_t(255 * phase));
  colors.accent = vunt::with_alpha(icon, uint8_t(255 * phase));
  text.draw(ctx, cx - tw / 2, cy - th / 2, &colors);
}

// Needs m_features set, which draw checks. Detections are in oriented image coordinates, hence
// space 1.
void PhotoCanvas::draw_features(vunt::DrawContext &ctx, vg::CommandListHandle cl, vg::CommandListHandle text) {
  vg::Context *v = ctx.vg;
  const Eigen::Matrix4f m = image_transform(1, false);
  vg::TextConfig label_config;
  label_config.font = ctx.ui_font;
  label_config.size = 11;
  label_config.color = 0xffffffffu;
  label_config.align = vg::TextAlign::Left | vg::TextAlign::Middle;
  // Returns the alpha byte of the detection's fills, for the landmarks.
  auto detection = [&](const ai::DetectedObject &o, vunt::Color base) {
    // Even a certain detection is drawn half transparent: confidence 0.5 gives 0.25 and an alpha
    // byte of 63.
    const float k = o.confidence * 0.5f;
    const vunt::Color box = vunt::with_alpha(base, byte_of(k));
    // `extent` is half the box size, measured from the centre.
    const Eigen::Vector2f a = apply(m, o.center - o.extent), b = apply(m, o.center + o.extent);
    vg::clBeginPath(v, cl);
    vg::clRect(v, cl, a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
    vg::clStrokePath(v, cl, box, 2, vg::StrokeFlags::ButtMiterAA);
    const std::string label = fmt::format("{} ({:.0f})", o.what, o.confidence * 100);
    // The tag behind the label is sized from the measured text, with 5 of padding on each side.
    const float width = vg::measureText(v, label_config, 0, 0, label.data(), label.data() + label.size(), nullptr);
    vg::clBeginPath(v, cl);
    vg::clRect(v, cl, a.x(), a.y() - 15, width + 10, 15);
    vg::clFillPath(v, cl, box, vg::FillFlags::Convex);
    vg::clText(v, text, label_config, a.x() + 5, a.y() - 5, label.data(), label.data() + label.size());
    // The colour swatch covers the middle quarter of the box in each direction.
    const Eigen::Vector2f s0 = apply(m, o.center - o.extent / 4), s1 = apply(m, o.center + o.extent / 4);
    vg::clBeginPath(v, cl);
    vg::clRect(v, cl, s0.x(), s0.y(), s1.x() - s0.x(), s1.y() - s0.y());
    vg::clFillPath(v, cl, display_color(o.mean_color, byte_of(k)), vg::FillFlags::Convex);
    return byte_of(k);
  };
  for (const ai::DetectedObject &o : m_features->objects) detection(o, 0xff0000ffu);
  for (const ai::Face &f : m_features->faces) {
    // The face's box is drawn first, and its alpha is reused so that the landmarks fade with the
    // same confidence.
    const uint8_t alpha = detection(f.face_rectangle, 0xff00ff00u);
    for (const Eigen::Vector2f &p : f.landmarks) {
      const Eigen::Vector2f q = apply(m, p);
      vg::clBeginPath(v, cl);
      vg::clCircle(v, cl, q.x(), q.y(), 2);
      vg::clFillPath(v, cl, vg::color_rgba(0, 255, 0, alpha), vg::FillFlags::ConvexAA);
    }
  }
}

}  // namespace pelmora::ui::components
