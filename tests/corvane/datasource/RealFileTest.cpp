// Real camera files through both back-ends, checked against LibRaw's own values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>
#include <libraw/libraw.h>

#include "RawTestSupport.h"
#include "corvane/datasource/BitRange.h"
#include "corvane/datasource/DataSourceNew.h"
#include "platform/rawspeed/CameraMetaData.h"

namespace corvane::ds {
namespace {

using pm_test::ScopedEnv;

struct LibRawBlack : LibRaw {
  using LibRaw::adjust_bl;
};

const rawspeed::CameraMetaData *real_meta() {
  static std::unique_ptr<rawspeed::CameraMetaData> meta = [] {
    const auto path = std::filesystem::path(PM_SOURCE_DIR) / "res/corvane/cameras.xml";
    return std::filesystem::exists(path) ? std::make_unique<rawspeed::CameraMetaData>(path.c_str()) : nullptr;
  }();
  return meta.get();
}

// Every site's own colour equals (LibRaw's sample - its black) << shift.
void check_against_libraw(const std::filesystem::path &path, const char *force, Decoder want) {
  SCOPED_TRACE(::testing::Message() << path << " " << force);
  auto ref = std::make_unique<LibRawBlack>();
  ASSERT_EQ(ref->open_file(path.c_str()), 0);
  ASSERT_EQ(ref->unpack(), 0);
  ref->adjust_bl();
  const auto &s = ref->imgdata.sizes;
  const auto &c = ref->imgdata.color;

  ScopedEnv env("PM_FORCE_RAW_DECODER", force);
  DataSource ds(real_meta(), path);
  auto image = run_all_steps(ds);
  ASSERT_TRUE(image.has_value()) << image.error();
  EXPECT_EQ(ds.decoder, want);
  const ImageU16 &out = image.value();
  ASSERT_EQ(pm_test::width_of(out), s.width);
  ASSERT_EQ(pm_test::height_of(out), s.height);
  ASSERT_TRUE(ds.color_info.has_value());
  EXPECT_EQ(ds.color_info->width, s.width);
  EXPECT_EQ(ds.color_info->height, s.height);
  EXPECT_TRUE(ds.color_info->illuminant_xy.allFinite());

  const int black = int(*std::max_element(c.cblack, c.cblack + 4));
  const int white = c.linear_max[0] ? int(c.linear_max[0]) : int(c.maximum);
  const int shift = bit_range(white, black).shift;
  const int limit = (1 << (16 - shift)) - 1;
  int mismatches = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const int col = ref->COLOR(y, x);
      const int v = std::min<int>(ref->imgdata.rawdata.raw_image[size_t(y + s.top_margin) * s.raw_width + x + s.left_margin], limit);
      const int plane = col == 3 ? 1 : col;
      const int bl = int(c.cblack[col]);  // the second green has its own
      mismatches += pm_test::px(out, x, y, plane) != (std::max(0, v - bl) << shift);
    }
  EXPECT_EQ(mismatches, 0);
}

// Camera to linear sRGB the way LibRaw derives its rgb_cam from an XYZ-to-camera
// matrix: camera-from-sRGB rows scaled to sum 1, then inverted. The matrix's
// own scale drops out, so a normalised copy gives the same result.
Eigen::Matrix3d srgb_from_camera(const Eigen::Matrix3d &xyz_to_cam) {
  Eigen::Matrix3d xyz_from_srgb;
  xyz_from_srgb << 0.412453, 0.357580, 0.180423, 0.212671, 0.715160, 0.072169, 0.019334, 0.119193, 0.950227;
  Eigen::Matrix3d cam_from_srgb = xyz_to_cam * xyz_from_srgb;
  for (int r = 0; r < 3; ++r) cam_from_srgb.row(r) /= cam_from_srgb.row(r).sum();
  return cam_from_srgb.inverse();
}

ColorInfo colour_of(const std::filesystem::path &path, const char *force) {
  ScopedEnv env("PM_FORCE_RAW_DECODER", force);
  DataSource ds(real_meta(), path);
  const auto image = run_all_steps(ds);
  EXPECT_TRUE(image.has_value()) << image.error();
  return ds.color_info.value_or(ColorInfo{});
}

// The DNG's own ColorMatrix1 (it has no second one) reaches the record on both
// back ends, whatever the camera database holds for the camera.
TEST(RealFiles, ColourChartDngKeepsItsOwnMatrixOnBothBackEnds) {
  const auto path = pm_test::samples_dir() / "colorchart.dng";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  if (!real_meta()) GTEST_SKIP() << "no res/corvane/cameras.xml (scripts/setup.sh fetches it)";
  LibRaw ref;
  ASSERT_EQ(ref.open_file(path.c_str()), 0);
  const auto &rc = ref.imgdata.color;
  ASSERT_NE(rc.dng_color[0].colormatrix[1][1], 0.0f);
  Eigen::Matrix3d file_matrix, libraw_rgb_cam;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      file_matrix(r, c) = rc.dng_color[0].colormatrix[r][c];
      libraw_rgb_cam(r, c) = rc.rgb_cam[r][c];
    }

  const ColorInfo libraw = colour_of(path, "libraw");
  const ColorInfo rawspeed = colour_of(path, "rawspeed");
  for (const ColorInfo *ci : {&libraw, &rawspeed}) {
    SCOPED_TRACE(ci == &libraw ? "libraw" : "rawspeed");
    ASSERT_EQ(ci->color_matrix_1.rows(), 3);
    EXPECT_EQ(ci->calibration_illuminant_1, 21);
    EXPECT_EQ(ci->calibration_illuminant_2, 0);
    const Eigen::Matrix3d m = ci->color_matrix_1.cast<double>();
    // The file's matrix up to the record's normalisation.
    const Eigen::Matrix3d rescaled = m * (file_matrix(1, 1) / m(1, 1));
    const Eigen::Matrix3d to_srgb = srgb_from_camera(m);
    EXPECT_LT((rescaled - file_matrix).cwiseAbs().maxCoeff(), 1e-4);
    EXPECT_LT((to_srgb - libraw_rgb_cam).cwiseAbs().maxCoeff(), 1e-3);
  }
  // One description, whichever back end decoded the file.
  EXPECT_TRUE(libraw.color_matrix_1.isApprox(rawspeed.color_matrix_1, 1e-5f));
  ASSERT_EQ(libraw.wb_coeffs.size(), rawspeed.wb_coeffs.size());
  EXPECT_TRUE(libraw.wb_coeffs.isApprox(rawspeed.wb_coeffs, 1e-5f));
  EXPECT_NEAR(libraw.illuminant_xy.x(), rawspeed.illuminant_xy.x(), 1e-6);
  EXPECT_NEAR(libraw.illuminant_xy.y(), rawspeed.illuminant_xy.y(), 1e-6);
}

TEST(RealFiles, ColourChartDng) {
  const auto path = pm_test::samples_dir() / "colorchart.dng";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  check_against_libraw(path, "libraw", Decoder::LIBRAW);
  if (!real_meta()) GTEST_SKIP() << "no res/corvane/cameras.xml (scripts/setup.sh fetches it)";
  check_against_libraw(path, "rawspeed", Decoder::RAWSPEED);

  // The multipliers LibRaw reports for this file: 1 : 0.403714 : 0.683995.
  ScopedEnv env("PM_FORCE_RAW_DECODER", nullptr);
  DataSource ds(real_meta(), path);
  ASSERT_TRUE(run_all_steps(ds).has_value());
  const ColorInfo &ci = *ds.color_info;
  EXPECT_NEAR(ci.wb_coeffs[1] / ci.wb_coeffs[0], 0.403714f, 1e-4);
  EXPECT_NEAR(ci.wb_coeffs[2] / ci.wb_coeffs[0], 0.683995f, 1e-4);
  EXPECT_EQ(ci.calibration_illuminant_1, 21);
}

// The whole level-0 image against LibRaw's own bilinear demosaic of the same
// samples (scaled to 16 bits its way). The second green's black level is one
// below the others in this file: subtracting the green's there cost 20 dB.
TEST(RealFiles, CanonCr2MatchesLibRawsBilinearDemosaic) {
  const auto path = pm_test::canon_cr2();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  auto ref = std::make_unique<LibRaw>();
  ASSERT_EQ(ref->open_file(path.c_str()), 0);
  ASSERT_EQ(ref->unpack(), 0);
  auto &p = ref->imgdata.params;
  p.output_bps = 16;
  p.gamm[0] = p.gamm[1] = 1.0;
  for (float &m : p.user_mul) m = 1.0f;
  p.use_camera_wb = 0;
  p.output_color = 0;
  p.user_qual = 0;
  p.no_auto_bright = 1;
  p.adjust_maximum_thr = 0.0f;  // keep the white level the file names
  ASSERT_EQ(ref->dcraw_process(), 0);
  const int w = ref->imgdata.sizes.width, h = ref->imgdata.sizes.height;
  // LibRaw spreads white - black over 65535 after subtracting the black.
  const double libraw_gain = 65535.0 / ref->imgdata.color.maximum;

  for (const char *force : {"libraw", "rawspeed"}) {
    if (std::string(force) == "rawspeed" && !real_meta()) continue;
    SCOPED_TRACE(force);
    ScopedEnv env("PM_FORCE_RAW_DECODER", force);
    DataSource ds(real_meta(), path);
    auto image = run_all_steps(ds);
    ASSERT_TRUE(image.has_value()) << image.error();
    ASSERT_EQ(pm_test::width_of(image.value()), w);
    const double gain = libraw_gain / 16.0;  // this sensor's 12 bits are shifted by 4
    for (int c = 0; c < 3; ++c) {
      double squares = 0;
      // LibRaw fills its one-pixel border differently.
      for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
          const double d = pm_test::px(image.value(), x, y, c) * gain - ref->imgdata.image[size_t(y) * w + x][c];
          squares += d * d;
        }
      const double psnr = 10 * std::log10(65535.0 * 65535.0 * (w - 4) * (h - 4) / squares);
      EXPECT_GT(psnr, 93.0) << "plane " << c;
    }
  }
}

TEST(RealFiles, CanonCr2) {
  const auto path = pm_test::canon_cr2();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  check_against_libraw(path, "libraw", Decoder::LIBRAW);
  if (!real_meta()) GTEST_SKIP() << "no res/corvane/cameras.xml (scripts/setup.sh fetches it)";
  check_against_libraw(path, "rawspeed", Decoder::RAWSPEED);
}

}  // namespace
}  // namespace corvane::ds

