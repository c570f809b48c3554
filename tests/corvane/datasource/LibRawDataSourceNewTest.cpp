// The LibRaw back end on synthetic files that take each of its branches: the
// colour fallbacks, LibRaw's own processing and its failures, checked against
// what LibRaw itself reports for the same bytes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include <libraw/libraw.h>

#include "RawTestSupport.h"
#include "corvane/color/Constants.h"
#include "corvane/color/PseudoInverse.h"
#include "base/log.h"
#include "corvane/datasource/DataSourceNew.h"
#include "support/log_capture.h"

namespace corvane::ds {
namespace {

using dngwrite::Cfa;

std::vector<uint8_t> bytes_of(const dngwrite::DngParams &params) {
  return dngwrite::write_dng(params, dngwrite::scene_mosaic(params));
}

// LibRaw's own reading of the same bytes.
std::unique_ptr<LibRaw> oracle(std::vector<uint8_t> &bytes) {
  auto ref = std::make_unique<LibRaw>();
  EXPECT_EQ(ref->open_buffer(bytes.data(), bytes.size()), 0);
  EXPECT_EQ(ref->unpack(), 0);
  return ref;
}

// Equal up to the record's normalisation of the matrix.
void expect_proportional(const ColorMatrix &got, const Eigen::Matrix3f &want) {
  ASSERT_EQ(got.rows(), 3);
  const Eigen::Matrix3f a = got / got(1, 1), b = want / want(1, 1);
  EXPECT_LT((a - b).cwiseAbs().maxCoeff(), 1e-4f) << "got\n" << a << "\nwant\n" << b;
}

struct Decoded {
  DataSource ds;
  Result<ImageU16> image;
};
Decoded decode(const std::vector<uint8_t> &bytes, const std::string &name) {
  Decoded r{DataSource(pm_test::write_bytes(bytes, name)), Error()};
  r.image = run_all_steps(r.ds);
  return r;
}

TEST(LibRawBackEnd, ColourFallbacksWithoutDngMatrices) {
  // No DNG matrix and a camera LibRaw's table knows: its cam_xyz.
  auto known = pm_test::standard_params(Cfa::RGGB);
  known.color_matrix_1.reset();
  known.calibration_illuminant_1.reset();
  known.make = "Canon";
  known.model = "EOS 30D";
  // No DNG matrix, an unknown camera: the pseudo-inverse of LibRaw's rgb_cam.
  auto unknown = known;
  unknown.make = "Pelmora";
  unknown.model = "Synthetic 1";
  // A ColorMatrix1 with 0 at row 1, column 1 counts as absent, and LibRaw's
  // rgb_cam made from it has a zero column: no finite matrix, so neutral.
  auto broken = pm_test::standard_params(Cfa::RGGB);
  broken.color_matrix_1 = {{1, 0, 0, 0, 0, 0, 0, 0, 1}};

  {
    SCOPED_TRACE("cam_xyz");
    auto bytes = bytes_of(known);
    const auto ref = oracle(bytes);
    Eigen::Matrix3f cam_xyz;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) cam_xyz(r, c) = ref->imgdata.color.cam_xyz[r][c];
    ASSERT_NE(cam_xyz(1, 1), 0.0f) << "LibRaw has no table entry for the camera";
    pm_test::LogCapture logged({&log::ds()});
    const Decoded r = decode(bytes, "known.dng");
    ASSERT_TRUE(r.image.has_value()) << r.image.error();
    const ColorInfo &c = *r.ds.color_info;
    expect_proportional(c.color_matrix_1, cam_xyz);
    EXPECT_EQ(c.calibration_illuminant_1, 21);
    EXPECT_EQ(c.calibration_illuminant_2, 0);
    EXPECT_TRUE(logged.contains("XYZ to RAW: "));
  }
  {
    SCOPED_TRACE("rgb_cam");
    auto bytes = bytes_of(unknown);
    const auto ref = oracle(bytes);
    Eigen::Matrix3f rgb_cam;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(ref->imgdata.color.cam_xyz[r][c], 0.0f);
        rgb_cam(r, c) = ref->imgdata.color.rgb_cam[r][c];
      }
    const Eigen::MatrixXf cam_to_xyz = color::sRGBToXYZMatrix().cast<float>() * rgb_cam;
    const Eigen::Matrix3f want = pseudo_inverse(cam_to_xyz);
    pm_test::LogCapture logged({&log::ds()});
    const Decoded r = decode(bytes, "unknown.dng");
    ASSERT_TRUE(r.image.has_value()) << r.image.error();
    expect_proportional(r.ds.color_info->color_matrix_1, want);
    EXPECT_EQ(r.ds.color_info->calibration_illuminant_1, 21);
    EXPECT_TRUE(logged.contains("XYZ to RAW: "));
  }
  {
    SCOPED_TRACE("identity");
    const Decoded r = decode(bytes_of(broken), "broken.dng");
    ASSERT_TRUE(r.image.has_value()) << r.image.error();
    const ColorInfo &c = *r.ds.color_info;
    ASSERT_EQ(c.color_matrix_1.rows(), 3);
    EXPECT_TRUE(c.color_matrix_1.isApprox(Eigen::Matrix3f::Identity()));
    EXPECT_EQ(c.calibration_illuminant_1, 21);
    EXPECT_TRUE(c.wb_coeffs.isApprox(ColorVector::Ones(3)));
    EXPECT_EQ(c.illuminant_xy, color::whitepointD65xy());
  }
}

TEST(LibRawBackEnd, UnpackFailuresLeaveTheDataSourceAsItWas) {
  const std::vector<uint8_t> good = bytes_of(pm_test::standard_params());
  std::vector<uint8_t> cut(good.begin(), good.end() - 20000);
  std::vector<uint8_t> outside = good;
  pm_test::put32(pm_test::entry_of(outside, 0x0111) + 8, 0xFFFFFF00u);
  struct Case {
    const char *name;
    const std::vector<uint8_t> &bytes;
    const char *reason;
  };
  const Case cases[] = {
      {"samples cut short", cut, ""},                               // LibRaw's own unpack fails
      {"samples outside the file", outside, "raw data lies outside the file"},  // never reaches it
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    DataSource ds(pm_test::write_bytes(k.bytes, "unpack.dng"));
    auto mapped = step_memory_map_file(&ds, nullptr);
    ASSERT_TRUE(mapped.has_value());
    auto decoded = ds.steps[1].function(&ds, mapped.value().get());
    ASSERT_FALSE(decoded.has_value());
    EXPECT_STREQ(decoded.error().category, "libraw");
    EXPECT_EQ(decoded.error().message, "unpack failed");
    EXPECT_EQ(decoded.error().code, LIBRAW_IO_ERROR);
    EXPECT_EQ(decoded.error().reason, k.reason);
    EXPECT_FALSE(ds.color_info.has_value());
    EXPECT_EQ(ds.decoder, Decoder::NONE);
    EXPECT_EQ(ds.steps[2].queue, 1);
  }
}

// LibRaw stretches non-square pixels in its own processing: the image is then
// width x height after processing, not the size the samples had.
TEST(LibRawBackEnd, OwnProcessingKeepsTheSizeLibRawProduces) {
  struct Case {
    double sx, sy;
    int w, h;
  };
  for (const Case &k : {Case{2.0, 1.0, 256, 128}, Case{1.0, 2.0, 128, 256}, Case{1.0, 1.0, 128, 128}}) {
    SCOPED_TRACE(::testing::Message() << k.sx << ":" << k.sy);
    auto params = pm_test::standard_params(Cfa::LINEAR);
    params.black_level = 0;
    params.default_scale = {{k.sx, k.sy}};
    auto bytes = bytes_of(params);
    const Decoded r = decode(bytes, "stretched.dng");
    ASSERT_TRUE(r.image.has_value()) << r.image.error();
    const ImageU16 &out = r.image.value();
    ASSERT_EQ(pm_test::width_of(out), k.w);
    ASSERT_EQ(pm_test::height_of(out), k.h);

    const auto ref = oracle(bytes);
    auto &p = ref->imgdata.params;  // as the back end sets them
    p.output_bps = 16;
    p.gamm[0] = p.gamm[1] = 1.0;
    for (float &m : p.user_mul) m = 1.0f;
    p.use_camera_wb = 0;
    p.output_color = 0;
    p.user_flip = 0;
    p.user_qual = 0;
    p.no_auto_bright = 1;
    ASSERT_EQ(ref->dcraw_process(), 0);
    ASSERT_EQ(ref->imgdata.sizes.width, k.w);
    int mismatches = 0;
    for (int y = 0; y < k.h; ++y)
      for (int x = 0; x < k.w; ++x)
        for (int c = 0; c < 3; ++c) mismatches += pm_test::px(out, x, y, c) != ref->imgdata.image[y * k.w + x][c];
    EXPECT_EQ(mismatches, 0);
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// The process's mapped size now, in bytes.
uint64_t address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * uint64_t(sysconf(_SC_PAGESIZE));
}

// LibRaw's processing out of memory: a linear file of 4000 x 4000 (its
// samples compressed, so the file stays small) processed with 48 MB of address
// space left, less than its 128 MB frame needs. LibRaw 0.20 then reports
// success with an empty frame; either way the step fails.
TEST(LibRawBackEnd, OwnProcessingOutOfMemoryFailsTheStep) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers' allocators abort when the address space runs out";
  auto params = pm_test::standard_params(Cfa::LINEAR);
  std::vector<uint8_t> bytes = bytes_of(params);
  pm_test::put32(pm_test::entry_of(bytes, 0x0100) + 8, 4000);
  pm_test::put32(pm_test::entry_of(bytes, 0x0101) + 8, 4000);
  pm_test::put32(pm_test::entry_of(bytes, 0x0116) + 8, 4000);
  pm_test::entry_of(bytes, 0x0103)[8] = 7;  // lossless JPEG: LibRaw leaves undecodable data at 0

  DataSource ds(pm_test::write_bytes(bytes, "large.dng"));
  auto mapped = step_memory_map_file(&ds, nullptr);
  ASSERT_TRUE(mapped.has_value());
  auto decoded = ds.steps[1].function(&ds, mapped.value().get());
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ASSERT_EQ(ds.steps[2].queue, 0);  // LibRaw's own processing

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit tight = old;
  tight.rlim_cur = address_space_in_use() + (48u << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  auto image = ds.steps[2].function(&ds, decoded.value().get());
  ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
  ASSERT_FALSE(image.has_value());
  EXPECT_STREQ(image.error().category, "libraw");
  EXPECT_EQ(image.error().message, "dcraw_process failed");
}

}  // namespace
}  // namespace corvane::ds
