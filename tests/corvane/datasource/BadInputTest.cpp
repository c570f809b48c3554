// Damaged and hostile files give an Error with category and message, never a crash,
// and the next file decodes normally.
#include <gtest/gtest.h>

#include "NefWriter.h"
#include "RawTestSupport.h"
#include "corvane/datasource/DataSourceNew.h"
#include "platform/rawspeed/CameraMetaData.h"

namespace corvane::ds {
namespace {

using pm_test::entry_of;
using pm_test::put32;
using pm_test::ScopedEnv;

// Bytes of a valid file. The damaged variants below are copies of such a file with a few bytes
// changed, so each one reaches the code that reads the changed field.
std::vector<uint8_t> good_dng_bytes(dngwrite::DngParams params = pm_test::standard_params()) {
  return dngwrite::write_dng(params, dngwrite::scene_mosaic(params));
}

TEST(BadInput, EveryDamagedFileGivesAnErrorAndTheNextOneDecodes) {
  static rawspeed::CameraMetaData meta(pm_test::fixture_cameras_xml().c_str());
  std::vector<uint8_t> random(20 * 1024);
  uint32_t s = 99;
  // A fixed seed gives the same bytes on every run. The upper bits are taken because the low bits
  // of such a generator repeat after short periods.
  for (uint8_t &b : random) b = uint8_t((s = s * 1103515245u + 12345u) >> 16);
  std::vector<uint8_t> random_tiff = random;
  // A little-endian TIFF header: II, then 42 in two bytes. The directory offset behind it stays
  // random.
  random_tiff[0] = random_tiff[1] = 'I';
  random_tiff[2] = 42;
  random_tiff[3] = 0;

  const std::vector<uint8_t> good = good_dng_bytes();
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> header_only(good.begin(), good.begin() + 300);
  std::vector<uint8_t> huge = good;
  // A TIFF directory entry has 12 bytes: tag, type, count at +4 and value or offset at +8. This
  // overwrites the width, and the next line the height.
  put32(entry_of(huge, 0x0100) + 8, 100000);
  put32(entry_of(huge, 0x0101) + 8, 100000);
  std::vector<uint8_t> zero_size = good;
  put32(entry_of(zero_size, 0x0100) + 8, 0);
  std::vector<uint8_t> strip_outside = good;
  // An offset 256 bytes below 2^32: adding a longer strip's length in 32 bits would wrap round to
  // a small number and look as if it were inside the file.
  put32(entry_of(strip_outside, 0x0111) + 8, 0xFFFFFF00u);
  // A 36-entry CFA pattern with a 6 x 4 repeat: LibRaw 0.20 itself crashes on it.
  std::vector<uint8_t> xtrans_dims = good_dng_bytes(pm_test::standard_params(dngwrite::Cfa::XTRANS));
  // Two 16-bit values share the value field, low half first, so this stores 6 and then 4. Their
  // product is 24, which disagrees with the 36 pattern entries.
  put32(entry_of(xtrans_dims, 0x828D) + 8, 6 | 4 << 16);
  std::vector<uint8_t> xtrans_dims_cut(xtrans_dims.begin(), xtrans_dims.begin() + 260);  // inside the IFD
  std::vector<uint8_t> xtrans_no_dims = good_dng_bytes(pm_test::standard_params(dngwrite::Cfa::XTRANS));
  // The low byte of the tag comes first in a little-endian file, so one byte renames the entry.
  entry_of(xtrans_no_dims, 0x828D)[0] = 0x8C;  // now 0x828C, an unknown tag
  std::vector<uint8_t> xtrans_dims_count = good_dng_bytes(pm_test::standard_params(dngwrite::Cfa::XTRANS));
  // This changes the count, not the value. At two bytes each, that many values need 8388608000
  // bytes, more than 32 bits can hold.
  put32(entry_of(xtrans_dims_count, 0x828D) + 4, 4194304000u);
  // Lossy NEFs whose curve has one point: LibRaw 0.20 writes outside its curve on opening them.
  nefwrite::NefParams one_point;
  one_point.kind = nefwrite::NefKind::LOSSY_INTERPOLATED;
  one_point.curve_size = 1;
  const std::vector<uint8_t> nef_one_point = nefwrite::write_nef(one_point).bytes;
  // The first file is already written, so the same parameters can serve for the second with only
  // the version changed.
  one_point.version = {{0x44, 0x40}};
  const std::vector<uint8_t> nef_one_point_quartered = nefwrite::write_nef(one_point).bytes;
  auto unknown_params = pm_test::standard_params();
  unknown_params.make = "Nobody";

  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *extension;
  };
  const Case cases[] = {
      {"empty", {}, ".dng"},
      {"truncated", truncated, ".dng"},
      {"header only", header_only, ".dng"},
      {"random bytes", random, ".nef"},
      {"random bytes behind a TIFF header", random_tiff, ".cr2"},
      {"absurd dimensions", huge, ".dng"},
      {"zero width", zero_size, ".dng"},
      {"strip outside the file", strip_outside, ".dng"},
      {"X-Trans pattern with a 6 x 4 repeat", xtrans_dims, ".raf"},
      {"X-Trans pattern without its repeat size", xtrans_no_dims, ".dng"},
      {"X-Trans pattern with a 6 x 4 repeat, cut inside its IFD", xtrans_dims_cut, ".dng"},
      {"X-Trans repeat size with a huge count", xtrans_dims_count, ".dng"},
      {"NEF curve of one point", nef_one_point, ".nef"},
      {"NEF curve of one point, version 0x44 0x40", nef_one_point_quartered, ".nef"},
  };
  const auto good_path = pm_test::write_bytes(good, "good.dng");
  // Every case runs with the decoder left to choose and with each library forced, because a
  // fallback could otherwise hide how one of them handles the file.
  for (const char *force : {(const char *)nullptr, "libraw", "rawspeed"}) {
    ScopedEnv env("PM_FORCE_RAW_DECODER", force);
    for (const Case &k : cases) {
      SCOPED_TRACE(::testing::Message() << k.name << " force=" << (force ? force : "-"));
      // The extension matters as well as the bytes, since it takes part in choosing the decoder.
      const auto path = pm_test::write_bytes(k.bytes, std::string("bad") + k.extension);
      DataSource ds(&meta, path);
      auto r = run_all_steps(ds);
      // Stops here if a damaged file decodes, since the result would then hold no error to look
      // at.
      ASSERT_FALSE(r.has_value());
      ASSERT_NE(r.error().category, nullptr);
      EXPECT_FALSE(r.error().message.empty());

      // Decodes a good file in the same process with the same camera database, so anything the
      // failure left behind would show.
      DataSource next(&meta, good_path);
      auto ok = run_all_steps(next);
      ASSERT_TRUE(ok.has_value()) << ok.error();
    }
  }
  // The unknown camera is an error only where RawSpeed alone may decode.
  const auto unknown = pm_test::write_dng(unknown_params, "nobody.dng");
  // Forcing RawSpeed rules out the fallback to LibRaw, so its own error comes through. The reason
  // holds the make written into the file.
  ScopedEnv env("PM_FORCE_RAW_DECODER", "rawspeed");
  DataSource ds(&meta, unknown);
  auto r = run_all_steps(ds);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "camera model not found");
  EXPECT_EQ(r.error().reason, "Nobody");
}

TEST(BadInput, MissingAndEmptyFilesFailAtLoading) {
  // A path that does not exist, a file of zero bytes, and a directory: none can be mapped, and all
  // give the same error.
  for (const auto &path : {std::filesystem::path(::testing::TempDir()) / "does-not-exist.dng",
                           pm_test::write_bytes({}, "empty.dng"),
                           std::filesystem::path(::testing::TempDir())}) {
    // No camera database is needed, as only the mapping step runs.
    DataSource ds(nullptr, path);
    auto r = step_memory_map_file(&ds, nullptr);
    ASSERT_FALSE(r.has_value());
    EXPECT_STREQ(r.error().category, "data_source");
    EXPECT_EQ(r.error().message, "Could not memory map file");
  }
}

}  // namespace
}  // namespace corvane::ds
