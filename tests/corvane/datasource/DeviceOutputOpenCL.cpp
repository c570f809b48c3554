// With a GPU compute API (PoCL's OpenCL here) the level-0 image is made on the device.
#include <gtest/gtest.h>

#include "NefWriter.h"
#include "RawTestSupport.h"
#include "corvane/datasource/DataSourceNew.h"
#include "corvane/datasource/OutputImage.h"
#include "platform/rawspeed/CameraMetaData.h"

namespace corvane::ds {
namespace {

// Runs whole data sources with a compute device selected and compares each site's own colour in
// the finished image with the mosaic the synthetic file was written from. Both tests force a
// decoder through the environment, run the steps, require a device buffer and copy the image back
// to the host before any pixel is read. Without a device both skip.
TEST(DeviceOutput, BothBackEndsDemosaicIntoDeviceMemory) {
  if (!gpu_selected()) GTEST_SKIP() << "no OpenCL device";
  static const rawspeed::CameraMetaData meta(pm_test::fixture_cameras_xml().c_str());
  const auto params = pm_test::standard_params(dngwrite::Cfa::GRBG);
  const auto path = pm_test::write_dng(params, "device.dng");
  const std::vector<uint16_t> mosaic = dngwrite::scene_mosaic(params);
  for (const char *force : {"libraw", "rawspeed"}) {
    SCOPED_TRACE(force);
    pm_test::ScopedEnv env("PM_FORCE_RAW_DECODER", force);
    DataSource ds(&meta, path);
    auto image = run_all_steps(ds);
    ASSERT_TRUE(image.has_value()) << image.error();
    ImageU16 &out = image.value();
    EXPECT_TRUE(out.has_device_buffer());
    ASSERT_EQ(out.copy_to_host(nullptr), 0);
    int mismatches = 0;
    for (uint32_t y = 0; y < params.height; ++y)
      for (uint32_t x = 0; x < params.width; ++x) {
        const int c = dngwrite::cfa_color(params, x, y);
        // The shift binds tighter than the comparison, so a sample of 1512 expects (1512 - 512) <<
        // 2 = 4000. Nothing is clamped here, so the scene's samples must not lie below 512.
        mismatches += pm_test::px(out, int(x), int(y), c) != (mosaic[y * params.width + x] - 512) << 2;
      }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(DeviceOutput, OwnNefDecoderDemosaicsIntoDeviceMemory) {
  if (!gpu_selected()) GTEST_SKIP() << "no OpenCL device";
  static const rawspeed::CameraMetaData meta(pm_test::fixture_cameras_xml().c_str());
  nefwrite::NefParams params;
  const auto path = std::filesystem::path(::testing::TempDir()) / "device.nef";
  ASSERT_TRUE(nefwrite::write_nef_file(params, path));
  // A second run of the writer with the same parameters supplies the reference, so the check
  // relies on both runs producing the same samples.
  const std::vector<uint16_t> codes = nefwrite::write_nef(params).codes;
  pm_test::ScopedEnv env("PM_FORCE_RAW_DECODER", "corvane");
  DataSource ds(&meta, path);
  auto image = run_all_steps(ds);
  ASSERT_TRUE(image.has_value()) << image.error();
  ImageU16 &out = image.value();
  EXPECT_TRUE(out.has_device_buffer());
  ASSERT_EQ(out.copy_to_host(nullptr), 0);
  // The test database's black 400 and white 15520 for this camera: shift 2.
  int mismatches = 0;
  for (uint32_t y = 0; y < params.height; ++y)
    for (uint32_t x = 0; x < params.width; ++x) {
      const int v = codes[y * params.width + x];
      // A sample of 300 lies below black and expects 0, while 1400 expects 4000.
      mismatches += pm_test::px(out, int(x), int(y), nefwrite::nef_cfa_color(x, y)) !=
                    std::min(65535, std::max(0, v - 400) << 2);
    }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace corvane::ds
