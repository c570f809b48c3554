// Synthetic DNGs through both back-ends: the mosaic, the level-0 image and the colour record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "RawTestSupport.h"
#include "base/log.h"
#include "corvane/datasource/DataSourceNew.h"
#include "platform/rawspeed/CameraMetaData.h"
#include "support/log_capture.h"

#include <libraw/libraw.h>

namespace corvane::ds {
namespace {

using dngwrite::Cfa;
using pm_test::ScopedEnv;

// Shares one camera database between the tests and runs synthetic DNGs through a chosen back end.
// A test writes a file from its parameters, decodes it once per back end, and compares the two
// images with each other and with the mosaic generated again from the same parameters. The
// database has to be loaded before the first decode, because each DataSource is built from its
// pointer.
class SyntheticDecode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    meta_ = new rawspeed::CameraMetaData(pm_test::fixture_cameras_xml().c_str());
  }
  static void TearDownTestSuite() { delete meta_; }

  // The source is kept beside its image because the tests still read the decoder, the steps and
  // the colour record from it after the steps have run.
  struct Decoded {
    DataSource ds;
    Result<ImageU16> image;
  };
  // Builds the source and runs its steps while the environment variable holds the wanted back end.
  // The image starts as an empty error only because the aggregate needs a value, and run_all_steps
  // replaces it. With nullptr as the choice, the tests expect RawSpeed.
  static Decoded decode(const std::filesystem::path &path, const char *force) {
    // This has to stand before the source and live until the return, so that both construction and
    // decoding see the setting. Its destructor ends the override before the next decode.
    ScopedEnv env("PM_FORCE_RAW_DECODER", force);
    Decoded d{DataSource(meta_, path), Error()};
    d.image = run_all_steps(d.ds);
    return d;
  }

  static rawspeed::CameraMetaData *meta_;
};
// A static data member that isn't inline needs one definition outside its class. It stays null
// until SetUpTestSuite runs.
rawspeed::CameraMetaData *SyntheticDecode::meta_ = nullptr;

// Every site's own colour is (sample - black of that colour) << shift.
void expect_own_colour_planes(const dngwrite::DngParams &params, const ImageU16 &image, int shift) {
  // The expected samples come from the generator and not from the file, so an error in reading the
  // file can't cancel itself out. Only the colour a site really measured is checked, since the
  // other two planes are interpolated there.
  const std::vector<uint16_t> mosaic = dngwrite::scene_mosaic(params);
  int mismatches = 0;
  for (uint32_t y = 0; y < params.height; ++y)
    for (uint32_t x = 0; x < params.width; ++x) {
      const int c = dngwrite::cfa_color(params, x, y);
      // The four blacks are stored row by row for a 2x2 cell: the site x = 3, y = 2 has index 0 *
      // 2 + 1 = 1. Without them the single level holds for the whole sensor.
      const int black = params.black_levels_2x2 ? (*params.black_levels_2x2)[(y & 1) * 2 + (x & 1)] : params.black_level;
      const int v = mosaic[y * params.width + x];
      // A sample below black gives 0 and not a negative number. A sample of 1000 over black 512
      // with a shift of 2 becomes 488 << 2 = 1952.
      const int want = std::max(0, v - black) << shift;
      // Mismatches are counted and reported once, so a wrong phase doesn't print thousands of
      // failures.
      mismatches += pm_test::px(image, int(x), int(y), c) != want;
    }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(SyntheticDecode, EveryBayerPhaseGivesTheSameImageThroughBothBackEnds) {
  for (Cfa cfa : {Cfa::RGGB, Cfa::GRBG, Cfa::GBRG, Cfa::BGGR}) {
    // Names the phase in each failure message, since the assertions below are the same for all
    // four.
    SCOPED_TRACE(int(cfa));
    const auto params = pm_test::standard_params(cfa);
    const auto path = pm_test::write_dng(params, "phase.dng");
    Decoded libraw = decode(path, "libraw");
    Decoded rawspeed = decode(path, nullptr);
    // These are fatal assertions because value() is taken from both results below.
    ASSERT_TRUE(libraw.image.has_value()) << libraw.image.error();
    ASSERT_TRUE(rawspeed.image.has_value()) << rawspeed.image.error();
    EXPECT_EQ(libraw.ds.decoder, Decoder::LIBRAW);
    EXPECT_EQ(rawspeed.ds.decoder, Decoder::RAWSPEED);
    const ImageU16 &a = libraw.image.value(), &b = rawspeed.image.value();
    // The size and channels are settled first, because the pixel loops below index by the size in
    // the parameters.
    ASSERT_EQ(pm_test::width_of(a), 128);
    ASSERT_EQ(pm_test::height_of(a), 128);
    ASSERT_EQ(pm_test::channels_of(a), 3);
    EXPECT_TRUE(pm_test::same_pixels(a, b));
    // The range 16383 - 512 = 15871 needs 14 bits, which leaves 2 bits of 16: the largest value
    // becomes 63484, while a shift of 3 would overflow. Checking one image is enough, since the
    // line above compares it with the other.
    expect_own_colour_planes(params, a, 2);
  }
}

TEST_F(SyntheticDecode, ColourRecordOfTheLibRawPathAndTheExifPathAgree) {
  const auto path = pm_test::write_dng(pm_test::standard_params(), "colour.dng");
  // The capture has to exist before the first decode, whose log lines are checked next. The
  // RawSpeed decode comes after those checks and so can't supply the lines.
  pm_test::LogCapture logged({&log::ds(), &log::cv()});
  Decoded libraw = decode(path, "libraw");
  ASSERT_TRUE(libraw.image.has_value()) << libraw.image.error();
  EXPECT_TRUE(logged.contains("Demosaic GRBG 2 bit extra"));
  // log2(15871) is about 13.95. Rounded up to 14 it leaves a shift of 2, and the part lost by
  // rounding is the expansion factor: 16384 / 15871 = 1.0323.
  EXPECT_TRUE(logged.contains("Bitrange: 13.95"));
  EXPECT_TRUE(logged.contains("Shift: 2  Expansion factor: 1.032"));
  Decoded rawspeed = decode(path, nullptr);
  ASSERT_TRUE(rawspeed.image.has_value()) << rawspeed.image.error();

  // Both records are held to the same absolute values first. Comparing them only with each other
  // would let a shared error pass.
  for (const DataSource *ds : {&libraw.ds, &rawspeed.ds}) {
    ASSERT_TRUE(ds->color_info.has_value());
    const ColorInfo &c = *ds->color_info;
    EXPECT_EQ(c.width, 128);
    EXPECT_EQ(c.height, 128);
    ASSERT_EQ(c.wb_coeffs.size(), 3);
    EXPECT_NEAR(c.wb_coeffs[0], 2.0f, 1e-4);
    EXPECT_NEAR(c.wb_coeffs[1], 1.0f, 1e-4);
    // 1.4286 is 1 / 0.7: the coefficients are reciprocals of the neutral, scaled so that green is
    // 1.
    EXPECT_NEAR(c.wb_coeffs[2], 1.4286f, 1e-4);
    EXPECT_EQ(c.calibration_illuminant_1, 21);
    // A code of 0 means there is no second calibration.
    EXPECT_EQ(c.calibration_illuminant_2, 0);
    EXPECT_NEAR(c.expansion_factor, 1.03232f, 1e-4);
    EXPECT_EQ(c.reserved, 0);
  }
  const ColorInfo &a = *libraw.ds.color_info, &b = *rawspeed.ds.color_info;
  // Eigen's isApprox is relative to the norm of the whole matrix, so it doesn't bound each element
  // on its own.
  EXPECT_TRUE(a.color_matrix_1.isApprox(b.color_matrix_1, 1e-4f));
  EXPECT_NEAR(a.illuminant_xy.x(), b.illuminant_xy.x(), 1e-5);
  EXPECT_NEAR(a.illuminant_xy.y(), b.illuminant_xy.y(), 1e-5);
}

TEST_F(SyntheticDecode, XTransPatternIsFoundAtItsOriginThroughBothBackEnds) {
  auto params = pm_test::standard_params(Cfa::XTRANS);
  // The pattern starts away from the sensor's corner, so a decoder that assumed offset 0,0 would
  // assign wrong colours. The two offsets differ, which also exposes swapped axes.
  params.xtrans_offset_x = 2;
  params.xtrans_offset_y = 1;
  const auto path = pm_test::write_dng(params, "xtrans.dng");
  pm_test::LogCapture logged({&log::ds(), &log::cv()});
  Decoded libraw = decode(path, "libraw");
  ASSERT_TRUE(libraw.image.has_value()) << libraw.image.error();
  EXPECT_TRUE(logged.contains("Found XTrans filter at offset 2,1"));
  EXPECT_TRUE(logged.contains("X-Trans offset: 2 1"));
  EXPECT_EQ(libraw.ds.steps[2].queue, 1);
  Decoded rawspeed = decode(path, nullptr);
  ASSERT_TRUE(rawspeed.image.has_value()) << rawspeed.image.error();
  const ImageU16 &a = libraw.image.value(), &b = rawspeed.image.value();
  EXPECT_TRUE(pm_test::same_pixels(a, b));

  // The own colour is (v - black) * 65535 / (white - black).
  const std::vector<uint16_t> mosaic = dngwrite::scene_mosaic(params);
  // The X-Trans image fills the whole 16 bits instead of being shifted: the factor is 65535 /
  // 15871 = 4.129, so a sample of 1000 becomes 488 * 4.129, about 2015.
  const float normalize = 65535.0f / (16383 - 512);
  int off = 0;
  // Eight pixels on each side are left out, so 112 x 112 sites are compared.
  for (uint32_t y = 8; y < 120; ++y)
    for (uint32_t x = 8; x < 120; ++x) {
      const int c = dngwrite::cfa_color(params, x, y);
      const float want = (mosaic[y * 128 + x] - 512) * normalize;
      // A difference of up to one step is accepted, because the wanted value is a float and the
      // pixel an integer.
      off += std::abs(pm_test::px(a, int(x), int(y), c) - want) > 1.0f;
    }
  EXPECT_EQ(off, 0);
}

TEST_F(SyntheticDecode, ActiveAreaMarginsKeepTheBayerPhaseAndOddSizes) {
  auto params = pm_test::standard_params(Cfa::RGGB);
  // The full sensor is 130 wide, and that is the row length of the mosaic further down, not the
  // visible width.
  params.width = params.height = 130;
  // The order is top, left, bottom, right: the width is 129 - 4 = 125 and the height 128 - 2 =
  // 126.
  params.active_area = {{2, 4, 128, 129}};  // odd width 125
  const auto path = pm_test::write_dng(params, "margins.dng");
  // LibRaw's own margins and visible size for this file.
  auto lr = std::make_unique<LibRaw>();
  // Opening is enough here, as the sizes are known without unpacking the pixels.
  ASSERT_EQ(lr->open_file(path.c_str()), 0);
  // The margins come from LibRaw and not from the parameters, so the test follows the area that
  // LibRaw really shows.
  const int left = lr->imgdata.sizes.left_margin, top = lr->imgdata.sizes.top_margin;
  const int w = lr->imgdata.sizes.width, h = lr->imgdata.sizes.height;

  Decoded libraw = decode(path, "libraw");
  Decoded rawspeed = decode(path, nullptr);
  ASSERT_TRUE(libraw.image.has_value()) << libraw.image.error();
  ASSERT_TRUE(rawspeed.image.has_value()) << rawspeed.image.error();
  const ImageU16 &a = libraw.image.value(), &b = rawspeed.image.value();
  ASSERT_EQ(pm_test::width_of(a), w);
  ASSERT_EQ(pm_test::height_of(a), h);
  EXPECT_TRUE(pm_test::same_pixels(a, b));
  const std::vector<uint16_t> mosaic = dngwrite::scene_mosaic(params);
  int mismatches = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The colour pattern is anchored at the corner of the full sensor, so the margins are added
      // before asking for a colour. Without them an odd margin would swap the colours.
      const int c = dngwrite::cfa_color(params, uint32_t(x + left), uint32_t(y + top));
      // The shift binds more tightly than the comparison. With margins of 4 and 2, pixel 0,0 is
      // read from index 2 * 130 + 4 = 264 of the mosaic.
      mismatches += pm_test::px(a, x, y, c) != (mosaic[size_t(y + top) * 130 + x + left] - 512) << 2;
    }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(SyntheticDecode, UnequalBlacksPerPositionLandOnTheirOwnSites) {
  // Per position in memory order; the two greens differ, so a green level on
  // the other green's sites shows in every phase.
  struct Case {
    Cfa cfa;
    std::array<uint16_t, 4> blacks;
    const char *line;  // red, green of red rows, blue, green of blue rows
  };
  // The colours keep their blacks in all four phases and only the positions move, so the expected
  // line is the same. In GRBG the first cell is green 512, red 510, blue 520, green 514, which the
  // log orders as 510 512 520 514.
  const Case cases[] = {
      {Cfa::RGGB, {510, 512, 514, 520}, "Black levels: 510 512 520 514"},
      {Cfa::GRBG, {512, 510, 520, 514}, "Black levels: 510 512 520 514"},
      {Cfa::GBRG, {514, 520, 510, 512}, "Black levels: 510 512 520 514"},
      {Cfa::BGGR, {520, 514, 512, 510}, "Black levels: 510 512 520 514"},
  };
  for (const Case &k : cases) {
    auto params = pm_test::standard_params(k.cfa);
    params.black_levels_2x2 = k.blacks;
    const auto path = pm_test::write_dng(params, "blacks.dng");
    for (const char *force : {"libraw", "rawspeed"}) {
      SCOPED_TRACE(::testing::Message() << force << " " << int(k.cfa));
      // A new capture for each pass matters because the expected line is the same in every case: a
      // shared one would still hold the line of an earlier decode.
      pm_test::LogCapture logged({&log::ds(), &log::cv()});
      Decoded d = decode(path, force);
      ASSERT_TRUE(d.image.has_value()) << d.image.error();
      // The shift stays 2 for every black here: the ranges run from 15863 to 15873 and all need 14
      // bits. The expansion factor checked below is 16384 / 15863, about 1.0328.
      expect_own_colour_planes(params, d.image.value(), 2);
      // The factor uses the largest black.
      EXPECT_FLOAT_EQ(d.ds.color_info->expansion_factor,
                      float(std::pow(2.0, std::ceil(std::log2(16383.0 - 520)) - std::log2(16383.0 - 520))));
      EXPECT_TRUE(logged.contains(k.line));
    }
  }
}

// A black level above the range it leaves (2056 under a white of 3056: 1000 levels, which the
// demosaic spreads over 16 bits with a shift of 6) is a legal file: the level-0 image equals
// LibRaw's own bilinear demosaic of it, in every phase and through both back ends.
TEST_F(SyntheticDecode, ABlackLevelAboveItsRangeDecodesAsLibRawsBilinearDemosaic) {
  for (Cfa cfa : {Cfa::RGGB, Cfa::GRBG, Cfa::GBRG, Cfa::BGGR}) {
    auto params = pm_test::standard_params(cfa);
    params.black_level = 2056;
    params.white_level = 3056;
    const auto path = pm_test::write_dng(params, "high_black.dng");

    // The reference stays alive through both decodes below, because its pixels are read straight
    // from its own image array.
    auto ref = std::make_unique<LibRaw>();
    ASSERT_EQ(ref->open_file(path.c_str()), 0);
    ASSERT_EQ(ref->unpack(), 0);
    auto &p = ref->imgdata.params;
    // These settings reduce LibRaw to a linear 16-bit demosaic in the sensor's colours: no gamma
    // curve, unit white balance, no output colour space and bilinear interpolation. Any of them
    // left at its default could change the values compared below.
    p.output_bps = 16;
    p.gamm[0] = p.gamm[1] = 1.0;
    for (float &m : p.user_mul) m = 1.0f;
    p.use_camera_wb = 0;
    p.output_color = 0;
    p.user_qual = 0;
    // Automatic brightening and the adjustment of the maximum both depend on the picture's
    // content, so either could make the scale differ from the fixed gain below.
    p.no_auto_bright = 1;
    p.adjust_maximum_thr = 0.0f;
    ASSERT_EQ(ref->dcraw_process(), 0);
    // After black subtraction the maximum is 3056 - 2056 = 1000. The gain below relies on this
    // number.
    ASSERT_EQ(ref->imgdata.color.maximum, 1000u);
    const int w = ref->imgdata.sizes.width, h = ref->imgdata.sizes.height;
    ASSERT_EQ(w, 128);
    // LibRaw spreads the 1000 levels over 65535, the demosaic over 1000 << 6.
    const double gain = 65535.0 / 1000.0 / 64.0;

    for (const char *force : {"libraw", "rawspeed"}) {
      SCOPED_TRACE(::testing::Message() << force << " " << int(cfa));
      Decoded d = decode(path, force);
      ASSERT_TRUE(d.image.has_value()) << d.image.error();
      const ImageU16 &image = d.image.value();
      ASSERT_EQ(pm_test::width_of(image), w);
      ASSERT_EQ(pm_test::height_of(image), h);
      for (int c = 0; c < 3; ++c) {
        double worst = 0, sum = 0, want_sum = 0;
        // LibRaw fills its one-pixel border differently.
        for (int y = 2; y < h - 2; ++y)
          for (int x = 2; x < w - 2; ++x) {
            // LibRaw keeps four interleaved values per pixel, and planes 0 to 2 are compared with
            // the decoded ones.
            const double got = pm_test::px(image, x, y, c) * gain, want = ref->imgdata.image[size_t(y) * w + x][c];
            worst = std::max(worst, std::abs(got - want));
            sum += got;
            want_sum += want;
          }
        // The scene spans most of the range, so a black plane is far off.
        EXPECT_GT(want_sum / double((w - 4) * (h - 4)), 5000.0) << "plane " << c;
        // The sums reveal a small constant bias, which the much wider limit for single pixels
        // would let through.
        EXPECT_NEAR(sum / want_sum, 1.0, 1e-3) << "plane " << c;
        // LibRaw scales before it interpolates, the demosaic after: within a level of the sensor.
        EXPECT_LT(worst, 65535.0 / 1000.0) << "plane " << c;
      }
    }
  }
}

// LibRaw reads a DNG's calibrations as they stand: the oracle of both back ends.
TEST_F(SyntheticDecode, DngOwnTwoMatricesWinOverTheDatabaseOnBothBackEnds) {
  auto params = pm_test::standard_params();
  params.model = "Synthetic Matrix";  // the database has a matrix of its own for it
  // The two matrices differ in each element, so swapped calibrations can't go unnoticed.
  params.color_matrix_1 = {{1.0, -0.4, -0.1, -0.3, 1.3, 0.1, -0.05, 0.15, 0.7}};
  params.calibration_illuminant_1 = 17;  // standard light A
  params.color_matrix_2 = {{0.8, -0.25, -0.08, -0.35, 1.15, 0.22, -0.09, 0.21, 0.58}};
  params.calibration_illuminant_2 = 21;
  params.as_shot_neutral = {{0.55, 1.0, 0.65}};
  const auto path = pm_test::write_dng(params, "two_matrices.dng");

  LibRaw ref;
  ASSERT_EQ(ref.open_file(path.c_str()), 0);
  const auto &dc = ref.imgdata.color.dng_color;
  ASSERT_EQ(dc[0].illuminant, 17);
  ASSERT_EQ(dc[1].illuminant, 21);
  // Compares proportions only. The green-green element gives the scale: if the file has 1.3 and
  // the record 0.65, the scale is 2 and each element is doubled before the comparison. The fatal
  // check of the rows leaves only this lambda, not the test.
  const auto expect_file_matrix = [](const ColorMatrix &m, const float (&file)[4][3]) {
    ASSERT_EQ(m.rows(), 3);
    const float scale = file[1][1] / m(1, 1);  // the record keeps the matrix normalised
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(m(r, c) * scale, file[r][c], 1e-5) << r << "," << c;
  };

  Decoded libraw = decode(path, "libraw");
  Decoded rawspeed = decode(path, "rawspeed");
  for (const Decoded *d : {&libraw, &rawspeed}) {
    SCOPED_TRACE(d == &libraw ? "libraw" : "rawspeed");
    // Leaves the whole test on failure, so the colour records of both sources are read after the
    // loop only when both decodes succeeded.
    ASSERT_TRUE(d->image.has_value()) << d->image.error();
    const ColorInfo &c = *d->ds.color_info;
    EXPECT_EQ(c.calibration_illuminant_1, 17);
    EXPECT_EQ(c.calibration_illuminant_2, 21);
    expect_file_matrix(c.color_matrix_1, dc[0].colormatrix);
    expect_file_matrix(c.color_matrix_2, dc[1].colormatrix);
    ASSERT_EQ(c.wb_coeffs.size(), 3);
    // Dividing by green removes any common scale. The neutral 0.55, 1.0, 0.65 gives the ratios
    // 1.818 and 1.538.
    EXPECT_NEAR(c.wb_coeffs[0] / c.wb_coeffs[1], 1.0 / 0.55, 1e-4);
    EXPECT_NEAR(c.wb_coeffs[2] / c.wb_coeffs[1], 1.0 / 0.65, 1e-4);
  }
  const ColorInfo &a = *libraw.ds.color_info, &b = *rawspeed.ds.color_info;
  EXPECT_TRUE(a.color_matrix_1.isApprox(b.color_matrix_1, 1e-5f));
  EXPECT_TRUE(a.color_matrix_2.isApprox(b.color_matrix_2, 1e-5f));
  EXPECT_NEAR(a.illuminant_xy.x(), b.illuminant_xy.x(), 1e-6);
  EXPECT_NEAR(a.illuminant_xy.y(), b.illuminant_xy.y(), 1e-6);
}

TEST_F(SyntheticDecode, DatabaseMatrixWithoutEmbeddedNeutralStartsFromOnes) {
  auto params = pm_test::standard_params();
  params.model = "Synthetic Matrix";
  params.color_matrix_1.reset();  // a matrix of its own would outrank the database's
  // With no neutral in the file there are no exact coefficients to expect, so the checks below ask
  // only for positive values and a finite white point.
  params.as_shot_neutral.reset();
  const auto path = pm_test::write_dng(params, "dbmatrix.dng");
  Decoded d = decode(path, "rawspeed");
  ASSERT_TRUE(d.image.has_value()) << d.image.error();
  const ColorInfo &c = *d.ds.color_info;
  EXPECT_EQ(c.calibration_illuminant_1, 21);
  ASSERT_EQ(c.color_matrix_1.rows(), 3);
  EXPECT_TRUE(c.illuminant_xy.allFinite());
  for (int i = 0; i < 3; ++i) EXPECT_GT(c.wb_coeffs[i], 0.0f);
  // The database matrix, normalised: its proportions stay.
  EXPECT_NEAR(c.color_matrix_1(0, 1) / c.color_matrix_1(0, 0), -3000.0 / 9000.0, 1e-5);
}

TEST_F(SyntheticDecode, IlluminantCodesOutsideTheTableGiveAFiniteRecord) {
  struct Case {
    // An empty optional replaces the default in the parameters, which is how a case leaves out the
    // code of a light.
    std::optional<uint16_t> ill1, ill2;
    bool second_matrix;
    uint16_t want1, want2;
  };
  const Case cases[] = {
      {17, 21, true, 17, 21},                    // two matrices
      {21, std::nullopt, true, 21, 0},           // matrix 2 without its light: one matrix
      {std::nullopt, std::nullopt, false, 21, 0},  // no light named: D65
      {255, 255, true, 255, 255},                // "other light source"
  };
  for (const Case &k : cases) {
    for (const char *force : {"libraw", "rawspeed"}) {
      SCOPED_TRACE(::testing::Message() << force << " " << k.want1 << "/" << k.want2);
      // The parameters are built anew in each pass, because a second matrix set by one case would
      // otherwise stay for the next.
      auto params = pm_test::standard_params();
      params.calibration_illuminant_1 = k.ill1;
      params.calibration_illuminant_2 = k.ill2;
      if (k.second_matrix) params.color_matrix_2 = {{1.0, -0.4, -0.1, -0.3, 1.3, 0.1, -0.05, 0.15, 0.7}};
      const auto path = pm_test::write_dng(params, "ill.dng");
      Decoded d = decode(path, force);
      ASSERT_TRUE(d.image.has_value()) << d.image.error();
      const ColorInfo &c = *d.ds.color_info;
      // Codes the file names are kept as they are, even 255, while a missing first code is
      // recorded as 21.
      EXPECT_EQ(c.calibration_illuminant_1, k.want1);
      EXPECT_EQ(c.calibration_illuminant_2, k.want2);
      // A code without a known white point must still give usable numbers, so infinities and NaNs
      // are excluded here.
      EXPECT_TRUE(c.illuminant_xy.allFinite());
      EXPECT_TRUE(c.color_matrix_1.allFinite());
    }
  }
}

}  // namespace
}  // namespace corvane::ds
