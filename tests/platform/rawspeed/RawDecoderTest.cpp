// The decoder over LibRaw: geometry, CFA reference frames, levels, names and the
// rule that only its own exception kinds leave it.
#include <gtest/gtest.h>

#include "DngWriter.h"
#include "Scene.h"
#include "platform/rawspeed/CameraMetaData.h"
#include "platform/rawspeed/RawParser.h"
#include "platform/rawspeed/RawspeedException.h"

namespace rawspeed {
namespace {

// No entry has a CFA or sensor levels, so the patterns and levels checked below must come from the
// DNG. One camera has a colour matrix, one has none, and one is refused.
const char *const DATABASE = R"(<Cameras>
  <Camera make="Pelmora" model="Synthetic 1"><ID make="Pelmora" model="Synthetic 1">Pelmora Synthetic 1</ID></Camera>
  <Camera make="Pelmora" model="Synthetic Matrix"><ID make="Pelmora" model="Synthetic Matrix">Pelmora Synthetic Matrix</ID>
    <ColorMatrices><ColorMatrix planes="3">
      <ColorMatrixRow plane="0">9000 -3000 -1000</ColorMatrixRow>
      <ColorMatrixRow plane="1">-4000 12000 2000</ColorMatrixRow>
      <ColorMatrixRow plane="2">-1000 2000 6000</ColorMatrixRow>
    </ColorMatrix></ColorMatrices></Camera>
  <Camera make="Pelmora" model="Refused" supported="no"><ID make="Pelmora" model="Refused">Pelmora Refused</ID></Camera>
</Cameras>)";

// The parser works on a pointer into bytes, so the file is kept next to the image made from it.
// Moving the struct leaves the vector's storage in place, and pointers into it stay valid.
struct Decoded {
  std::vector<uint8_t> bytes;
  RawImage raw;
};

Decoded decode(const dngwrite::DngParams &params, const CameraMetaData *meta) {
  Decoded d{dngwrite::write_dng(params, dngwrite::scene_mosaic(params)), nullptr};
  RawParser parser(d.bytes.data(), d.bytes.size());
  auto decoder = parser.getDecoder(nullptr);
  // The support check comes before the samples are decoded, so a refused camera throws here and
  // neither of the later steps runs. With a null meta the decoder works from the file alone.
  decoder->checkSupport(meta);
  d.raw = decoder->decodeRaw();
  decoder->decodeMetaData(meta);
  return d;
}

dngwrite::DngParams params_of(dngwrite::Cfa cfa) {
  dngwrite::DngParams s;
  s.cfa = cfa;
  s.black_level = 256;
  s.white_level = 4095;
  // The white balance coefficients are the reciprocals of these: 1 / 0.5 = 2 for red, as the Bayer
  // test expects.
  s.as_shot_neutral = {{0.5, 1.0, 0.8}};
  return s;
}

TEST(RawDecoder, BayerGeometryLevelsAndNames) {
  const CameraMetaData meta = CameraMetaData::fromString(DATABASE);
  auto params = params_of(dngwrite::Cfa::GRBG);
  params.width = 132;
  // Top, left, bottom, right. The crop therefore starts at x 4, y 2 and measures 130 - 4 = 126 by
  // 128 - 2 = 126, while the uncropped frame stays 132 x 128.
  params.active_area = {{2, 4, 128, 130}};
  const Decoded d = decode(params, &meta);
  const RawImageData &r = *d.raw;
  EXPECT_EQ(r.getUncroppedDim(), iPoint2D(132, 128));
  EXPECT_EQ(r.getCropOffset(), iPoint2D(4, 2));
  EXPECT_EQ(r.dim, iPoint2D(126, 126));
  // The pitch is in bytes and covers the whole uncropped row, 132 * 2 = 264. Stepping through the
  // crop by its own width would go wrong.
  EXPECT_EQ(r.pitch, 132u * 2);
  EXPECT_EQ(r.padding, 0u);
  EXPECT_TRUE(r.isCFA);
  EXPECT_EQ(r.getCpp(), 1u);
  // Samples in place: the first one of the crop.
  const uint16_t *first = reinterpret_cast<const uint16_t *>(r.getDataUncropped(4, 2));
  EXPECT_EQ(*first, dngwrite::scene_mosaic(params)[2 * 132 + 4]);
  // The pattern relative to the crop: an even offset keeps GRBG.
  EXPECT_EQ(r.cfa.getColorAt(0, 0), CFAColor::GREEN);
  EXPECT_EQ(r.cfa.getColorAt(1, 0), CFAColor::RED);
  EXPECT_EQ(r.cfa.getColorAt(0, 1), CFAColor::BLUE);
  EXPECT_EQ(r.blackLevel, 256);
  ASSERT_TRUE(r.blackLevelSeparate.has_value());
  // One level for each cell of the 2 x 2 pattern, all equal because the file gives a single value.
  EXPECT_EQ(r.blackLevelSeparate->values, (std::vector<int>{256, 256, 256, 256}));
  EXPECT_EQ(r.whitePoint, 4095);
  ASSERT_TRUE(r.metadata.wbCoeffs.has_value());
  EXPECT_NEAR((*r.metadata.wbCoeffs)[0], 2.0f, 1e-4);
  EXPECT_EQ(r.metadata.canonical_id, "Pelmora Synthetic 1");
  EXPECT_TRUE(r.metadata.colorMatrix.empty());  // a DNG's own tags are read by the caller
}

// A DNG's own calibration outranks the database: the layer then hands over no
// matrix, and the caller reads both of the file's with their illuminants.
TEST(RawDecoder, DatabaseMatrixOnlyForADngWithoutItsOwn) {
  const CameraMetaData meta = CameraMetaData::fromString(DATABASE);
  const std::array<double, 9> own = {0.7, -0.2, -0.1, -0.3, 1.1, 0.2, -0.05, 0.2, 0.5};
  struct Case {
    const char *model;
    bool matrix_1, matrix_2;
    bool want_database;
  };
  const Case cases[] = {
      {"Synthetic Matrix", false, false, true},   // nothing of its own
      {"Synthetic Matrix", true, false, false},   // ColorMatrix1
      {"Synthetic Matrix", false, true, false},   // a lone ColorMatrix2
      {"Synthetic Matrix", true, true, false},
      {"Synthetic 1", true, true, false},         // no database matrix either way
      {"Synthetic 1", false, false, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(::testing::Message() << k.model << " " << k.matrix_1 << k.matrix_2);
    auto params = params_of(dngwrite::Cfa::RGGB);
    params.model = k.model;
    if (k.matrix_1) params.color_matrix_1 = own;
    if (k.matrix_2) {
      // The second illuminant is written only together with the second matrix.
      params.color_matrix_2 = own;
      params.calibration_illuminant_2 = 21;
    }
    const Decoded d = decode(params, &meta);
    const auto &m = d.raw->metadata.colorMatrix;
    if (!k.want_database) {
      EXPECT_TRUE(m.empty());
      continue;
    }
    ASSERT_EQ(m.size(), 9u);
    // Database values are in ten-thousandths: 9000 / 10000 = 0.9 and, in the middle of the matrix,
    // 12000 / 10000 = 1.2.
    EXPECT_DOUBLE_EQ(double(m[0].num) / m[0].den, 0.9);
    EXPECT_DOUBLE_EQ(double(m[4].num) / m[4].den, 1.2);
  }
}

TEST(RawDecoder, XTransPatternIsRelativeToTheUncroppedFrame) {
  auto params = params_of(dngwrite::Cfa::XTRANS);
  // Shifting the pattern by (2, 1) makes a decoder that assumes the standard starting point fail.
  // The loop then compares all 36 cells with what the writer used.
  params.xtrans_offset_x = 2;
  params.xtrans_offset_y = 1;
  const Decoded d = decode(params, nullptr);
  ASSERT_EQ(d.raw->cfa.getSize(), iPoint2D(6, 6));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(int(d.raw->cfa.getColorAt(x, y)), dngwrite::cfa_color(params, uint32_t(x), uint32_t(y))) << x << "," << y;
  EXPECT_TRUE(d.raw->metadata.canonical_id.empty());  // no database
}

TEST(RawDecoder, RefusedCameraThrowsAtTheSupportCheck) {
  const CameraMetaData meta = CameraMetaData::fromString(DATABASE);
  auto params = params_of(dngwrite::Cfa::RGGB);
  params.model = "Refused";
  EXPECT_THROW(decode(params, &meta), RawDecoderException);
}

TEST(RawDecoder, DamagedInputThrowsOnlyTheLayersExceptions) {
  const auto params = params_of(dngwrite::Cfa::RGGB);
  const std::vector<uint8_t> good = dngwrite::write_dng(params, dngwrite::scene_mosaic(params));
  std::vector<uint8_t> noise(5000);
  // A fixed formula gives the same bytes in each run.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7919 >> 3);
  // In order: nothing at all, a bare four-byte start of a TIFF header, noise, a file cut after 200
  // bytes, and one cut after a third of its length.
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {'I', 'I', 42, 0}, noise, {good.begin(), good.begin() + 200}, {good.begin(), good.begin() + good.size() / 3}};
  for (const auto &bytes : inputs) {
    SCOPED_TRACE(bytes.size());
    try {
      // Parsing, choosing a decoder and decoding are all inside the try, because damage may be
      // noticed at any of these steps. Only input that passes them all reaches ADD_FAILURE.
      RawParser parser(bytes.data(), bytes.size());
      auto decoder = parser.getDecoder(nullptr);
      decoder->decodeRaw();
      decoder->decodeMetaData(nullptr);
      ADD_FAILURE() << "decoded";
    } catch (const IOException &) {
    } catch (const RawDecoderException &) {
    }  // anything else fails the test as an escaped exception
  }
}

TEST(RawDecoder, RejectsImpossibleCrops) {
  RawImageData img;
  std::vector<uint16_t> samples(16);
  // A 4 x 4 image of one 16-bit component, so a row takes 4 * 2 = 8 bytes. The image is given a
  // pointer to the samples.
  img.setData(reinterpret_cast<uint8_t *>(samples.data()), {4, 4}, 8, 1, RawImageType::UINT16, nullptr);
  // The width alone would fit, but 1 + 4 = 5 exceeds the 4 columns: offset and size must be
  // checked together.
  EXPECT_THROW(img.setCrop({1, 0}, {4, 4}), RawDecoderException);
  EXPECT_THROW(img.setCrop({-1, 0}, {2, 2}), RawDecoderException);
  // Columns run from 0 to 3, so 4 is the first one outside. Reading outside the frame throws
  // IOException, while a bad crop or layout throws RawDecoderException.
  EXPECT_THROW(img.getDataUncropped(4, 0), IOException);
  EXPECT_THROW(img.setData(reinterpret_cast<uint8_t *>(samples.data()), {4, 4}, 6, 1, RawImageType::UINT16, nullptr),
               RawDecoderException);  // pitch shorter than a row
}

}  // namespace
}  // namespace rawspeed
