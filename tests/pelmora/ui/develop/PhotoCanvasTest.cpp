// The canvas's drawing on recorded command lists, its transforms and the mask handles.
#include "pelmora/ui/develop/PhotoCanvas.h"

#include <gtest/gtest.h>

#include "vunt/vunt_test_support.h"

namespace pelmora::ui::components {
namespace {

using vg::CommandType;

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
  EXPECT_EQ(canvas->image_transform(0, true), Eigen::Matrix4f::Identity());  // no image yet
  show_image();
  const Eigen::Matrix4f centred = canvas->image_transform(0, false), pixels = canvas->image_transform(0, true);
  Eigen::Matrix4f diff = pixels - centred;
  EXPECT_FLOAT_EQ(diff(0, 3), 400);
  EXPECT_FLOAT_EQ(diff(1, 3), 300);
  diff(0, 3) = diff(1, 3) = 0;
  EXPECT_TRUE(diff.isZero());
  // The mask point (1, 1) is the image's bottom-right corner: (400, 225) from the centre.
  const Eigen::Vector4f corner = centred * Eigen::Vector4f(1, 1, 0, 1);
  EXPECT_FLOAT_EQ(corner.x(), 400);
  EXPECT_FLOAT_EQ(corner.y(), 225);

  const auto h = PhotoCanvas::gradient_handles({{0.5f, 0.5f}, {0.1f, 0}, {0, 0.1f}, 0.5f, false, {}});
  const float expected[8][2] = {{0.5f, 0.5f}, {0.6f, 0.5f}, {0.4f, 0.5f}, {0.5f, 0.6f},
                                {0.5f, 0.4f}, {0.55f, 0.47f}, {0.55f, 0.53f}, {0.55f, 0.5f}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(h[size_t(i)].x(), expected[i][0], 1e-6f) << i;
    EXPECT_NEAR(h[size_t(i)].y(), expected[i][1], 1e-6f) << i;
  }
}

}  // namespace
}  // namespace pelmora::ui::components
