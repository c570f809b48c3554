// Render geometry of a 6000 x 4000 photo: orientations, crop settings, sizes, culling and block regions.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "EngineTestSupport.h"
#include "base/log.h"
#include "corvane/render_geometry.h"
#include "support/log_capture.h"

namespace {

using corvane::CropGeometry;
using corvane::OutputSizeRequest;
using corvane::RenderGeometry;
using corvane::ResolvedOutputSize;
using Eigen::Vector2d;

// Resolves a 6000 x 4000 photo from crop settings alone. The zoom is left unset, so
// resolve_output_size fills it in from the level. The request points at the local g, which is gone
// on return, so callers read the geometry held in the result.
ResolvedOutputSize resolve(const CropGeometry &crop, int orientation, uint8_t level = 0, int max_width = 0,
                           int max_height = 0) {
  RenderGeometry g;
  g.crop = crop;
  OutputSizeRequest r{&g, 6000, 4000, level, orientation, max_width, max_height};
  return corvane::resolve_output_size(r);
}

// Rotation comes first here, unlike in the CropGeometry constructor, and is in radians. An aspect
// of -1 keeps the photo's own ratio and -2 turns it over: at full height 4000 the width becomes
// 4000 * 4000 / 6000 = 2666.67.
CropGeometry crop_with(double rotation = 0.0, Vector2d translate = Vector2d::Zero(), double aspect = -1.0,
                       double scale = 1.0, Vector2d skew = Vector2d::Zero()) {
  return CropGeometry(translate, rotation, skew, Vector2d::Zero(), aspect, scale);
}

// The expected width and height are those before fitting; the rendered width is the width times
// fit. A limit of 1000 on a 6000 wide crop leaves the cropped size alone and gives a factor of
// 1/6.
struct SizeCase {
  const char *name;
  CropGeometry crop;
  int orientation;
  uint8_t level;
  int max_width;
  float width, height;       // cropped size
  float fit;                 // fit factor
  const char *t_line;        // the crop solve's log line, or null
};

// T in the log line is half the crop's width, the smallest of the four bounds in brackets. Turned
// by five degrees, the top and bottom edges bind first at 2662.1, so the width is 5324.2 and the
// height 5324.2 / 1.5 = 3549.5. A shift of 0.1 moves the centre by 600 pixels, leaving 3000 - 600
// = 2400 on the near side and a width of 4800.
TEST(RenderGeometry, CropSizesOfASixByFourThousandPhoto) {
  const SizeCase cases[] = {
      {"plain", crop_with(), 1, 0, 0, 6000, 4000, 1, "T = 3000.0 (3000.0 3000.0 3000.0 3000.0)"},
      {"plain at level 2", crop_with(), 1, 2, 0, 1500, 1000, 1, nullptr},
      {"turned", crop_with(), 6, 0, 0, 4000, 6000, 1, nullptr},
      {"five degrees", crop_with(0.0872665), 1, 0, 0, 5324.2f, 3549.5f, 1,
       "T = 2662.1 (2662.1 2845.5 2662.1 2845.5)"},
      {"square", crop_with(0, Vector2d::Zero(), 1.0), 1, 0, 0, 4000, 4000, 1, nullptr},
      {"aspect turned", crop_with(0, Vector2d::Zero(), -2.0), 1, 0, 0, 2666.67f, 4000, 1, nullptr},
      {"scale 2", crop_with(0, Vector2d::Zero(), -1.0, 2.0), 1, 0, 0, 3000, 2000, 1, nullptr},
      {"translated", crop_with(0, Vector2d(0.1, 0)), 1, 0, 0, 4800, 3200, 1, "T = 2400.0 (2400.0 3000.0 3000.0 2400.0)"},
      {"fit to 1000", crop_with(), 1, 0, 1000, 6000, 4000, 1.0f / 6.0f, nullptr},
      {"never enlarged", crop_with(), 1, 0, 10000, 6000, 4000, 1, nullptr},
      {"scale 0 is no scale", crop_with(0, Vector2d::Zero(), -1.0, 0.0), 1, 0, 0, 6000, 4000, 1, nullptr},
  };
  for (const SizeCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for every case, so a T line logged by an earlier case cannot satisfy this one.
    pm_test::LogCapture log(corvane::log::pipeline());
    const ResolvedOutputSize r = resolve(c.crop, c.orientation, c.level, c.max_width);
    EXPECT_NEAR(r.cropped_size.x(), c.width, 0.1);
    EXPECT_NEAR(r.cropped_size.y(), c.height, 0.1);
    EXPECT_FLOAT_EQ(r.fit_factor, c.fit);
    EXPECT_NEAR(r.render_size.x(), c.width * c.fit, 0.1);
    if (c.t_line) {
      EXPECT_TRUE(log.contains(c.t_line)) << log.text();
    }
    EXPECT_TRUE(log.contains("ResolvedOutputSize: cropped_size=")) << log.text();
  }
  // Translations beyond half the size act as half.
  EXPECT_EQ(resolve(crop_with(0, Vector2d(0.7, -0.9)), 1).cropped_size,
            resolve(crop_with(0, Vector2d(0.5, -0.5)), 1).cropped_size);
  const ResolvedOutputSize plain = resolve(crop_with(), 1);
  // Crop corners are measured from the image centre in oriented pixels, hence half the size on
  // either side.
  EXPECT_EQ(plain.geometry.crop_min, Vector2d(-3000, -2000));
  EXPECT_EQ(plain.geometry.crop_max, Vector2d(3000, 2000));
  EXPECT_EQ(plain.geometry.zoom, 1.0);  // a zero zoom becomes the level's scale
  // Level 2 halves the size twice, so the zoom is 1/4.
  EXPECT_EQ(resolve(crop_with(), 1, 2).geometry.zoom, 0.25);
  const ResolvedOutputSize turned = resolve(crop_with(), 6);
  EXPECT_EQ(turned.geometry.oriented_width, 4000);
  EXPECT_EQ(turned.geometry.oriented_height, 6000);
  EXPECT_EQ(turned.geometry.crop_min, Vector2d(-2000, -3000));
}

TEST(RenderGeometry, OrientationMatricesAndInvalidValues) {
  // Indexed by orientation, with the four matrix entries row by row. Row 0 repeats the identity of
  // row 1.
  const double expected[9][4] = {{1, 0, 0, 1},  {1, 0, 0, 1},  {-1, 0, 0, 1}, {-1, 0, 0, -1}, {1, 0, 0, -1},
                                 {0, 1, 1, 0}, {0, -1, 1, 0}, {0, -1, -1, 0}, {0, 1, -1, 0}};
  for (int o = 0; o <= 8; ++o) {
    pm_test::LogCapture log(corvane::log::cv());
    const Eigen::Matrix2d m = corvane::orientation_matrix(o);
    EXPECT_EQ(m(0, 0), expected[o][0]) << o;
    EXPECT_EQ(m(0, 1), expected[o][1]) << o;
    EXPECT_EQ(m(1, 0), expected[o][2]) << o;
    EXPECT_EQ(m(1, 1), expected[o][3]) << o;
    EXPECT_FALSE(log.contains("invalid")) << o;  // 0 means not set
  }
  pm_test::LogCapture log(corvane::log::cv());
  const ResolvedOutputSize r = resolve(crop_with(), 9);
  // Comparing the whole list also proves that the error is logged once, although the value is used
  // for both the matrix and the size.
  EXPECT_EQ(log.texts(spdlog::level::err), std::vector<std::string>{"Orientation value invalid: 9"});
  // The matrix of orientation 1, the size still swapped.
  EXPECT_EQ(r.geometry.oriented_width, 4000);
  // Identity scaled by half the swapped size, 4000 / 2 and 6000 / 2.
  EXPECT_EQ(r.geometry.orient(0, 0), 2000.0);
  EXPECT_EQ(r.geometry.orient(1, 1), 3000.0);
  // Orientation 6 has the rows (0, -1) and (1, 0). The first is scaled by half the oriented width,
  // 2000, and the second by half the oriented height, 3000.
  EXPECT_EQ(corvane::oriented_half_size_matrix(6, 6000, 4000), (Eigen::Matrix2d() << 0, -2000, 3000, 0).finished());
}

TEST(RenderGeometry, AnEngineFrameResolvesFromItsOwnModel) {
  engine_test::TestEngine t;
  // No a.dng is written for this test; the photo's size is passed to resolve_render_size by hand.
  std::shared_ptr<corvane::EngineDataFrame> data(t.engine.create_data_frame(corvane::ds::DataSource("a.dng")));
  auto frame = t.engine.create_frame(std::shared_ptr(data), 1, "develop");
  frame->adjustments->orientation.value = 6;
  frame->adjustments->crop_scale.value = 2.0;
  // Orientation 6 makes the photo 4000 wide, scale 2 and level 1 bring that to 1000, and this
  // limit then gives a fit factor of 500 / 1000.
  frame->max_render_width = 500;
  pm_test::LogCapture log(corvane::log::pipeline());
  EXPECT_TRUE(frame->resolve_render_size(6000, 4000));
  EXPECT_EQ(frame->geometry.crop.scale, 2.0);
  EXPECT_EQ(frame->render_width, 1000);  // 4000 / scale 2 / level 1
  EXPECT_EQ(frame->render_height, 1500);
  EXPECT_FLOAT_EQ(frame->fit_factor, 0.5f);
  EXPECT_EQ(frame->geometry.zoom, 0.5);
  EXPECT_TRUE(log.contains("Resolved render size to: 1000x1500, with fit factor: 0.5 to get 500x750")) << log.text();
  frame->adjustments->orientation.value = 3;
  // A frame that has its size refuses to resolve again, even though the new orientation would give
  // 1500 x 1000.
  EXPECT_FALSE(frame->resolve_render_size(6000, 4000));
}

// A view of 200 x 200 pixels at the image centre, zoom 1.
RenderGeometry centre_view(int orientation, const CropGeometry &crop) {
  // Zoom and crop go in before compute_crop_geometry, which derives the transforms from them.
  RenderGeometry g;
  g.zoom = 1.0;
  g.crop = crop;
  corvane::compute_crop_geometry(g, 6000, 4000, orientation);
  return g;
}

TEST(RenderGeometry, TileCullingHoldsForEveryOrientationAndMirroringSkew) {
  struct Geometry {
    const char *name;
    int orientation;
    CropGeometry crop;
  };
  std::vector<Geometry> geometries;
  for (int o = 1; o <= 8; ++o) geometries.push_back({"orientation", o, crop_with()});
  // A skew of 1.5 on both axes has the determinant 1 - 1.5 * 1.5 = -1.25. The negative sign means
  // a mirrored image, where corners change their order and a test that relies on winding would
  // cull the wrong tiles.
  geometries.push_back({"mirroring skew", 1, crop_with(0, Vector2d::Zero(), -1, 1, Vector2d(1.5, 1.5))});
  geometries.push_back({"rotated and mirrored", 2, crop_with(0.3)});
  for (const Geometry &c : geometries) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.orientation));
    const RenderGeometry g = centre_view(c.orientation, c.crop);
    // Tiles are given as x, y, width and height in fractions of the stored image. The view reaches
    // 100 pixels from the centre, so it covers about 0.483 to 0.517 in x and 0.475 to 0.525 in y.
    EXPECT_TRUE(corvane::rect_visible_in_view(g, 200, 200, 0.0, 0.0, 1.0, 1.0));    // the whole image
    EXPECT_TRUE(corvane::rect_visible_in_view(g, 200, 200, 0.4, 0.4, 0.2, 0.2));    // holds the view
    EXPECT_TRUE(corvane::rect_visible_in_view(g, 200, 200, 0.49, 0.49, 0.1, 0.1));  // overlaps it
    EXPECT_FALSE(corvane::rect_visible_in_view(g, 200, 200, 0.0, 0.0, 0.05, 0.05));  // a corner
    EXPECT_FALSE(corvane::rect_visible_in_view(g, 200, 200, 0.9, 0.0, 0.1, 0.1));    // another
  }
  // A flat tile is drawn only where it crosses the view.
  const RenderGeometry g = centre_view(1, crop_with());
  // A tile without width still counts when it lies in the view. At x = 0.1 it is 2400 pixels left
  // of the centre, far outside the 100 the view reaches.
  EXPECT_TRUE(corvane::rect_visible_in_view(g, 200, 200, 0.5, 0.0, 0.0, 1.0));
  EXPECT_FALSE(corvane::rect_visible_in_view(g, 200, 200, 0.1, 0.0, 0.0, 1.0));
}

TEST(RenderGeometry, BlockTransformsStayInsideTheImage) {
  const RenderGeometry g = centre_view(1, crop_with());
  // Block corners are in image coordinates from -1 to 1, so 600 of 6000 pixels round the centre
  // span -0.1 to 0.1.
  auto [lo, hi] = corvane::compute_block_transform(g, 600, 400);
  EXPECT_NEAR(lo.x(), -0.1, 1e-12);
  EXPECT_NEAR(lo.y(), -0.1, 1e-12);
  EXPECT_NEAR(hi.x(), 0.1, 1e-12);
  EXPECT_NEAR(hi.y(), 0.1, 1e-12);
  // Unclamped, 20000 pixels would reach 3.33 in x and 5 in y.
  std::tie(lo, hi) = corvane::compute_block_transform(g, 20000, 20000);
  EXPECT_EQ(lo, Vector2d(-1, -1));
  EXPECT_EQ(hi, Vector2d(1, 1));
  // Turned photo: the block's x runs along the stored image's y.
  const RenderGeometry turned = centre_view(6, crop_with());
  std::tie(lo, hi) = corvane::compute_block_transform(turned, 400, 600);
  EXPECT_NEAR(lo.x(), -0.1, 1e-12);
  EXPECT_NEAR(hi.y(), 0.1, 1e-12);
  // view_to_image_transform must undo the product of view, crop and orientation, so multiplying
  // the two gives the identity.
  const corvane::Matrix4d m =
      corvane::view_to_image_transform(g.view.matrix, g.crop_transform, g.orient) * g.view.matrix * g.crop_transform *
      g.orient;
  EXPECT_TRUE(m.isIdentity(1e-12));
}

TEST(RenderGeometry, DegenerateSettingsStayFinite) {
  // A zero-size image and a zero scale give no NaN or infinity anywhere.
  RenderGeometry g;
  g.crop = crop_with(0, Vector2d::Zero(), -1.0, 0.0);
  // Width and height of 0 would make the aspect ratio 0 / 0 and the fit 100 / 0 if they were
  // divided unguarded.
  OutputSizeRequest r{&g, 0, 0, 0, 1, 100, 100};
  const ResolvedOutputSize out = corvane::resolve_output_size(r);
  EXPECT_TRUE(out.geometry.crop_min.allFinite());
  EXPECT_TRUE(out.geometry.crop_max.allFinite());
  EXPECT_TRUE(out.cropped_size.allFinite());
  EXPECT_TRUE(std::isfinite(out.fit_factor));

  // A zero direction component (an aspect of 0 set on the record itself) and a skew that
  // folds the image onto a line bound nothing along their axis, and divide by nothing.
  struct Case {
    const char *name;
    double aspect;
    Vector2d skew;
  } cases[] = {{"zero aspect", 0.0, Vector2d::Zero()}, {"folding skew", -1.0, Vector2d(1, 1)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CropGeometry crop = crop_with(0, Vector2d::Zero(), -1.0, 1.0, c.skew);
    crop.aspect_ratio = c.aspect;
    const ResolvedOutputSize sized = resolve(crop, 1, 0, 1000, 1000);
    EXPECT_TRUE(sized.geometry.crop_min.allFinite());
    EXPECT_TRUE(sized.geometry.crop_max.allFinite());
    EXPECT_TRUE(sized.cropped_size.allFinite());
    EXPECT_TRUE(std::isfinite(sized.fit_factor));
    EXPECT_TRUE(sized.render_size.allFinite());
  }
  RenderGeometry zero_aspect;
  zero_aspect.crop.aspect_ratio = 0.0;
  corvane::compute_crop_geometry(zero_aspect, 6000, 4000, 1);
  // Half the width is the aspect times half the height, 0 * 2000, so just the height is bounded by
  // the image.
  EXPECT_EQ(zero_aspect.crop_min.x(), 0.0);  // no width, the full height
  EXPECT_NEAR(zero_aspect.crop_max.y(), 2000.0, 1e-9);
}

}  // namespace
