// Decoder choice by extension and PM_FORCE_RAW_DECODER, its fallbacks and its log lines.
#include <gtest/gtest.h>

#include "RawTestSupport.h"
#include "base/log.h"
#include "corvane/datasource/DataSourceNew.h"
#include "corvane/datasource/LBP_MappedFile.h"
#include "platform/rawspeed/CameraMetaData.h"
#include "support/log_capture.h"

namespace corvane::ds {
namespace {

using pm_test::ScopedEnv;

// Built on first use and then shared by the tests. It lives until the process ends, so data
// sources may be given its address.
rawspeed::CameraMetaData &fixture_meta() {
  static rawspeed::CameraMetaData meta(pm_test::fixture_cameras_xml().c_str());
  return meta;
}

// Loads and decodes; the data source keeps what the decode step chose.
Result<std::unique_ptr<LoadingByProduct>> load_and_decode(DataSource &ds) {
  auto mapped = step_memory_map_file(&ds, nullptr);
  if (!mapped) return std::move(mapped).error();
  // The second step comes from the table, since the constructor decides what stands there. The
  // mapping is a local and is released on return; tests that go on to the third step call the
  // steps themselves and keep it.
  return ds.steps[1].function(&ds, mapped.value().get());
}

TEST(DecoderChoice, ExtensionAndForcedDecoderPickTheBackEnd) {
  // One valid file is copied under every name, so only the extension and the environment variable
  // differ between cases, never the content.
  const auto dng = pm_test::write_dng(pm_test::standard_params(), "choice_source.dng");
  struct Case {
    const char *extension;
    const char *force;
    bool tries_rawspeed, tries_libraw;
  };
  const Case cases[] = {
      {".dng", nullptr, true, false},      // RawSpeed decodes it: no LibRaw
      {".CR2", nullptr, true, false},
      {"", nullptr, true, false},
      {".CR3", nullptr, false, true},      // lowered first
      {".srf", nullptr, false, true},
      {".dng", "libraw", false, true},
      {".dng", "LIBRAW", true, false},     // case-sensitive: ignored
      {".cr3", "rawspeed", true, false},
      {".dng", "something", true, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << k.extension << "' force=" << (k.force ? k.force : "-"));
    const auto path = std::filesystem::path(::testing::TempDir()) / (std::string("choice") + k.extension);
    // Some extensions occur more than once, and without overwrite_existing copy_file reports an
    // error when the target exists.
    std::filesystem::copy_file(dng, path, std::filesystem::copy_options::overwrite_existing);
    ScopedEnv env("PM_FORCE_RAW_DECODER", k.force);
    DataSource ds(&fixture_meta(), path);
    auto r = load_and_decode(ds);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(ds.decoder, k.tries_rawspeed ? Decoder::RAWSPEED : Decoder::LIBRAW);
    // The decode step also fills in the third step and take_image, because how to demosaic depends
    // on who decoded the file. After a failed decode the step's function is null, as a later test
    // checks.
    EXPECT_EQ(std::string(ds.steps[2].name), "demosaic");
    EXPECT_EQ(ds.steps[2].queue, 1);
    EXPECT_NE(ds.steps[2].function, nullptr);
    EXPECT_NE(ds.take_image, nullptr);
    EXPECT_TRUE(ds.color_info.has_value());
  }
}

TEST(DecoderChoice, UnknownCameraFallsBackToLibRawWithTheReasonLogged) {
  auto params = pm_test::standard_params();
  // The make stays known and only the model is missing from the database. The reason in the log
  // line still names the make.
  params.model = "Not Listed";
  const auto path = pm_test::write_dng(params, "unknown.dng");
  ScopedEnv env("PM_FORCE_RAW_DECODER", nullptr);
  pm_test::LogCapture logged({&log::ds()});
  DataSource ds(&fixture_meta(), path);
  auto image = run_all_steps(ds);
  ASSERT_TRUE(image.has_value()) << image.error();
  EXPECT_EQ(ds.decoder, Decoder::LIBRAW);
  EXPECT_TRUE(logged.contains("with RawSpeed failed: Error{rawspeed, camera model not found, reason=Pelmora}. Will try LibRaw."));
}

TEST(DecoderChoice, RefusedCameraAndMissingDatabaseFailOnlyTheRawSpeedPath) {
  auto params = pm_test::standard_params();
  params.model = "Refused";
  const auto refused = pm_test::write_dng(params, "refused.dng");
  const auto listed = pm_test::write_dng(pm_test::standard_params(), "listed.dng");
  // Forced, so that LibRaw cannot step in and turn these failures into successes.
  ScopedEnv env("PM_FORCE_RAW_DECODER", "rawspeed");
  {
    DataSource ds(&fixture_meta(), refused);
    auto r = load_and_decode(ds);
    ASSERT_FALSE(r.has_value());
    EXPECT_STREQ(r.error().category, "rawspeed");
    // A different message from that for an unlisted camera: this one gets past the lookup and is
    // turned down later.
    EXPECT_EQ(r.error().message, "decode error");
    // A failed decode leaves neither a decoder nor a colour record behind.
    EXPECT_EQ(ds.decoder, Decoder::NONE);
    EXPECT_FALSE(ds.color_info.has_value());
  }
  {
    // The camera is in the fixture's database, but with no database at all the error is the same
    // as for an unlisted one.
    DataSource ds(nullptr, listed);
    auto r = load_and_decode(ds);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "camera model not found");
  }
}

TEST(DecoderChoice, WhenBothFailTheErrorIsLibRawsAndBothAreLogged) {
  std::vector<uint8_t> noise(20 * 1024);
  uint32_t s = 12345;
  // Fixed-seed noise, the top byte of each step, so every run sees the same bytes and neither
  // library finds a header to accept.
  for (uint8_t &b : noise) b = uint8_t((s = s * 1664525u + 1013904223u) >> 24);
  const auto path = pm_test::write_bytes(noise, "noise.nef");
  ScopedEnv env("PM_FORCE_RAW_DECODER", nullptr);
  pm_test::LogCapture logged({&log::ds()});
  DataSource ds(&fixture_meta(), path);
  auto r = load_and_decode(ds);
  ASSERT_FALSE(r.has_value());
  // The last attempt's error is the one returned; RawSpeed's survives only in the log.
  EXPECT_STREQ(r.error().category, "libraw");
  EXPECT_EQ(r.error().message, "open_buffer failed");
  EXPECT_EQ(r.error().code, -2);
  const int first = logged.index_of("with RawSpeed failed");
  const int second = logged.index_of("with LibRaw failed");
  EXPECT_GE(first, 0);
  // The first position is known to be at least 0, so being greater also proves that the second
  // line was found.
  EXPECT_GT(second, first);
  EXPECT_EQ(ds.decoder, Decoder::NONE);
  EXPECT_EQ(ds.steps[2].function, nullptr);
}

TEST(DecoderChoice, ForcedRawSpeedReturnsRawSpeedsError) {
  // Left to choose, this extension would go to LibRaw. The forced setting sends it to RawSpeed
  // instead, and its failure is final.
  const auto path = pm_test::write_bytes(std::vector<uint8_t>(1000, 7), "bad.cr3");
  ScopedEnv env("PM_FORCE_RAW_DECODER", "rawspeed");
  pm_test::LogCapture logged({&log::ds()});
  DataSource ds(&fixture_meta(), path);
  auto r = load_and_decode(ds);
  ASSERT_FALSE(r.has_value());
  EXPECT_STREQ(r.error().category, "rawspeed");
  EXPECT_FALSE(logged.contains("with LibRaw failed"));
}

TEST(DecoderChoice, OwnDecoderIsNamedEvenWhenItFails) {
  // DNG content under a NEF name, which the program's own decoder cannot read.
  const auto path = pm_test::write_dng(pm_test::standard_params(), "own.nef");
  ScopedEnv env("PM_FORCE_RAW_DECODER", "corvane");
  DataSource ds(&fixture_meta(), path);
  auto r = load_and_decode(ds);
  ASSERT_FALSE(r.has_value());
  // Unlike the library decoders, which leave NONE after a failure, this one is recorded along with
  // its take_image even though decoding fails.
  EXPECT_EQ(ds.decoder, Decoder::NIKON_NEF);
  EXPECT_EQ(ds.take_image, &take_fc_image);
}

TEST(DecoderChoice, BoundConstructorsSkipTheChoice) {
  const auto path = pm_test::write_dng(pm_test::standard_params(), "bound.dng");
  ScopedEnv env("PM_FORCE_RAW_DECODER", "libraw");  // the bound tables ignore it
  // The tag argument binds RawSpeed; the constructor further down that takes only a path binds
  // LibRaw.
  DataSource rs(BindRawSpeed{}, &fixture_meta(), path);
  auto a = run_all_steps(rs);
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_EQ(rs.decoder, Decoder::RAWSPEED);
  DataSource lr(path);
  auto b = run_all_steps(lr);
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_EQ(lr.decoder, Decoder::LIBRAW);
  // Both libraries read the same samples from this file, so the finished images must match pixel
  // for pixel.
  EXPECT_TRUE(pm_test::same_pixels(a.value(), b.value()));
}

TEST(DecoderChoice, TakingTheImageEmptiesTheByProduct) {
  const auto path = pm_test::write_dng(pm_test::standard_params(), "take.dng");
  ScopedEnv env("PM_FORCE_RAW_DECODER", nullptr);
  DataSource ds(&fixture_meta(), path);
  // Each step receives a plain pointer to the previous result, so mapped, decoded and image are
  // kept in locals for the whole test.
  auto mapped = step_memory_map_file(&ds, nullptr);
  ASSERT_TRUE(mapped.has_value());
  EXPECT_GT(mapped.value()->host_bytes, 0u);
  auto decoded = ds.steps[1].function(&ds, mapped.value().get());
  ASSERT_TRUE(decoded.has_value());
  // One 16-bit sample per pixel before demosaicing: 128 * 128 * 2 = 32768 bytes. Afterwards there
  // are three per pixel.
  EXPECT_EQ(decoded.value()->host_bytes, 128u * 128u * 2u);
  auto image = ds.steps[2].function(&ds, decoded.value().get());
  ASSERT_TRUE(image.has_value());
  // The samples plus the buffer object itself.
  EXPECT_EQ(image.value()->host_bytes, 128u * 128u * 3u * 2u + sizeof(ImageU16));
  auto taken = ds.take_image(&ds, image.value().get());
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(pm_test::width_of(taken.value()), 128);
  // Taking hands the pixels over, so a second take still succeeds but yields an image without
  // data.
  auto again = ds.take_image(&ds, image.value().get());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again.value().data(), nullptr);
}

}  // namespace
}  // namespace corvane::ds

namespace corvane::ds {
namespace {

TEST(DecoderChoice, LayoutsThePipelinesCannotTakeGoThroughLibRawsOwnProcessing) {
  // A linear file already has all colours at each pixel, so there is no mosaic for the demosaic
  // pipelines to work on.
  auto params = pm_test::standard_params(dngwrite::Cfa::LINEAR);
  params.black_level = 0;
  const auto path = pm_test::write_dng(params, "linear.dng");
  ScopedEnv env("PM_FORCE_RAW_DECODER", nullptr);
  pm_test::LogCapture logged({&log::ds()});
  DataSource ds(&fixture_meta(), path);
  auto mapped = step_memory_map_file(&ds, nullptr);
  ASSERT_TRUE(mapped.has_value());
  auto decoded = ds.steps[1].function(&ds, mapped.value().get());
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(ds.decoder, Decoder::LIBRAW);
  // The mosaic files above get queue 1 for this step; here the work is LibRaw's and runs on the
  // processor.
  EXPECT_EQ(ds.steps[2].queue, 0);  // a CPU worker job
  EXPECT_TRUE(logged.contains("with RawSpeed failed"));
  auto image = ds.steps[2].function(&ds, decoded.value().get());
  ASSERT_TRUE(image.has_value()) << image.error();
  // The warning is written when the step runs, not when it is chosen, so it is checked only after
  // the call.
  EXPECT_TRUE(logged.contains("Demosaicing " + path.generic_string() + " with libraw: will be *very* slow."));
  auto taken = ds.take_image(&ds, image.value().get());
  ASSERT_TRUE(taken.has_value());
  const ImageU16 &out = taken.value();
  EXPECT_EQ(pm_test::width_of(out), 128);
  EXPECT_EQ(pm_test::channels_of(out), 3);
  // A non-zero sample inside the picture shows that pixels were really written, beyond the right
  // size and channel count.
  EXPECT_GT(pm_test::px(out, 64, 10, 0), 0);
}

}  // namespace
}  // namespace corvane::ds
