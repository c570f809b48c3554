// Batching of draws, counted on the graphics layer's no-op back end (it records every draw
// call): many shapes of one paint are few draws, shapes apart from one another join the batch
// of their kind across other kinds, overlapping shapes keep their order, simple concave
// outlines need no stencil, and a frame like the last one keeps its geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/gfx/recording.h"
#include "platform/vg/vg.h"
#include "vg_test_support.h"

namespace {

class VgBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::Init init;
    init.type = gfx::RendererType::Noop;
    ASSERT_TRUE(gfx::init(init));
    vg::ContextConfig config;
    config.shader_dir = vg_test::shader_dir();
    std::string error;
    ctx = vg::createContext(config, &error);
    ASSERT_NE(ctx, nullptr) << error;
    list = vg::createCommandList(ctx);
  }
  void TearDown() override {
    vg::destroyContext(ctx);
    gfx::shutdown();
  }

  // The programs of the draw calls of one frame, in submission order.
  std::vector<uint16_t> frame(const std::function<void()> &record) {
    vg::resetCommandList(ctx, list);
    record();
    gfx::touch(0);
    vg::begin(ctx, 0, 1200, 800, 1.0f);
    vg::submitCommandList(ctx, list);
    vg::end(ctx);
    vg::frame(ctx);
    gfx::noop::clear_recording();
    gfx::frame();
    std::vector<uint16_t> programs;
    for (const gfx::noop::RecordedItem &item : gfx::noop::recording().items)
      if (item.kind == gfx::noop::RecordedItem::Kind::Draw) programs.push_back(item.program);
    EXPECT_EQ(programs.size(), vg::getFrameStats(ctx).draws);
    return programs;
  }

  void rect(float x, float y, float w, float h, vg::Color c, uint32_t flags = vg::FillFlags::ConvexAA) {
    vg::clBeginPath(ctx, list);
    vg::clRect(ctx, list, x, y, w, h);
    vg::clFillPath(ctx, list, c, flags);
  }

  vg::Context *ctx = nullptr;
  vg::CommandListHandle list;
};

TEST_F(VgBatchTest, ShapesOfOnePaintShareFewDraws) {
  // 1,000 rectangles, strokes and circles of many colours (colours are per vertex).
  const auto solid = frame([&] {
    for (int i = 0; i < 1000; ++i) {
      const float x = float(i % 40) * 30, y = float(i / 40) * 30;
      const vg::Color c = vg::color_rgba(uint8_t(i), uint8_t(i * 7), 200);
      vg::clBeginPath(ctx, list);
      if (i % 3 == 0) {
        vg::clRect(ctx, list, x, y, 20, 20);
        vg::clFillPath(ctx, list, c, vg::FillFlags::ConvexAA);
      } else if (i % 3 == 1) {
        vg::clRoundedRect(ctx, list, x, y, 20, 20, 4);
        vg::clStrokePath(ctx, list, c, 1.0f, vg::StrokeFlags::ButtMiterAA);
      } else {
        vg::clCircle(ctx, list, x + 10, y + 10, 8);
        vg::clFillPath(ctx, list, c, vg::FillFlags::ConvexAA);
      }
    }
  });
  const vg::FrameStats stats = vg::getFrameStats(ctx);
  // A batch is cut only by its vertex limit (512 vertices, the last draw may pass it).
  EXPECT_LE(solid.size(), stats.vertices / 450 + 1) << stats.vertices << " vertices";
  EXPECT_LT(solid.size(), 60u);

  // One gradient paint per rectangle, all of the same program: paints are read per vertex
  // from the frame's paint buffer, so they need no uniforms of their own.
  const auto gradients = frame([&] {
    for (int i = 0; i < 100; ++i) {
      const float x = float(i % 10) * 100, y = float(i / 10) * 60;
      vg::GradientHandle g = vg::clCreateLinearGradient(ctx, list, x, y, x, y + 50, vg::color_rgba(uint8_t(i), 0, 0),
                                                        vg::color_rgba(0, 0, 255));
      vg::clBeginPath(ctx, list);
      vg::clRoundedRect(ctx, list, x, y, 90, 50, 6);
      vg::clFillPath(ctx, list, g, vg::FillFlags::ConvexAA);
    }
  });
  EXPECT_LE(gradients.size(), vg::getFrameStats(ctx).vertices / 450 + 1);

  // Simple concave outlines are cut into triangles: no stencil passes, so they batch.
  const auto concave = frame([&] {
    for (int i = 0; i < 100; ++i) {
      const float x = float(i % 10) * 100, y = float(i / 10) * 60;
      vg::clBeginPath(ctx, list);
      vg::clMoveTo(ctx, list, x, y);
      vg::clLineTo(ctx, list, x + 20, y + 8);
      vg::clLineTo(ctx, list, x + 40, y);
      vg::clLineTo(ctx, list, x + 20, y + 30);
      vg::clClosePath(ctx, list);
      vg::clFillPath(ctx, list, 0xFF00FF00u, vg::FillFlags::ConcaveNonZeroAA);
    }
  });
  EXPECT_LE(concave.size(), 3u);
}

TEST_F(VgBatchTest, SimpleShapesAreOneQuadEachAndTheRestPaths) {
  struct Case {
    const char *name;
    std::function<void()> record;
    uint32_t vertices;  // 0: more than one quad's (drawn as a path)
  };
  const float turn[6] = {0.8f, 0.6f, -0.6f, 0.8f, 100, 100};
  const vg::Color c = 0xFF3366CCu;
  const Case cases[] = {
      {"rounded_rect_fill",
       [&] {
         vg::clBeginPath(ctx, list);
         vg::clRoundedRect(ctx, list, 10, 10, 80, 40, 6);
         vg::clFillPath(ctx, list, c, vg::FillFlags::ConvexAA);
       },
       4},
      {"four_radii_fill_then_stroke",
       [&] {
         vg::clBeginPath(ctx, list);
         vg::clRoundedRectVarying(ctx, list, 10, 10, 80, 40, 0, 4, 8, 12);
         vg::clFillPath(ctx, list, c, vg::FillFlags::ConvexAA);
         vg::clStrokePath(ctx, list, 0xFFFFFFFFu, 1.0f, vg::StrokeFlags::ButtMiterAA);
       },
       8},
      {"gradient_circle_rotated",
       [&] {
         vg::clTransformMult(ctx, list, turn);
         const vg::GradientHandle g = vg::clCreateLinearGradient(ctx, list, 0, 0, 20, 0, c, 0xFF000000u);
         vg::clBeginPath(ctx, list);
         vg::clCircle(ctx, list, 0, 0, 20);
         vg::clFillPath(ctx, list, g, vg::FillFlags::ConvexAA);
       },
       4},
      {"non_uniform_scale",
       [&] {
         vg::clTransformScale(ctx, list, 2, 1);
         vg::clBeginPath(ctx, list);
         vg::clRoundedRect(ctx, list, 10, 10, 80, 40, 6);
         vg::clFillPath(ctx, list, c, vg::FillFlags::ConvexAA);
       },
       0},
      {"bevelled_rect_stroke",
       [&] {
         vg::clBeginPath(ctx, list);
         vg::clRect(ctx, list, 10, 10, 80, 40);
         vg::clStrokePath(ctx, list, c, 2.0f, vg::StrokeFlags::ButtBevelAA);
       },
       0},
      {"two_shapes_one_path",
       [&] {
         vg::clBeginPath(ctx, list);
         vg::clRect(ctx, list, 10, 10, 80, 40);
         vg::clRect(ctx, list, 10, 60, 80, 40);
         vg::clFillPath(ctx, list, c, vg::FillFlags::ConvexAA);
       },
       0},
      {"arc_strokes_butt_and_round",
       [&] {
         for (uint32_t flags : {vg::StrokeFlags::ButtMiterAA, vg::StrokeFlags::RoundRoundAA}) {
           vg::clBeginPath(ctx, list);
           vg::clArc(ctx, list, 60, 60, 20, -1.5f, 2.0f, vg::Winding::CW);
           vg::clStrokePath(ctx, list, c, 3.0f, flags);
         }
       },
       8},
      {"arc_after_a_point",
       [&] {
         vg::clBeginPath(ctx, list);
         vg::clMoveTo(ctx, list, 10, 10);
         vg::clArc(ctx, list, 60, 60, 20, -1.5f, 2.0f, vg::Winding::CW);
         vg::clStrokePath(ctx, list, c, 3.0f, vg::StrokeFlags::ButtMiterAA);
       },
       0},
      {"arc_square_caps",
       [&] {
         vg::clBeginPath(ctx, list);
         vg::clArc(ctx, list, 60, 60, 20, -1.5f, 2.0f, vg::Winding::CW);
         vg::clStrokePath(ctx, list, c, 3.0f, vg::StrokeFlags::SquareMiterAA);
       },
       0},
      {"arc_fill",
       [&] {
         vg::clBeginPath(ctx, list);
         vg::clArc(ctx, list, 60, 60, 20, -1.5f, 2.0f, vg::Winding::CW);
         vg::clFillPath(ctx, list, c, vg::FillFlags::ConvexAA);
       },
       0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const auto draws = frame(k.record);
    const vg::FrameStats stats = vg::getFrameStats(ctx);
    EXPECT_EQ(draws.size(), 1u);
    if (k.vertices) {
      EXPECT_EQ(stats.vertices, k.vertices);
      EXPECT_EQ(stats.indices, k.vertices / 4 * 6);
    } else {
      EXPECT_GT(stats.vertices, 8u);
    }
  }
}

TEST_F(VgBatchTest, AFrameLikeTheLastKeepsItsGeometry) {
  auto scene = [&](vg::Color c) {
    return [this, c] {
      rect(10, 10, 100, 40, c);
      vg::clBeginPath(ctx, list);
      vg::clMoveTo(ctx, list, 10, 80);
      vg::clLineTo(ctx, list, 60, 120);
      vg::clLineTo(ctx, list, 110, 80);
      vg::clStrokePath(ctx, list, c, 2.0f, vg::StrokeFlags::ButtRoundAA);
    };
  };
  struct Step {
    const char *what;
    std::function<void()> between;  // done before the frame
    vg::Color color;
    float dpr;
    bool kept;
  };
  const Step steps[] = {
      {"first", nullptr, 0xFF3366CCu, 1, false},
      {"the same again", nullptr, 0xFF3366CCu, 1, true},
      {"one colour changed", nullptr, 0xFF3366CDu, 1, false},
      {"that again", nullptr, 0xFF3366CDu, 1, true},
      {"another scale", nullptr, 0xFF3366CDu, 2, false},
      {"an image made", [&] { vg::createImage(ctx, 4, 4, 0, nullptr); }, 0xFF3366CDu, 2, false},
      {"the same after it", nullptr, 0xFF3366CDu, 2, true},
  };
  uint32_t draws = 0;
  for (const Step &st : steps) {
    SCOPED_TRACE(st.what);
    if (st.between) st.between();
    vg::resetCommandList(ctx, list);
    scene(st.color)();
    gfx::noop::clear_recording();
    vg::begin(ctx, 0, 1200, 800, st.dpr);
    vg::submitCommandList(ctx, list);
    vg::end(ctx);
    vg::frame(ctx);
    gfx::frame();
    const vg::FrameStats stats = vg::getFrameStats(ctx);
    EXPECT_EQ(stats.kept, st.kept);
    // A kept frame draws as many draws as the one it keeps, and uploads no geometry.
    size_t submitted = 0;
    for (const gfx::noop::RecordedItem &item : gfx::noop::recording().items)
      submitted += item.kind == gfx::noop::RecordedItem::Kind::Draw;
    EXPECT_EQ(submitted, stats.draws);
    if (st.kept) {
      EXPECT_EQ(stats.draws, draws);
      EXPECT_EQ(gfx::noop::recording().buffer_updates, 0u);
    } else {
      EXPECT_GT(gfx::noop::recording().buffer_updates, 0u);
    }
    draws = stats.draws;
  }

  // Lists count in order: fewer of them, or another one, is not the last frame.
  vg::CommandListHandle second = vg::createCommandList(ctx);
  vg::clBeginPath(ctx, second);
  vg::clRect(ctx, second, 200, 10, 50, 50);
  vg::clFillPath(ctx, second, 0xFFFFFFFFu, vg::FillFlags::ConvexAA);
  struct Frame {
    std::vector<vg::CommandListHandle> lists;
    bool kept;
  };
  const Frame frames[] = {{{list, second}, false}, {{list, second}, true}, {{list}, false},
                          {{list, list}, false},   {{list, list}, true},   {{second, list}, false}};
  for (const Frame &f : frames) {
    vg::begin(ctx, 0, 1200, 800, 2);
    for (vg::CommandListHandle l : f.lists) vg::submitCommandList(ctx, l);
    vg::end(ctx);
    vg::frame(ctx);
    gfx::frame();
    EXPECT_EQ(vg::getFrameStats(ctx).kept, f.kept) << &f - frames;
  }
  vg::destroyCommandList(ctx, second);
}

TEST_F(VgBatchTest, DrawsJoinTheirKindAcrossOthersOnlyWhenApart) {
  const vg::Color grey = 0xFF404040u;
  // Panels each with a gradient mark inside: 20 alternations of two programs, nothing
  // overlapping across panels, so two draws.
  const auto apart = frame([&] {
    for (int i = 0; i < 20; ++i) {
      const float x = float(i % 8) * 140, y = float(i / 8) * 100;
      rect(x, y, 120, 80, grey);
      vg::GradientHandle g = vg::clCreateLinearGradient(ctx, list, x, y, x + 40, y, 0xFFFFFFFFu, 0xFF0000FFu);
      vg::clBeginPath(ctx, list);
      vg::clCircle(ctx, list, x + 60, y + 40, 4);
      vg::clFillPath(ctx, list, g, vg::FillFlags::ConvexAA);
    }
  });
  ASSERT_EQ(apart.size(), 2u);
  EXPECT_NE(apart[0], apart[1]);

  // A solid, a gradient over it, a solid over that: three draws in that order.
  const auto stacked = frame([&] {
    rect(10, 10, 100, 100, grey);
    vg::GradientHandle g = vg::clCreateLinearGradient(ctx, list, 0, 0, 100, 0, 0xFFFFFFFFu, 0xFF0000FFu);
    vg::clBeginPath(ctx, list);
    vg::clRect(ctx, list, 50, 50, 100, 100);
    vg::clFillPath(ctx, list, g, vg::FillFlags::ConvexAA);
    rect(120, 120, 50, 50, 0xFFFFFFFFu);
  });
  ASSERT_EQ(stacked.size(), 3u);
  EXPECT_EQ(stacked[0], stacked[2]);
  EXPECT_NE(stacked[0], stacked[1]);

  // A self-crossing star keeps its stencil passes, and a shape after it that overlaps it is
  // drawn after them rather than joining the batch before.
  const auto star = frame([&] {
    rect(0, 0, 20, 20, grey);
    vg::clBeginPath(ctx, list);
    for (int k = 0; k < 5; ++k) {
      const float a = -1.5707963f + float(k) * 4 * 3.14159265f / 5;
      if (k == 0) vg::clMoveTo(ctx, list, 200 + 80 * std::cos(a), 200 + 80 * std::sin(a));
      else vg::clLineTo(ctx, list, 200 + 80 * std::cos(a), 200 + 80 * std::sin(a));
    }
    vg::clClosePath(ctx, list);
    vg::clFillPath(ctx, list, 0xFF00FFFFu, vg::FillFlags::ConcaveNonZeroAA);
    rect(190, 190, 20, 20, grey);
  });
  // Solid, stencil write, outer fringe, cover (a crossing outline has no inner fringe), solid.
  EXPECT_EQ(star.size(), 5u);
}

TEST_F(VgBatchTest, GlyphsOfManyTextsAreOneDrawBesideThePanelsUnderThem) {
  if (!std::ifstream(vg_test::font_path("FiraSans-Regular.ttf"))) GTEST_SKIP() << "fonts missing: run scripts/setup.sh";
  vg::FontHandle font = vg::createFont(ctx, "default", vg_test::font_path("FiraSans-Regular.ttf"));
  ASSERT_TRUE(vg::isValid(font));
  vg::TextConfig cfg;
  cfg.font = font;
  cfg.size = 13;
  // Buttons: a panel, then its label over it; labels of other buttons do not overlap.
  const auto buttons = frame([&] {
    for (int i = 0; i < 20; ++i) {
      const float x = float(i % 6) * 150, y = float(i / 6) * 40;
      rect(x, y, 140, 30, 0xFF303030u);
      vg::clText(ctx, list, cfg, x + 8, y + 20, "Label");
    }
  });
  EXPECT_EQ(buttons.size(), 2u);
}

}  // namespace
