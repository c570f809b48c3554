// Colour statistics of synthetic images: the clipping thresholds, box weights and the quality score.
#include "pelmora/ai/ColorStatistics.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace pelmora::ai {
namespace {

// Checks colour statistics on small images filled with one colour and then changed pixel by pixel.
// The image tests store the red, green and blue planes one after another as 16-bit values, and the
// expected means are those values divided by 65536. extract_nonclipping_statistics fills a
// PhotoFeatures from the whole image, while extract_region_color fills the mean and covariance of
// one DetectedObject from its box. The score, version and confidence tests fill their records by
// hand and need no image.
corvane::HalideBuffer<uint16_t, 3> image(int w, int h, uint16_t r, uint16_t g, uint16_t b) {
  corvane::HalideBuffer<uint16_t, 3> img(w, h, 3);
  img.allocate_host();
  uint16_t *d = img.data();
  for (int i = 0; i < w * h; ++i) {
    d[i] = r;
    d[w * h + i] = g;
    d[2 * w * h + i] = b;
  }
  return img;
}

// The plane offsets assume rows without padding, as image() fills them. In a 4 x 2 image, pixel
// (1, 1) is at 5, 13 and 21. Coordinates are not checked against the extents.
void set_pixel(corvane::HalideBuffer<uint16_t, 3> &img, int x, int y, uint16_t r, uint16_t g, uint16_t b) {
  const int w = img.dim[0].extent, h = img.dim[1].extent;
  img.data()[y * w + x] = r;
  img.data()[w * h + y * w + x] = g;
  img.data()[2 * w * h + y * w + x] = b;
}

TEST(ColorStatistics, NonclippingThresholdsCountTheirBoundaryValues) {
  const struct {
    uint16_t r, g, b;
    bool counts;
  } cases[] = {
      {49151, 49151, 49151, true}, {49152, 100, 100, false}, {100, 100, 49152, false},
      {5, 5, 5, true},             {4, 100, 100, false},     {100, 4, 100, false},
  };
  // Seven of the eight pixels stay at 1000 and count, so rejecting the altered one gives 7/8. A
  // single channel outside 5 to 49151 is enough to reject the whole pixel.
  for (const auto &c : cases) {
    auto img = image(4, 2, 1000, 1000, 1000);
    set_pixel(img, 0, 0, c.r, c.g, c.b);
    PhotoFeatures f;
    extract_nonclipping_statistics(f, img, Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 1, 0));
    EXPECT_DOUBLE_EQ(f.nonclipping_fraction, c.counts ? 1.0 : 7.0 / 8.0) << c.r << " " << c.g << " " << c.b;
  }
}

TEST(ColorStatistics, MeansAndCovariancesAreTransformedToXyz) {
  // Two colours in equal numbers: mean between them, variance a quarter of the squared gap.
  auto img = image(2, 1, 6553, 6553, 6553);
  set_pixel(img, 1, 0, 13107, 6553, 6553);
  Eigen::Matrix3d t;
  // The transform doubles the first channel, so its mean doubles and its variance grows fourfold:
  // the mean is 19660 / 65536 = 0.3 and the variance 4 * 0.05^2 = 0.01. The second channel is
  // equal in both pixels and must keep zero variance.
  t << 2, 0, 0, 0, 1, 0, 0, 0, 1;
  PhotoFeatures f;
  extract_nonclipping_statistics(f, img, t, Eigen::Vector3d(0, 1, 0));
  const double lo = 6553 / 65536.0, hi = 13107 / 65536.0;
  EXPECT_NEAR(f.nonclipping_mean_color[0], 2 * (lo + hi) / 2, 1e-12);
  EXPECT_NEAR(f.nonclipping_covar_color(0, 0), 4 * std::pow((hi - lo) / 2, 2), 1e-12);
  EXPECT_NEAR(f.nonclipping_covar_color(1, 1), 0.0, 1e-15);
  // Both pixels have the same luminance: the highlight weighting changes nothing.
  EXPECT_NEAR(f.nonclipping_highlight_mean_color[0], f.nonclipping_mean_color[0], 1e-12);
}

TEST(ColorStatistics, NoUsablePixelGivesZerosNotNaN) {
  // With all channels above the upper limit no pixel counts, and a mean divided by that zero count
  // would be NaN.
  auto img = image(3, 3, 65535, 65535, 65535);
  PhotoFeatures f;
  extract_nonclipping_statistics(f, img, Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 1, 0));
  EXPECT_EQ(f.nonclipping_fraction, 0.0);
  EXPECT_TRUE(f.nonclipping_mean_color.isZero());
  EXPECT_TRUE(f.nonclipping_highlight_covar_color.isZero());
  EXPECT_EQ(f.quality_score(), 0.0f);
}

TEST(ColorStatistics, UniformBoxHasOnlyTheCovarianceFloor) {
  auto img = image(40, 30, 20000, 30000, 10000);
  DetectedObject box;
  box.center = {0.5f, 0.5f};
  box.extent = {0.25f, 0.25f};
  extract_region_color(box, 4.0f, img, Eigen::Matrix3f::Identity());
  EXPECT_NEAR(box.mean_color[1], 30000 / 65536.0, 1e-12);
  // A constant colour has no variance, so what remains is the 0.00001 on the diagonal, which keeps
  // the matrix invertible.
  Eigen::Matrix3d floor = Eigen::Matrix3d::Identity() * 0.00001;
  EXPECT_TRUE(box.covar_color.isApprox(floor, 1e-9)) << box.covar_color;

  // A box off the image is empty: a zero mean and the floor, no NaN.
  DetectedObject outside;
  // Coordinates are fractions of the image, so this centre lies half an image width past the right
  // edge.
  outside.center = {1.5f, 0.5f};
  outside.extent = {0.1f, 0.1f};
  extract_region_color(outside, 4.0f, img, Eigen::Matrix3f::Identity());
  EXPECT_TRUE(outside.mean_color.isZero());
  EXPECT_TRUE(outside.covar_color.allFinite());
}

TEST(ColorStatistics, BoxWeightsFavourItsCentre) {
  // Left half dark, right half bright; a box centred on the bright side leans bright.
  auto img = image(100, 10, 1000, 1000, 1000);
  for (int x = 50; x < 100; ++x)
    for (int y = 0; y < 10; ++y) set_pixel(img, x, y, 9000, 9000, 9000);
  DetectedObject box;
  box.center = {0.6f, 0.5f};
  box.extent = {0.2f, 0.5f};
  extract_region_color(box, 2.5f, img, Eigen::Matrix3f::Identity());
  // An equal mix of both halves gives 5000 / 65536 = 0.0763. The box centre is at column 60, ten
  // columns inside the bright half, so the mean has to come out above that.
  const double mid = (1000 + 9000) / 2.0 / 65536.0;
  EXPECT_GT(box.mean_color[0], mid);
}

TEST(ColorStatistics, QualityScoreFollowsLuminanceIsoAndFraction) {
  // The score is capped at 1: for y = 0.5 the formula noted at the last row gives (12 - 1.386) / 8
  // = 1.33, yet 1.0 is expected. Halving the fraction leaves a quarter of the score.
  const struct {
    float iso;
    double y, fraction;
    float want;
  } cases[] = {
      {100, 0.5, 1.0, 1.0f},
      {100, 0.5, 0.0, 0.0f},
      {100, 0.5, 0.5, 0.25f},
      {3200, 0.5, 1.0, 0.0f},
      // ln(0.01 / 2) = -5.298: (12 - 5.298) / 8 = 0.8377
      {100, 0.01, 1.0, 0.83770f},
  };
  for (const auto &c : cases) {
    PhotoFeatures f;
    f.iso = c.iso;
    f.nonclipping_mean_color = {0, c.y, 0};
    f.nonclipping_fraction = c.fraction;
    EXPECT_NEAR(f.quality_score(), c.want, 1e-4) << c.iso << " " << c.y << " " << c.fraction;
  }
  // NaN compares unequal to everything, so this check would fail if the NaN mean reached the
  // score.
  PhotoFeatures nan;
  nan.nonclipping_mean_color.setConstant(std::numeric_limits<double>::quiet_NaN());
  nan.nonclipping_fraction = 1.0;
  EXPECT_EQ(nan.quality_score(), 0.0f);
}

TEST(ColorStatistics, VersionAndConfidentCounts) {
  PhotoFeatures f;
  // The major number decides first: 1.0 passes against 0.21 although its minor number is lower.
  for (auto [major, minor, want] : {std::tuple{0, 21, true}, {1, 0, true}, {0, 20, false}}) {
    f.version_major = major;
    f.version_minor = minor;
    EXPECT_EQ(f.version_at_least(0, 21), want) << major << "." << minor;
  }
  // The limit itself is excluded: 0.6 does not count for a face, nor 0.5 for an object, which
  // leaves two of three in both lists.
  for (float c : {0.6f, 0.61f, 0.9f}) {
    Face face;
    face.face_rectangle.confidence = c;
    f.faces.push_back(face);
  }
  for (float c : {0.5f, 0.51f, 0.8f}) {
    DetectedObject o;
    o.confidence = c;
    f.objects.push_back(o);
  }
  EXPECT_EQ(count_confident_faces(f), 2);
  EXPECT_EQ(count_confident_objects(f), 2);
}

}  // namespace
}  // namespace pelmora::ai
