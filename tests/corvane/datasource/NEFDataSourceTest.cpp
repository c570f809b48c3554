// The own NEF back-end: synthetic NEFs against LibRaw, its refusals, the crop, colours and the decoder choice.
#include <gtest/gtest.h>

#include <libraw/libraw.h>

#include <functional>

#include "NefWriter.h"
#include "RawTestSupport.h"
#include "corvane/common/cpu_features.h"
#include "base/log.h"
#include "corvane/datasource/DataSourceNew.h"
#include "corvane/datasource/LBP_MappedFile.h"
#include "corvane/datasource/NEFDataSource.h"
#include "platform/rawspeed/CameraMetaData.h"
#include "support/log_capture.h"
#include "taglore/parse.h"

namespace corvane::ds {
namespace {

using nefwrite::NefKind;
using nefwrite::NefParams;
using pm_test::ScopedEnv;

// Drives the NEF back end on files written by nefwrite, either up to the bare mosaic through
// decompress() or up to the image through run_all_steps(). Mosaics are held against LibRaw's
// reading of the same file, and images against the writer's codes after black subtraction and
// shift. Files that must be refused are checked by the error they give. Where all steps run from a
// path alone, the environment variable forces the decoder; where an EXIF record is passed in, the
// constructor picks the steps from it. The tests share one camera database.
const rawspeed::CameraMetaData &fixture_meta() {
  // Static, because data sources are given its address and some, as in Decompressed, outlive the
  // function that built them.
  static const rawspeed::CameraMetaData meta(pm_test::fixture_cameras_xml().c_str());
  return meta;
}

// Throws on a failed write, so the test stops at the cause instead of failing later on a missing
// or stale file. Cases in a loop reuse one name, each overwriting the file before it.
std::filesystem::path write_nef(const NefParams &params, const std::string &name) {
  const auto path = std::filesystem::path(::testing::TempDir()) / name;
  if (!nefwrite::write_nef_file(params, path)) throw std::runtime_error("cannot write " + path.string());
  return path;
}

// The plain form runs on every machine. The vector forms join only where the CPU reports the
// feature, because executing an unsupported instruction would kill the test process; what is
// covered therefore depends on the machine.
std::vector<NefDecoderForm> forms_here() {
  std::vector<NefDecoderForm> forms = {NefDecoderForm::PLAIN};
  if (cpu_feature_mask() & CPU_SSE41) forms.push_back(NefDecoderForm::SSE41);
  if (cpu_feature_mask() & CPU_AVX2) forms.push_back(NefDecoderForm::AVX2);
  return forms;
}

// LibRaw's unpacked mosaic, its curve applied: the oracle.
std::vector<uint16_t> libraw_mosaic(const std::filesystem::path &path) {
  auto p = std::make_unique<LibRaw>();
  // An empty vector stands for any failure, and the caller's size check turns it into a readable
  // message.
  if (p->open_file(path.c_str()) != LIBRAW_SUCCESS || p->unpack() != LIBRAW_SUCCESS) return {};
  const auto &s = p->imgdata.rawdata.sizes;
  if (p->imgdata.rawdata.raw_image == nullptr) return {};
  std::vector<uint16_t> out;
  // raw_pitch counts bytes, so half of it is the step between rows in 16-bit samples. It may
  // exceed raw_width when rows are padded; the output is packed without that padding.
  for (int y = 0; y < s.raw_height; ++y)
    for (int x = 0; x < s.raw_width; ++x) out.push_back(p->imgdata.rawdata.raw_image[y * (s.raw_pitch / 2) + x]);
  return out;
}

// Keeps the data source alive beside its result. Members are destroyed in reverse order, so the
// result goes before the data source.
struct Decompressed {
  DataSource ds;
  Result<std::unique_ptr<LBP_NikonNEF>> nef;
};

// Calls the mapping and the decompression directly, so the caller can pick the decoder form and no
// demosaic runs. A mapping error comes back in nef just like a decoding error. The mapping is
// local and is gone on return, so only what the result itself holds can be used afterwards.
Decompressed decompress(const std::filesystem::path &path, NefDecoderForm form = NefDecoderForm::AUTO) {
  Decompressed d{DataSource(&fixture_meta(), path), Error()};
  auto mapped = step_memory_map_file(&d.ds, nullptr);
  if (!mapped) {
    d.nef = std::move(mapped).error();
    return d;
  }
  d.nef = nef_decompress(&d.ds, mapped.value().get(), form);
  return d;
}

// Copies the mosaic as tightly packed rows. The cast comes before the product so that it is
// computed in size_t rather than in 32 bits.
std::vector<uint16_t> samples(const LBP_NikonNEF &nef) {
  return {nef.mosaic.data(), nef.mosaic.data() + size_t(nef.width) * nef.height};
}

// The decoder's info lines and its critical "Loaded exif data" stay in the capture.
class NEFDataSource : public ::testing::Test {
 protected:
  pm_test::LogCapture logged{{&log::ds()}};
};

// Each variant is decoded by each form this CPU can run, and each must match LibRaw sample for
// sample, so the vector forms are also held equal to the plain one.
TEST_F(NEFDataSource, EverySyntheticVariantDecodesToLibRawsMosaic) {
  struct Case {
    const char *name;
    std::function<void(NefParams &)> set;
  };
  // Each entry changes only what its name says on otherwise default parameters, 14-bit lossless at
  // 160 x 120. The split rows 57 and 10 cover a change of code table at an odd and at an even row.
  const Case cases[] = {
      {"14-bit lossless", [](NefParams &) {}},
      {"12-bit lossless", [](NefParams &p) { p.bits = 12; }},
      {"14-bit lossy", [](NefParams &p) { p.kind = NefKind::LOSSY_INTERPOLATED; }},
      {"12-bit lossy", [](NefParams &p) { p.kind = NefKind::LOSSY_INTERPOLATED, p.bits = 12; }},
      {"12-bit lossy, direct curve", [](NefParams &p) { p.kind = NefKind::LOSSY_DIRECT, p.bits = 12; }},
      {"14-bit lossy, split row", [](NefParams &p) { p.kind = NefKind::LOSSY_INTERPOLATED, p.split_row = 57; }},
      {"12-bit lossy, split row",
       [](NefParams &p) { p.kind = NefKind::LOSSY_INTERPOLATED, p.bits = 12, p.split_row = 10; }},
      {"seeds after 2112 bytes", [](NefParams &p) { p.long_table = true; }},
      // Tables past 4 KiB, as later bodies write.
      {"direct curve of 3000 values", [](NefParams &p) { p.kind = NefKind::LOSSY_DIRECT, p.bits = 12, p.curve_size = 3000; }},
      {"seeds after 2112 bytes, 1500 curve values",
       [](NefParams &p) { p.kind = NefKind::LOSSY_DIRECT, p.bits = 12, p.long_table = true, p.curve_size = 1500; }},
      {"version 0x49", [](NefParams &p) { p.long_table = true, p.version = {{0x49, 0x00}}; }},
      {"little-endian file", [](NefParams &p) { p.big_endian = p.maker_note_big_endian = false; }},
      {"little-endian maker note", [](NefParams &p) { p.maker_note_big_endian = false; }},
      {"equal seeds", [](NefParams &p) { p.seeds = {{1024, 1024, 1024, 1024}}; }},
      {"37 x 29, full-range noise", [](NefParams &p) { p.width = 37, p.height = 29, p.noise = 1.0; }},
      {"22 wide, 12-bit", [](NefParams &p) { p.width = 22, p.height = 40, p.bits = 12; }},
      {"raw image first", [](NefParams &p) { p.thumbnail = false; }},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    NefParams params;
    k.set(params);
    const auto path = write_nef(params, "variant.nef");
    const std::vector<uint16_t> oracle = libraw_mosaic(path);
    // This must be fatal: the std::mismatch below takes no end for the oracle and would read past
    // a shorter one.
    ASSERT_EQ(oracle.size(), size_t(params.width) * params.height) << "LibRaw did not take the file";
    for (NefDecoderForm form : forms_here()) {
      SCOPED_TRACE(int(form));
      auto d = decompress(path, form);
      ASSERT_TRUE(d.nef.has_value()) << d.nef.error();
      const LBP_NikonNEF &nef = *d.nef.value();
      EXPECT_EQ(nef.width, int32_t(params.width));
      EXPECT_EQ(nef.height, int32_t(params.height));
      EXPECT_EQ(nef.host_bytes, uint64_t(params.width) * params.height * 2);
      const std::vector<uint16_t> ours = samples(nef);
      // Comparing the index of the first difference with the sample count makes a failure show
      // where decoding went wrong: in a file 160 wide, index 325 is row 2, column 5.
      EXPECT_EQ(std::mismatch(ours.begin(), ours.end(), oracle.begin()).first - ours.begin(), ptrdiff_t(ours.size()));
      // Lossless variants have a second reference that does not depend on LibRaw, the codes the
      // writer encoded.
      if (params.kind == NefKind::LOSSLESS) {
        EXPECT_EQ(ours, nefwrite::write_nef(params).codes);
      }
    }
  }
}

// Each case spoils one property of a small file. Category "ds" with code 0 marks a check of the
// back end itself, while "taglore" with code 2 is the reader's bounds error passed on unchanged.
TEST_F(NEFDataSource, RefusalsNameWhatIsWrong) {
  struct Case {
    const char *name;
    std::function<void(NefParams &)> set;
    const char *category;
    const char *message;
    int code;
  };
  // The table lengths separate neighbouring checks. For version 0x58, 2112 bytes already fail in
  // the reader's skip, while 2121 bytes get past the skip and are refused by the back end's own
  // length check. The 60000 x 60000 case states 3.6 billion samples, more than a signed 32-bit
  // count can hold.
  const Case cases[] = {
      {"16 bits", [](NefParams &p) { p.bits = 16; }, "ds", "Unexpected bit-depth for a Nikon NEF file.", 0},
      {"no maker note", [](NefParams &p) { p.maker_note = false; }, "ds", "No Nikon Makernote found", 0},
      {"no full-resolution image", [](NefParams &p) { p.raw_subfile_type = 1; }, "ds",
       "No full-res Nikon image found", 0},
      {"uncompressed", [](NefParams &p) { p.compression = 1; }, "ds", "Unsupported Nikon NEF compression", 0},
      {"another compression", [](NefParams &p) { p.compression = 7; }, "ds", "Unsupported Nikon NEF compression", 0},
      {"unknown camera", [](NefParams &p) { p.model = "NIKON D1X"; }, "ds", "Camera not found in the camera database", 0},
      {"version 0x49, short table", [](NefParams &p) { p.version = {{0x49, 0x00}}; }, "taglore", "Skip out of bounds", 2},
      {"version 0x58, 2112-byte table", [](NefParams &p) { p.long_table = true, p.table_length = 2112; }, "taglore",
       "Skip out of bounds", 2},
      {"version 0x58, no room for the seeds",
       [](NefParams &p) { p.long_table = true, p.table_length = 2121; }, "ds", "Nikon linearization table too short", 0},
      {"table of 9 bytes", [](NefParams &p) { p.table_length = 9; }, "ds", "Nikon linearization table too short", 0},
      {"table of 1 byte", [](NefParams &p) { p.table_length = 1; }, "ds", "Nikon linearization table too short", 0},
      {"lossy curve cut", [](NefParams &p) { p.kind = NefKind::LOSSY_INTERPOLATED, p.table_length = 100; }, "ds",
       "Curve too big for data", 0},
      {"lossy curve of one point", [](NefParams &p) { p.kind = NefKind::LOSSY_INTERPOLATED, p.curve_size = 1; }, "ds",
       "Nikon curve of fewer than two points", 0},
      {"strip past the end", [](NefParams &p) { p.strip_byte_count = 1u << 30; }, "ds",
       "Raw data strip outside the file", 0},
      {"no columns", [](NefParams &p) { p.width = 0; }, "ds", "Camera crop outside the image", 0},
      {"too large", [](NefParams &p) { p.stated_size = {{60000, 60000}}; }, "ds", "Image size not supported", 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    NefParams params;
    // The small size is set before the case runs, so a case can still override it, as "no columns"
    // does with a width of 0.
    params.width = 64;
    params.height = 32;
    k.set(params);
    const auto path = write_nef(params, "refused.nef");
    auto d = decompress(path);
    ASSERT_FALSE(d.nef.has_value());
    EXPECT_STREQ(d.nef.error().category, k.category);
    EXPECT_EQ(d.nef.error().message, k.message);
    EXPECT_EQ(d.nef.error().code, k.code);
  }
}

}  // namespace
}  // namespace corvane::ds

namespace corvane::ds {
namespace {

TEST_F(NEFDataSource, AStripThatEndsEarlyDecodesItsStartAndNoError) {
  NefParams params;
  const nefwrite::NefFile whole = nefwrite::write_nef(params);
  // The first write only measures the strip. The second states a third of that length, so the
  // decoder has to stop at the stated count.
  params.strip_byte_count = whole.strip_bytes / 3;
  auto d = decompress(write_nef(params, "short_strip.nef"));
  ASSERT_TRUE(d.nef.has_value()) << d.nef.error();
  const std::vector<uint16_t> ours = samples(*d.nef.value());
  // The first rows lie wholly inside the strip's first third.
  const size_t inside = size_t(params.width) * 10;
  // Ten of 120 rows are a twelfth of the samples, well inside a third of the bytes as long as code
  // lengths stay roughly even.
  EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + ptrdiff_t(inside), whole.codes.begin()));
  // Were the whole image to match, the decoder would have read on past the stated count.
  EXPECT_NE(ours, whole.codes);
}

// The log shows values that the decoded result does not expose, such as the tree index and the
// seeds. The capture collects both decodes of this test, so lines expected from the lossy file
// must differ from those of the lossless one.
TEST_F(NEFDataSource, TheStepsSayWhatTheyRead) {
  auto d = decompress(write_nef(NefParams{}, "logged.nef"));
  ASSERT_TRUE(d.nef.has_value()) << d.nef.error();
  EXPECT_TRUE(logged.contains("Fetch camera: 'NIKON CORPORATION' 'NIKON D850' (14bit-compressed)"));
  EXPECT_TRUE(logged.contains("Vbytes: 0x46 0x30"));
  EXPECT_TRUE(logged.contains("Nikon Tree index: 5 (lossless: true)"));
  // In the order the file holds them: the even row's two seeds first.
  EXPECT_TRUE(logged.contains("State: 2048 1000 3000 500"));
  EXPECT_TRUE(logged.contains("CFA image: 160 120"));
  EXPECT_TRUE(logged.contains("Max code length: 8"));
  // Counted before the second file is decoded, since the capture keeps collecting. Exactly one
  // line means the record was parsed once.
  const auto critical = logged.texts(spdlog::level::critical);
  EXPECT_EQ(std::count(critical.begin(), critical.end(), "Loaded exif data"), 1);

  NefParams lossy;
  lossy.kind = NefKind::LOSSY_INTERPOLATED;
  lossy.bits = 12;
  lossy.split_row = 20;
  auto l = decompress(write_nef(lossy, "logged_lossy.nef"));
  ASSERT_TRUE(l.nef.has_value()) << l.nef.error();
  EXPECT_TRUE(logged.contains("Nikon Tree index: 0 (lossless: false)"));
  EXPECT_TRUE(logged.contains("Curve size: 257"));
  EXPECT_TRUE(logged.contains("Split value: 20"));
  // The 257 points form 256 intervals over the 4096 codes of 12 bits, and 4096 / 256 = 16.
  EXPECT_TRUE(logged.contains("Interpolated with step size: 16"));
  // The last curve point: index 256 lies at 256 x 16 = 4096 and holds 4095, the largest 12-bit
  // value.
  EXPECT_TRUE(logged.contains(" 256,4096,4095"));
}

// A record given to the constructor takes the place of the file's own. Two things show it: an
// altered record changes the outcome although the file is sound, and the line logged on parsing
// stays absent.
TEST_F(NEFDataSource, AnExifRecordAlreadyThereIsNotParsedAgain) {
  const auto path = write_nef(NefParams{}, "given_exif.nef");
  const nefwrite::NefFile file = nefwrite::write_nef(NefParams{});
  taglore::ParseResult parsed = taglore::parse_buffer(file.bytes.data(), file.bytes.size());
  ASSERT_TRUE(parsed.ok());
  // A copy, so the alteration below leaves the parsed record intact for the second data source.
  taglore::ExifData exif = parsed.data();
  // The record, not the file, speaks: its image now claims 16 bits.
  for (uint8_t i = 0; i < exif.image_count; ++i)
    if (exif.images[i].kind == taglore::ImageKind::FULL_RESOLUTION) exif.images[i].bits_per_sample.set(16);
  DataSource ds(&fixture_meta(), exif, path);
  // Checked before any step runs: the constructor has already settled the steps from the record,
  // with no decoder forced.
  EXPECT_STREQ(ds.steps[1].name, "decompress_nef");
  EXPECT_EQ(ds.steps[2].queue, 1);
  EXPECT_EQ(ds.take_image, &take_fc_image);
  auto image = run_all_steps(ds);
  ASSERT_FALSE(image.has_value());
  EXPECT_EQ(image.error().message, "Unexpected bit-depth for a Nikon NEF file.");
  EXPECT_FALSE(logged.contains("Loaded exif data"));

  // With the file's own record the same data source decodes.
  DataSource good(&fixture_meta(), parsed.data(), path);
  auto decoded = run_all_steps(good);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(good.decoder, Decoder::NIKON_NEF);
  EXPECT_FALSE(logged.contains("Loaded exif data"));
}

// Every site's own colour is (sample - black) << shift, at the crop's place.
int own_colour_mismatches(const ImageU16 &image, const std::vector<uint16_t> &mosaic, uint32_t mosaic_width,
                          int x0, int y0, int black, int shift) {
  int mismatches = 0;
  for (int y = 0; y < pm_test::height_of(image); ++y)
    for (int x = 0; x < pm_test::width_of(image); ++x) {
      // The colour is looked up at the site's place in the full mosaic, not in the crop. Only that
      // colour is compared, because the other two at the site are interpolated.
      const int c = nefwrite::nef_cfa_color(uint32_t(x0 + x), uint32_t(y0 + y));
      const int v = mosaic[size_t(y0 + y) * mosaic_width + size_t(x0 + x)];
      // With black 400 and shift 2, a sample of 399 expects 0 and 401 expects 4. The cap keeps the
      // expected value within 16 bits.
      mismatches += pm_test::px(image, x, y, c) != std::min(65535, std::max(0, v - black) << shift);
    }
  return mismatches;
}

TEST_F(NEFDataSource, ForcedOwnDecoderGivesTheImageWithItsColourInformation) {
  NefParams params;
  const auto path = write_nef(params, "forced.nef");
  // Set before the data source is built and held until the test ends, so it covers both the
  // construction and the steps.
  ScopedEnv env("PM_FORCE_RAW_DECODER", "corvane");
  DataSource ds(&fixture_meta(), path);
  auto image = run_all_steps(ds);
  ASSERT_TRUE(image.has_value()) << image.error();
  EXPECT_EQ(ds.decoder, Decoder::NIKON_NEF);
  EXPECT_EQ(ds.steps[2].function, &step_corvane_nef_demosaic);
  ASSERT_NE(ds.camera, nullptr);
  EXPECT_EQ(ds.camera->canonical_id, "Nikon D850");
  EXPECT_EQ(pm_test::width_of(image.value()), 160);
  EXPECT_EQ(pm_test::height_of(image.value()), 120);
  // The database's black 400 and white 15520: 14 bits of range, shifted by 2.
  EXPECT_EQ(own_colour_mismatches(image.value(), nefwrite::write_nef(params).codes, params.width, 0, 0, 400, 2), 0);

  // The camera database's matrix, so nothing waits for the colours.
  ASSERT_TRUE(ds.color_info.has_value());
  const ColorInfo &info = *ds.color_info;
  EXPECT_EQ(info.width, 160);
  EXPECT_EQ(info.height, 120);
  EXPECT_EQ(info.calibration_illuminant_1, 21);
  ASSERT_EQ(info.color_matrix_1.rows(), 3);
  EXPECT_LT(info.color_matrix_1(0, 1), 0.0f);  // not the neutral identity
  EXPECT_GT(info.expansion_factor, 1.0f);
}

// Moving the origin to (1, 1) puts blue where the full mosaic has red, so a demosaic that kept the
// uncropped pattern would exchange the two colours.
TEST_F(NEFDataSource, AnOddCropStartsTheColourPatternWhereTheCropDoes) {
  NefParams params;
  params.model = "Pelmora Odd Crop";  // crop from (1, 1), one column short, no levels, no matrix
  const auto path = write_nef(params, "odd_crop.nef");
  ScopedEnv env("PM_FORCE_RAW_DECODER", "corvane");
  DataSource ds(&fixture_meta(), path);
  auto image = run_all_steps(ds);
  ASSERT_TRUE(image.has_value()) << image.error();
  // One column goes on the left and one on the right, leaving 158, while the height loses only its
  // top row, leaving 119.
  EXPECT_EQ(pm_test::width_of(image.value()), 160 - 1 - 1);
  EXPECT_EQ(pm_test::height_of(image.value()), 120 - 1);
  const std::vector<uint16_t> codes = nefwrite::write_nef(params).codes;
  // Blue at the crop's first pixel; without sensor levels black 0 and white 65535 leave samples as they are.
  EXPECT_EQ(pm_test::px(image.value(), 0, 0, 2), codes[1 * 160 + 1]);
  EXPECT_EQ(own_colour_mismatches(image.value(), codes, params.width, 1, 1, 0, 0), 0);
  ASSERT_TRUE(ds.color_info.has_value());
  EXPECT_EQ(ds.color_info->width, 158);
  EXPECT_EQ(ds.color_info->color_matrix_1(0, 0), 1.0f);  // neutral without a matrix
  EXPECT_EQ(ds.color_info->color_matrix_1(0, 1), 0.0f);
}

}  // namespace
}  // namespace corvane::ds

namespace corvane::ds {
namespace {

// A changed byte may still leave a decodable file, so the images are not compared; the test asks
// only that each run ends in an image or in an error with a category and a message.
TEST_F(NEFDataSource, DamagedFilesGiveAnErrorOrAnImageNeverACrash) {
  NefParams params;
  params.width = 100;
  params.height = 100;
  params.kind = NefKind::LOSSY_INTERPOLATED;
  params.split_row = 40;
  const std::vector<uint8_t> good = nefwrite::write_nef(params).bytes;
  ScopedEnv env("PM_FORCE_RAW_DECODER", "corvane");
  const auto run = [&](const std::vector<uint8_t> &bytes) {
    DataSource ds(&fixture_meta(), pm_test::write_bytes(bytes, "damaged.nef"));
    auto r = run_all_steps(ds);
    if (!r) {
      EXPECT_NE(r.error().category, nullptr);
      EXPECT_FALSE(r.error().message.empty());
    }
    return r.has_value();
  };
  // Without this, the cuts below could all fail for a reason that has nothing to do with the
  // cutting.
  ASSERT_TRUE(run(good));
  // Cut anywhere: the strip's byte count then reaches past the end, always an error.
  int decoded = 0;
  // The step grows with the position: up to 7 bytes it is 1, at 800 it is 101. Cuts are therefore
  // dense in the structure at the front and sparse in the image data.
  for (size_t cut = 0; cut < good.size(); cut += 1 + cut / 8) decoded += run({good.begin(), good.begin() + ptrdiff_t(cut)});
  EXPECT_EQ(decoded, 0);
  // Bytes changed anywhere in the structure and the table.
  uint32_t s = 5;
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> bytes = good;
    // A linear congruential generator with a fixed start, relying on unsigned wrap-around, so each
    // run damages the same bytes and a failure can be repeated.
    s = s * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the position is taken.
    const size_t at = (s >> 8) % std::min<size_t>(bytes.size(), 2048);
    bytes[at] = uint8_t(s >> 3);
    (void)run(bytes);
  }
}

}  // namespace
}  // namespace corvane::ds
