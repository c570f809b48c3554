// The canvas's drawing on recorded command lists, its transforms and the mask handles.
#include "pelmora/ui/develop/PhotoCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "corvane/color/Constants.h"

#include "vunt/vunt_test_support.h"

namespace pelmora::ui::components {
namespace {

using vg::CommandType;

// Draws an 800 x 600 photo canvas into recorded command lists and checks which commands appear, in
// what order and with which coordinates and colours. Canvas fixes the geometry so that expected
// positions can be worked out by hand, and Features adds detected objects and faces. A test sets
// fields of the canvas, calls drawn for a new frame and picks commands by type. Colours are packed
// with alpha in the top byte, then blue, green and red, so 0xff0000ff is opaque red.
struct Canvas : ::testing::Test, vunt_test::WidgetFixture {
  PhotoCanvas *canvas;
  std::vector<corvane::LinearGradient> linear;
  std::vector<corvane::EllipticalGradient> elliptical;
  Canvas() {
    canvas = vunt_test::place<PhotoCanvas>(*root, 0, 0, 800, 600);
    // The view maps mask coordinates straight to canvas units: unit square → ±1 → ±400 × ±300.
    corvane::RenderGeometry &g = canvas->m_geometry;
    g.view.matrix = Eigen::Matrix4d::Identity();
    g.crop_transform = Eigen::Matrix4d::Identity();
    g.orient = Eigen::Matrix4d::Identity();
    // Half the oriented size, so ±1 becomes ±800 by ±450 image pixels; at the fit factor 0.5 that
    // is ±400 by ±225 canvas units.
    g.orient(0, 0) = 800, g.orient(1, 1) = 450;
    g.oriented_width = 1600, g.oriented_height = 900;
  }
  void show_image() {
    vunt::Image::ImageSpec spec;
    spec.kind = vunt::Image::ImageSpec::READY;
    spec.handle = 0;
    spec.width = 1600, spec.height = 900;
    canvas->set_image_spec(spec);
  }
  std::vector<vg::Command> drawn() {
    // begin_frame starts a new recording, so two calls in one test do not add up. The five lists
    // of layer 0 are joined one after another, so the result is ordered by list first and by
    // recording order within each.
    ctx.begin_frame();
    canvas->draw(ctx);
    std::vector<vg::Command> out;
    for (int l = 0; l < 5; ++l) {
      const auto &c = commands(0, l);
      out.insert(out.end(), c.begin(), c.end());
    }
    return out;
  }
  static int count(const std::vector<vg::Command> &cs, CommandType t) {
    int n = 0;
    for (const auto &c : cs) n += c.type == t;
    return n;
  }
  static std::vector<vg::Command> of(const std::vector<vg::Command> &cs, CommandType t) {
    std::vector<vg::Command> out;
    for (const auto &c : cs)
      if (c.type == t) out.push_back(c);
    return out;
  }
};

TEST_F(Canvas, ImageIsLetterboxed) {
  show_image();
  // The smaller of 800 / 1600 = 0.5 and 600 / 900 = 0.67 wins; 900 * 0.5 = 450 leaves 150 free,
  // split into 75 above and 75 below.
  EXPECT_FLOAT_EQ(canvas->fit_factor(), 0.5f);
  const auto rects = of(drawn(), CommandType::Rect);
  ASSERT_EQ(rects.size(), 2u);  // background, image
  EXPECT_EQ(std::vector<float>(rects[1].f, rects[1].f + 4), (std::vector<float>{0, 75, 800, 450}));
  const auto fills = of(drawn(), CommandType::FillImagePattern);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, 0xffffffffu);
}

TEST_F(Canvas, LoadingWithoutAnImageShowsOnlyTheBox) {
  canvas->m_loading = true;
  // The cross and the mask hint are both asked for here, so zero strokes and a single text show
  // that neither is drawn.
  canvas->m_rejected = true;
  canvas->m_gradients.phase = 0.5f;
  const auto cs = drawn();
  EXPECT_EQ(count(cs, CommandType::FillImagePattern), 0);
  EXPECT_EQ(count(cs, CommandType::StrokeColor), 0);
  EXPECT_EQ(count(cs, CommandType::RoundedRect), 1);
  const auto texts = of(cs, CommandType::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].color, 0x8cffffffu);
  EXPECT_FLOAT_EQ(texts[0].f[2], 24);
}

TEST_F(Canvas, LoadingWithAnImageDimsItAndHidesTheCross) {
  show_image();
  canvas->m_loading = true;
  canvas->m_rejected = true;
  const auto cs = drawn();
  EXPECT_EQ(of(cs, CommandType::FillImagePattern)[0].color, 0x30ffffffu);
  EXPECT_EQ(count(cs, CommandType::StrokeColor), 0);
  canvas->m_loading = false;
  const auto strokes = of(drawn(), CommandType::StrokeColor);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0].color, 0xff0000ffu);
  EXPECT_FLOAT_EQ(strokes[0].f[0], 5);
}

TEST_F(Canvas, LinearMaskHandlesByScreenLength) {
  show_image();
  canvas->m_gradients.linear_gradients = &linear;
  canvas->m_gradients.phase = 1;
  // Mask x spans 400 canvas units per 0.5: 8, 15 and 100 units are 0.01, 0.01875 and 0.125.
  // A polyline records as one move and two lines, a segment as a move and a line.
  struct Row {
    float dx;
    int lines, moves;
  } rows[] = {{0.01f, 0, 0}, {0.01875f, 2, 1}, {0.125f, 3, 2}};
  for (const Row &r : rows) {
    // The list is refilled in place, so the pointer held by the canvas stays valid. Both end
    // circles are drawn at all three lengths; the polyline is missing at 8 units and present at
    // 15, and by 100 the segment adds its own move and line.
    linear = {corvane::LinearGradient{{0.5f, 0.5f}, {0.5f + r.dx, 0.5f}, {}}};
    const auto cs = drawn();
    EXPECT_EQ(count(cs, CommandType::Circle), 2) << r.dx;
    EXPECT_EQ(count(cs, CommandType::LineTo), r.lines) << r.dx;
    EXPECT_EQ(count(cs, CommandType::MoveTo), r.moves) << r.dx;
  }
}

TEST_F(Canvas, SelectedStyleWinsOverHovered) {
  show_image();
  linear = {corvane::LinearGradient{{0.2f, 0.5f}, {0.8f, 0.5f}, {}}};
  canvas->m_gradients.linear_gradients = &linear;
  canvas->m_gradients.phase = 1;
  canvas->m_gradients.selected = 0;
  // Both indices name the same gradient, so the colours show which state takes precedence;
  // clearing selected below brings out the hovered colour.
  canvas->m_gradients.hovered = 0;
  auto strokes = of(drawn(), CommandType::StrokeColor);
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_EQ(strokes[0].color, 0xff141414u);
  EXPECT_EQ(strokes[1].color, 0xff8c8cffu);
  canvas->m_gradients.selected = -1;
  strokes = of(drawn(), CommandType::StrokeColor);
  EXPECT_EQ(strokes[0].color, 0xff140000u);
}

TEST_F(Canvas, PhaseFadesHintAndHandles) {
  show_image();
  canvas->m_gradients.phase = 0.5f;
  auto cs = drawn();
  const auto texts = of(cs, CommandType::Text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].color >> 24, 127u);
  bool box100 = false;
  for (const auto &c : of(cs, CommandType::FillColor)) box100 = box100 || c.color == 0x64000000u;
  EXPECT_TRUE(box100);

  elliptical = {corvane::EllipticalGradient{{0.5f, 0.5f}, {0.1f, 0}, {0, 0.1f}, 0.5f, false, {}}};
  canvas->m_gradients.elliptical_gradients = &elliptical;
  // Past 1 the phase fades out again: 1.5 leaves a global alpha of 0.5, and at 2 neither handles
  // nor hint are drawn.
  canvas->m_gradients.phase = 1.5f;
  cs = drawn();
  int half = 0;
  for (const auto &c : of(cs, CommandType::SetGlobalAlpha)) half += c.f[0] == 0.5f;
  EXPECT_EQ(half, 1);
  EXPECT_EQ(count(cs, CommandType::Circle), 6);
  canvas->m_gradients.phase = 2;
  cs = drawn();
  EXPECT_EQ(count(cs, CommandType::Circle), 0);
  EXPECT_EQ(count(cs, CommandType::Text), 0);
}

TEST_F(Canvas, TransformsAndHandles) {
  // Identity although the geometry is already set, as there is no image to place.
  EXPECT_EQ(canvas->image_transform(0, true), Eigen::Matrix4f::Identity());  // no image yet
  show_image();
  const Eigen::Matrix4f centred = canvas->image_transform(0, false), pixels = canvas->image_transform(0, true);
  Eigen::Matrix4f diff = pixels - centred;
  // The second argument moves the origin from the canvas centre to its top-left corner, by half of
  // 800 x 600. With that offset cleared the matrices must be equal, so nothing but translation
  // differs.
  EXPECT_FLOAT_EQ(diff(0, 3), 400);
  EXPECT_FLOAT_EQ(diff(1, 3), 300);
  diff(0, 3) = diff(1, 3) = 0;
  EXPECT_TRUE(diff.isZero());
  // The mask point (1, 1) is the image's bottom-right corner: (400, 225) from the centre.
  const Eigen::Vector4f corner = centred * Eigen::Vector4f(1, 1, 0, 1);
  EXPECT_FLOAT_EQ(corner.x(), 400);
  EXPECT_FLOAT_EQ(corner.y(), 225);

  const auto h = PhotoCanvas::gradient_handles({{0.5f, 0.5f}, {0.1f, 0}, {0, 0.1f}, 0.5f, false, {}});
  // In order: the centre, both ends of the first axis, both ends of the second, then three at half
  // the first axis (0.5 + 0.5 * 0.1 = 0.55), of which the first two sit 0.3 of the second axis to
  // either side.
  const float expected[8][2] = {{0.5f, 0.5f}, {0.6f, 0.5f}, {0.4f, 0.5f}, {0.5f, 0.6f},
                                {0.5f, 0.4f}, {0.55f, 0.47f}, {0.55f, 0.53f}, {0.55f, 0.5f}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(h[size_t(i)].x(), expected[i][0], 1e-6f) << i;
    EXPECT_NEAR(h[size_t(i)].y(), expected[i][1], 1e-6f) << i;
  }
}

// Features at known places: feature coordinates map through the oriented image (1600 x 900,
// shown at half size), so u runs over ±400 and v over ±225 from the canvas centre.
struct Features : Canvas {
  ai::PhotoFeatures features;
  Features() {
    show_image();
    canvas->m_show_features = true;
    canvas->set_photo_features(&features, false);
  }
  static ai::DetectedObject object(const char *what, float confidence, Eigen::Vector3d linear_rgb) {
    ai::DetectedObject o;
    o.what = what;
    o.confidence = confidence;
    o.center = {0.5f, 0.5f};
    // Measured from the centre to the edge: the box comes out 2 * 0.25 * 800 = 400 wide and 2 *
    // 0.1 * 450 = 90 high.
    o.extent = {0.25f, 0.1f};
    // Stored as XYZ, so the canvas has to convert back before the swatch shows the linear RGB
    // given here.
    o.mean_color = color::sRGBToXYZMatrix() * linear_rgb;
    return o;
  }
  // The command's leading arguments, to float rounding.
  static void expect_at(const vg::Command &c, std::vector<float> expected) {
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(c.f[i], expected[i], 1e-3f) << i;
  }
  // The label texts on the text list, in order.
  std::vector<std::string> labels() {
    // A text command holds an offset and a length into its list's text, so commands and text must
    // come from the same list, and drawn must have run first.
    const auto &cs = commands(0, 3);
    const std::string &text = *vg::getCommandText(rec.ctx, ctx.layers[0].lists[3]);
    std::vector<std::string> out;
    for (const auto &c : cs)
      if (c.type == CommandType::Text) out.push_back(text.substr(c.text_offset, c.text_length));
    return out;
  }
};

TEST_F(Features, ObjectBoxLabelAndSwatch) {
  features.objects = {object("person", 0.87f, {0.5, 0.2, -0.1})};
  const auto cs = drawn();
  // The overlay is drawn relative to the canvas centre.
  bool centred = false;
  for (const auto &c : of(cs, CommandType::TransformTranslate)) centred = centred || (c.f[0] == 400 && c.f[1] == 300);
  EXPECT_TRUE(centred);
  const auto rects = of(cs, CommandType::Rect);
  ASSERT_EQ(rects.size(), 5u);  // background, image, box, label strip, swatch
  expect_at(rects[2], {-200, -45, 400, 90});
  vg::TextConfig config;
  config.font = ctx.ui_font;
  config.size = 11;
  const std::string label = "person (87)";
  const float width = vg::measureText(rec.ctx, config, 0, 0, label.data(), label.data() + label.size());
  EXPECT_GT(width, 0);
  // The strip ends on the box's top edge, -60 + 15 = -45, and is 10 wider than the text, which
  // starts 5 in from the left. The swatch below is a quarter of the box in each direction, around
  // the same centre.
  expect_at(rects[3], {-200, -60, width + 10, 15});
  expect_at(rects[4], {-50, -11.25f, 100, 22.5f});

  // k = 0.435: alpha 110 on red for the box and its strip; the swatch's linear (0.5, 0.2, <0)
  // encodes to 187, 123 and 0.
  const auto strokes = of(cs, CommandType::StrokeColor);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0].color, 0x6e0000ffu);
  EXPECT_FLOAT_EQ(strokes[0].f[0], 2);
  const auto fills = of(cs, CommandType::FillColor);
  ASSERT_EQ(fills.size(), 3u);  // background, strip, swatch
  EXPECT_EQ(fills[1].color, 0x6e0000ffu);
  EXPECT_EQ(fills[2].color, vg::color_rgba(187, 123, 0, 110));

  const auto texts = of(commands(0, 3), CommandType::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(labels(), std::vector<std::string>{label});
  EXPECT_EQ(texts[0].color, 0xffffffffu);
  EXPECT_FLOAT_EQ(texts[0].f[0], -195);
  EXPECT_FLOAT_EQ(texts[0].f[1], -50);
  EXPECT_FLOAT_EQ(texts[0].f[2], 11);
  EXPECT_EQ(texts[0].flags, vg::TextAlign::Left | vg::TextAlign::Middle);
}

TEST_F(Features, FullConfidenceAndOutOfGamutColour) {
  // A record from elsewhere may hold any confidence: the alphas stay within 0..255.
  features.objects = {object("dog", 1.0f, {2.0, 0.5, 0.2}), object("cat", 0.0f, {0, 0, 0}),
                      object("odd", std::nanf(""), {0, 0, 0}), object("odd", 4.0f, {0, 0, 0})};
  const auto cs = drawn();
  const auto strokes = of(cs, CommandType::StrokeColor);
  ASSERT_EQ(strokes.size(), 4u);
  // Alpha is half the confidence times 255: 1 gives 127 (0x7f), while 4 would give 510 and is held
  // at 255. NaN gives 0. The labels are not limited and print 400 and nan.
  EXPECT_EQ(strokes[0].color, 0x7f0000ffu);
  EXPECT_EQ(strokes[1].color, 0x000000ffu);
  EXPECT_EQ(strokes[2].color, 0x000000ffu);
  EXPECT_EQ(strokes[3].color, 0xff0000ffu);
  const auto fills = of(cs, CommandType::FillColor);
  // One background, then a strip and a swatch for each of the four objects, so object i has its
  // swatch at 2 + 2i.
  ASSERT_EQ(fills.size(), 9u);
  EXPECT_EQ(fills[2].color, vg::color_rgba(255, 187, 123, 127));  // red clipped to 255
  EXPECT_EQ(fills[4].color, vg::color_rgba(0, 0, 0, 0));
  EXPECT_EQ(labels(), (std::vector<std::string>{"dog (100)", "cat (0)", "odd (nan)", "odd (400)"}));
}

TEST_F(Features, ObjectsThenFacesWithTheirLandmarks) {
  ai::Face face;
  face.face_rectangle = object("face", 0.6f, {0.5, 0.5, 0.5});
  face.face_rectangle.center = {0.25f, 0.25f};
  face.face_rectangle.extent = {0.05f, 0.05f};
  face.landmarks.push_back({0.25f, 0.25f});
  face.landmarks.push_back({1.0f, 0.0f});
  features.faces = {face};
  features.objects = {object("person", 0.87f, {0.5, 0.2, 0.0})};
  const auto cs = drawn();
  const auto strokes = of(cs, CommandType::StrokeColor);
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_EQ(strokes[0].color, 0x6e0000ffu);  // the object first, red
  EXPECT_EQ(strokes[1].color, 0x4c00ff00u);  // then the face, green at k = 0.3
  // Index 5 follows the background, the image and the object's three rectangles. x is (0.25 - 0.5)
  // * 800 - 0.05 * 800 = -240 and y is (0.25 - 0.5) * 450 - 0.05 * 450 = -135.
  expect_at(of(cs, CommandType::Rect)[5], {-240, -135, 80, 45});  // the face box
  const auto dots = of(cs, CommandType::Circle);
  ASSERT_EQ(dots.size(), 2u);
  expect_at(dots[0], {-200, -112.5f, 2});
  expect_at(dots[1], {400, -225, 2});
  const auto fills = of(cs, CommandType::FillColor);
  EXPECT_EQ(fills.back().color, 0x4c00ff00u);
  EXPECT_EQ(labels(), (std::vector<std::string>{"person (87)", "face (60)"}));
}

TEST_F(Features, NothingWithoutTheSettingFeaturesOrAnImage) {
  features.objects = {object("person", 0.87f, {0.5, 0.2, 0.0})};
  ai::Face face;
  face.landmarks.push_back({0.5f, 0.5f});
  features.faces = {face};
  auto overlay_drawn = [&] {
    const auto cs = drawn();
    return count(cs, CommandType::StrokeColor) + count(cs, CommandType::Circle) + int(labels().size());
  };
  EXPECT_EQ(overlay_drawn(), 5);  // two boxes, one dot, two labels
  // Each condition is taken away alone and put back before the next, so every zero has a single
  // cause.
  canvas->m_show_features = false;
  EXPECT_EQ(overlay_drawn(), 0);
  canvas->m_show_features = true;
  canvas->set_photo_features(nullptr, false);
  EXPECT_EQ(overlay_drawn(), 0);
  canvas->set_photo_features(&features, false);
  canvas->set_image_spec({vunt::Image::ImageSpec::MISSING, 0xffff, 0, 0, ""});
  EXPECT_EQ(overlay_drawn(), 0);
}

}  // namespace
}  // namespace pelmora::ui::components
