// Reading a photo's record: the EXIF library, LibRaw for what it does not read, empty records.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "DngWriter.h"
#include "LensFunFixture.h"
#include "Scene.h"
#include "support/samples.h"
#include "pelmora/exif/ExifLoading.h"

namespace pelmora {
namespace {

// A small valid DNG made in memory, so the test needs no sample file; the photo and its damaged
// copy both come from it.
std::vector<uint8_t> synthetic_dng() {
  dngwrite::DngParams params;
  params.width = 64;
  params.height = 48;
  params.iso = 800;
  return dngwrite::write_dng(params, dngwrite::scene_mosaic(params));
}

void write_bytes(const std::filesystem::path &p, const std::vector<uint8_t> &b) {
  // The temporary stream closes at the end of this statement, so the file is complete on return.
  // An empty vector still creates the file, with length 0.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

TEST(ReadExifFile, EachFileGivesARecordUnlessItCannotBeOpened) {
  const auto dir = pm_test::scratch_folder("exifload");
  const std::vector<uint8_t> dng = synthetic_dng();
  write_bytes(dir / "photo.dng", dng);
  // A TIFF magic the EXIF library refuses but LibRaw's own parser does not check.
  std::vector<uint8_t> odd = dng;
  // Byte 2 is the low byte of the magic number 42 in a little-endian TIFF header; the rest of the
  // file stays valid.
  odd[2] = 43;
  write_bytes(dir / "odd.dng", odd);
  write_bytes(dir / "noise.nef", std::vector<uint8_t>(20000, 0x5A));
  write_bytes(dir / "empty.nef", {});
  write_bytes(dir / "plain.jpg", {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9});

  struct Case {
    const char *file;
    bool ok;
    const char *make;  // "" for an empty record
    bool warned;
  };
  const Case cases[] = {
      {"photo.dng", true, "Pelmora", false},
      {"odd.dng", true, "Pelmora", true},  // through LibRaw
      {"noise.nef", true, "", true},
      {"empty.nef", true, "", true},
      {"plain.jpg", true, "", true},
      {"missing.nef", false, nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> warnings;
    corvane::Result<ExifData> r = read_exif_file(dir / c.file, &warnings);
    // Fatal, because the lines below read either the error or the value, and a mismatch would read
    // the one that is not there.
    ASSERT_EQ(r.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_STREQ(r.error().category, "taglore");
      // Code 0 is CANNOT_OPEN. A file that opens but holds nothing readable is no error: it gives
      // an empty record and a warning.
      EXPECT_EQ(r.error().code, 0);
      // A failed result has no value to read, and the expected make is null in this row.
      continue;
    }
    EXPECT_EQ(r.value().string(r.value().make), c.make);
    EXPECT_EQ(!warnings.empty(), c.warned);
  }
  // Read again without a warnings list, which is optional; the model shows that the LibRaw path
  // fills more than the make.
  const corvane::Result<ExifData> odd_record = read_exif_file(dir / "odd.dng");
  EXPECT_EQ(odd_record.value().string(odd_record.value().model), "Synthetic 1");
  std::filesystem::remove_all(dir);
}

std::optional<std::vector<uint8_t>> read_file(const std::filesystem::path &path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives nullopt, distinct from an empty vector for an empty file,
  // so callers can skip the test.
  if (!f) return std::nullopt;
  // Stream buffer iterators read raw bytes; the formatted stream iterators would skip those that
  // look like white space.
  return std::vector<uint8_t>{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The numerator is converted first, so the division is done in floating point: 7/2 gives 3.5, and
// a zero denominator does not trap.
double value(const taglore::Rational &r) { return double(r.numerator) / r.denominator; }

TEST(LoadExifDataLibraw, RealCr2) {
  const std::optional<std::vector<uint8_t>> bytes = read_file("/usr/share/doc/rawtran/IMG_5952.CR2");
  if (!bytes) GTEST_SKIP() << "rawtran-doc is not installed";
  corvane::Result<ExifData> r = load_exif_data__libraw(bytes->data(), bytes->size());
  // The error is streamed only when the assertion fails, so it is not touched on a good result.
  ASSERT_TRUE(r.has_value()) << r.error();
  const ExifData &d = r.value();
  EXPECT_EQ(d.string(d.make), "Canon");
  EXPECT_EQ(d.iso_speed.value, 640);
  // Numerator and denominator are checked apart, so an equal value in another form, such as
  // 25/10000, would fail. The two settings below are compared as quotients.
  EXPECT_EQ(d.exposure_time.value.numerator, 1u);
  EXPECT_EQ(d.exposure_time.value.denominator, 400u);
  EXPECT_NEAR(value(d.f_number.value), 22.0, 1e-6);
  EXPECT_NEAR(value(d.focal_length.value), 22.0, 1e-6);
  EXPECT_EQ(d.best_date_time(), (DateTime{2009, 7, 21, 13, 3, 20}));
  EXPECT_EQ(d.largest_image_orientation(), 1);
}

// The DNG records ExposureTime, FNumber, FocalLength and ISO as 0 and the APEX
// shutter speed and aperture as 0, which LibRaw reports as 1 s and f/1.0.
TEST(LoadExifDataLibraw, UnrecordedSettingsAreAbsentNotOneSecondAtF1) {
  const std::optional<std::vector<uint8_t>> bytes = read_file(pm_test::samples_dir() / "colorchart.dng");
  if (!bytes) GTEST_SKIP() << "the sample colorchart.dng is not present";
  corvane::Result<ExifData> r = load_exif_data__libraw(bytes->data(), bytes->size());
  ASSERT_TRUE(r.has_value()) << r.error();
  const ExifData &d = r.value();
  EXPECT_EQ(d.string(d.make), "Canon");
  // Absence is tested through is_set, since a value of 0 alone would not tell an unrecorded
  // setting from a recorded zero.
  EXPECT_FALSE(d.exposure_time.is_set);
  EXPECT_FALSE(d.f_number.is_set);
  EXPECT_FALSE(d.focal_length.is_set);
  EXPECT_FALSE(d.iso_speed.is_set);
  EXPECT_EQ(d.best_date_time(), DateTime{});
}

}  // namespace
}  // namespace pelmora
