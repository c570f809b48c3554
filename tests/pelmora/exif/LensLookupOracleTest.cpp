// Lens choices against liblensfun's (a test-only oracle, lfDatabase::FindLenses) on Debian's
// lens data: names as real files give them, and other spellings of the same lenses.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include <fmt/format.h>

#include "LensfunOracle.h"
#include "pelmora/exif/LensLookup.h"
#include "taglore/parse.h"

namespace pelmora {
namespace {

using pm_test::LensfunOracle;

// Compares the first candidate of match_lens with liblensfun's first choice, both looking in
// Debian's data. Each row of the table is turned into an EXIF record for our look-up and into
// plain strings for theirs. If a row lists its right lenses, that list decides; otherwise
// liblensfun's model name does. In both cases the calibration must also suit the camera's sensor.
// A last test takes one real raw file through the EXIF parser and asks for the same lens from
// both.
struct Choice {
  const char *make, *model;      // the camera as its files name it
  const char *lens_make, *lens;  // the record's lens make and lens name
  // The lenses that are right; empty: whatever liblensfun chooses.
  std::vector<std::string_view> right;
};

// An empty last field makes liblensfun the judge, so such a row is only valid where liblensfun
// finds a lens. Rows that list names are those where several lenses fit the text equally well, or
// where liblensfun finds nothing. Listed names must match the database's model names letter for
// letter.
const Choice k_choices[] = {
    // The names real files resolve to: the D80's and D70s's lens records (ranges only),
    // the 350D's lens number, the 30D's lens model.
    {"NIKON CORPORATION", "NIKON D80", "", "18-135mm f/3.5-5.6", {}},
    {"NIKON CORPORATION", "NIKON D80", "", "18-55mm f/3.5-5.6",  // any of the F-mount 18-55s
     {"Nikon AF-S DX Zoom-Nikkor 18-55mm f/3.5-5.6G ED", "Nikon AF-S DX Zoom-Nikkor 18-55mm f/3.5-5.6G VR",
      "Nikon AF-S DX VR Nikkor 18-55mm f/3.5-5.6G II", "Nikon AF-P DX Nikkor 18-55mm f/3.5-5.6G VR"}},
    {"NIKON CORPORATION", "NIKON D80", "", "18-200mm f/3.5-5.6", {}},
    {"NIKON CORPORATION", "NIKON D80", "", "70-300mm f/4.5-5.6", {}},
    {"NIKON CORPORATION", "NIKON D80", "", "18-135mm", {}},
    {"NIKON CORPORATION", "NIKON D70s", "", "18-70mm f/3.5-4.5", {}},
    {"NIKON CORPORATION", "NIKON D70s", "", "50mm f/1.8", {}},
    {"NIKON CORPORATION", "NIKON D70s", "", "12-24mm f/4",
     {"Nikon AF-S DX Zoom-Nikkor 12-24mm f/4G IF-ED", "Tokina 12-24mm f/4 AT-X 124 AF Pro DX",
      "Sigma 12-24mm F4 DG HSM Art"}},
    {"Canon", "Canon EOS 350D DIGITAL", "", "Canon EF-S 18-55mm f/3.5-5.6", {}},
    {"Canon", "Canon EOS 350D DIGITAL", "", "18-55mm", {}},
    {"Canon", "Canon EOS 350D DIGITAL", "", "Canon EF 50mm f/1.8 II", {}},
    {"Canon", "Canon EOS 30D", "", "EF-S18-55mm f/3.5-5.6", {}},
    // Lens models as bodies write them; a full-frame body must not get an APS-C calibration.
    {"Canon", "Canon EOS 5D Mark III", "", "EF24-105mm f/4L IS USM", {}},
    {"Canon", "Canon EOS 5D Mark III", "", "EF50mm f/1.8 II", {}},
    {"Canon", "Canon EOS 5D Mark III", "", "EF50mm f/1.4 USM", {}},
    {"Canon", "Canon EOS 5D Mark III", "", "EF50mm f/1.8 STM", {}},
    {"Canon", "Canon EOS 5D Mark III", "", "EF35mm f/2 IS USM", {}},
    {"Canon", "Canon EOS 5D Mark III", "", "EF70-200mm f/2.8L IS II USM", {}},
    {"Canon", "Canon EOS 5D Mark III", "", "EF100-400mm f/4.5-5.6L IS USM", {}},
    {"Canon", "Canon EOS 5D Mark II", "", "EF17-40mm f/4L USM", {}},
    {"Canon", "Canon EOS 6D", "", "EF24-70mm f/4L IS USM", {}},
    {"Canon", "Canon EOS 7D", "", "EF50mm f/1.4 USM", {}},
    {"Canon", "Canon EOS 7D", "", "EF-S17-55mm f/2.8 IS USM", {}},
    {"Canon", "Canon EOS 7D", "", "EF70-200mm f/2.8L IS USM", {}},
    {"Canon", "Canon EOS 7D", "", "EF-S18-55mm f/3.5-5.6 IS II", {}},
    {"Canon", "Canon EOS 80D", "", "EF-S18-135mm f/3.5-5.6 IS USM", {}},
    {"Canon", "Canon EOS 80D", "", "EF-S10-22mm f/3.5-4.5 USM", {}},
    {"Canon", "Canon EOS R5", "", "RF24-105mm F4 L IS USM", {}},
    {"Canon", "Canon EOS M", "", "EF-M22mm f/2 STM", {}},
    {"SONY", "ILCE-7M3", "Sony", "FE 24-105mm F4 G OSS", {}},
    {"SONY", "ILCE-7M3", "", "FE 50mm F1.8", {}},
    {"SONY", "ILCE-7M3", "", "E 10-18mm F4 OSS", {}},
    {"SONY", "ILCE-7M3", "", "FE 24-70mm F4 ZA OSS", {}},
    {"SONY", "ILCE-7M3", "", "FE 28-70mm F3.5-5.6 OSS", {}},
    {"SONY", "ILCE-6000", "", "E PZ 16-50mm F3.5-5.6 OSS", {}},
    {"SONY", "ILCE-6000", "", "E 10-18mm F4 OSS", {}},
    {"SONY", "ILCE-6000", "", "FE 24-70mm F4 ZA OSS", {}},
    {"FUJIFILM", "X-T2", "", "XF18-55mmF2.8-4 R LM OIS", {}},
    {"FUJIFILM", "X-T2", "", "XF35mmF1.4 R", {}},
    {"FUJIFILM", "X-T2", "", "XF16-55mmF2.8 R LM WR", {}},
    {"FUJIFILM", "X-T2", "", "XC50-230mmF4.5-6.7 OIS", {}},
    {"OLYMPUS IMAGING CORP.", "E-M10", "", "OLYMPUS M.14-42mm F3.5-5.6 EZ", {}},
    {"OLYMPUS IMAGING CORP.", "E-M5", "", "OLYMPUS M.45mm F1.8", {}},
    {"OLYMPUS CORPORATION", "E-M1MarkII", "", "OLYMPUS M.12-40mm F2.8", {}},
    {"Panasonic", "DMC-GH4", "", "LUMIX G VARIO 14-42/F3.5-5.6 II", {}},
    {"Panasonic", "DMC-GH4", "", "LUMIX G 20/F1.7 II", {}},
    {"Panasonic", "DMC-GH4", "", "LUMIX G VARIO 12-35/F2.8", {}},
    {"PENTAX", "PENTAX K-5", "", "smc PENTAX-DA 18-55mm F3.5-5.6 AL WR", {}},
    {"PENTAX", "PENTAX K-5", "", "smc PENTAX-DA 35mm F2.4 AL", {}},
    {"NIKON CORPORATION", "NIKON Z 6", "", "NIKKOR Z 24-70mm f/4 S", {}},
    {"NIKON CORPORATION", "NIKON Z 6", "", "NIKKOR Z 50mm f/1.8 S", {}},
    // Spellings of one lens: maker names in front, "F1.8" for "f/1.8", full names.
    {"Canon", "Canon EOS 5D Mark III", "Canon", "Canon EF 50mm f/1.4 USM", {}},
    {"Canon", "Canon EOS 7D", "", "Canon EF 50mm F1.8", {}},
    {"Canon", "Canon EOS 7D", "", "50mm", {}},
    {"NIKON CORPORATION", "NIKON D80", "", "Nikon AF-S DX Zoom-Nikkor 18-135mm f/3.5-5.6G IF-ED", {}},
    {"NIKON CORPORATION", "NIKON D7000", "", "Nikon AF-S DX Nikkor 35mm f/1.8G", {}},
    {"NIKON CORPORATION", "NIKON D800", "", "Nikon AF-S DX Nikkor 35mm f/1.8G", {}},
    {"NIKON CORPORATION", "NIKON D7000", "SIGMA", "SIGMA 17-50mm F2.8 EX DC OS HSM", {}},
    {"Canon", "Canon EOS 5D Mark III", "TAMRON", "TAMRON SP 70-200mm F2.8 Di VC USD A009", {}},
    // Where liblensfun finds nothing: Nikon bodies' "24.0-120.0 mm" form, a model code or a
    // "| A" the database's name lacks, a compact's focal range.
    {"NIKON CORPORATION", "NIKON D750", "", "24.0-120.0 mm f/4.0", {"Nikon AF-S Nikkor 24-120mm f/4G ED VR 170"}},
    {"NIKON CORPORATION", "NIKON D7000", "", "18.0-105.0 mm f/3.5-5.6",
     {"Nikon AF-S DX Zoom-Nikkor 18-105mm f/3.5-5.6G ED VR"}},
    {"NIKON CORPORATION", "NIKON D7000", "", "35.0 mm f/1.8",
     {"Nikon AF-S DX Nikkor 35mm f/1.8G", "Nikon AF-S Nikkor 35mm f/1.8G ED"}},
    {"NIKON CORPORATION", "NIKON D810", "", "24.0-70.0 mm f/2.8",
     {"Nikon AF-S Zoom-Nikkor 24-70mm f/2.8G ED", "Nikon AF-S Nikkor 24-70mm f/2.8E ED VR 170"}},
    {"Canon", "Canon EOS 5D Mark III", "TAMRON", "TAMRON SP 24-70mm F2.8 Di VC USD A007",
     {"Tamron SP 24-70mm f/2.8 Di VC USD"}},
    {"Canon", "Canon EOS 5D Mark III", "", "Sigma 24-105mm F4 DG OS HSM | A", {"Sigma 24-105mm f/4.0 DG OS HSM [A]"}},
    {"Canon", "Canon EOS 7D", "SIGMA", "18-35mm F1.8 DC HSM | Art 013", {"Sigma 18-35mm f/1.8 DC HSM [A]"}},
    {"Canon", "Canon PowerShot S110", "", "5.2-26.0 mm", {"Canon PowerShot S110 & compatibles"}},
};

taglore::ExifData record(const Choice &c) {
  taglore::ExifData d;
  d.store(std::string_view(c.make), d.make);
  d.store(std::string_view(c.model), d.model);
  // A missing lens make is left out of the record altogether, as in a file without that tag, and
  // is not stored as empty text.
  if (*c.lens_make) d.store(std::string_view(c.lens_make), d.lens_make);
  d.store(std::string_view(c.lens), d.lens_model);
  return d;
}

// liblensfun's first choice for the record, or null.
const lfLens *their_choice(const lfDatabase &db, const char *make, const char *model, const char *lens_make,
                           const char *lens) {
  // An unknown camera gives null here, and the lens search then runs without one.
  const lfCamera **cameras = db.FindCamerasExt(make, model);
  // An empty lens make is passed as null, which liblensfun takes as "not given".
  const lfLens **lenses = db.FindLenses(cameras ? cameras[0] : nullptr, *lens_make ? lens_make : nullptr, lens);
  const lfLens *first = lenses ? lenses[0] : nullptr;
  // This frees just the list. The lens itself belongs to the database, so the returned pointer
  // stays good for as long as the database lives. The camera list must outlast FindLenses, which
  // reads its first entry.
  lf_free(lenses);
  lf_free(cameras);
  return first;
}

TEST_F(LensfunOracle, LensChoicesAreRightWhereverLiblensfunsAre) {
  size_t better = 0;
  std::string better_rows;
  for (const Choice &c : k_choices) {
    SCOPED_TRACE(testing::Message() << c.model << " / " << c.lens_make << " / " << c.lens);
    const lfLens *theirs_first = their_choice(*theirs, c.make, c.model, c.lens_make, c.lens);
    if (c.right.empty()) {
      // An ASSERT ends the whole test, so the rows after this one are not tried. It also
      // guarantees that the comparison by name below has a lens to read.
      ASSERT_NE(theirs_first, nullptr) << "the row needs its right lenses: liblensfun has none";
    }
    const LensLookup found = match_lens(*ours, record(c));
    ASSERT_NE(found.camera, nullptr);
    ASSERT_GT(found.candidate_count, 0);
    const LensFunLens &mine = *found.candidates[0].lens;

    // Right: a right model, calibrated on a sensor no smaller than the camera's (within 4 %).
    auto right = [&](std::string_view model, float crop) {
      // A larger crop factor means a smaller sensor, whose calibration says nothing about the
      // outer image. On a full-frame camera with factor 1 a lens entry may go up to 1.042, so one
      // at 1.5 is refused; on a camera with 1.6 the limit is about 1.667 and a full-frame entry
      // passes too.
      if (crop > found.camera->crop_factor * 1.042f) return false;
      if (c.right.empty()) return model == theirs_first->Model;
      return std::find(c.right.begin(), c.right.end(), model) != c.right.end();
    };
    // EXPECT, so that one run reports all the rows with a wrong lens.
    EXPECT_TRUE(right(mine.model, mine.crop_factor))
        << "ours: " << mine.model << " [" << mine.crop_factor << "], liblensfun's: "
        << (theirs_first ? theirs_first->Model : "none");
    EXPECT_TRUE(found.candidates[0].mount_matched);
    // Counts the rows where liblensfun finds nothing or fails the same check. In a row without
    // listed lenses its name is right by definition, so only the sensor size can put it here.
    if (!theirs_first || !right(theirs_first->Model, theirs_first->CropFactor)) {
      ++better;
      better_rows += fmt::format("\n  {} / {}: {}", c.model, c.lens, theirs_first ? theirs_first->Model : "none");
    }
  }
  // Printed on success as well. The count is information and not a condition of the test.
  std::printf("Right where liblensfun is not, in %zu of %zu: liblensfun's choice%s\n", better, std::size(k_choices),
              better_rows.c_str());
}

// A real file's record, read by the EXIF library, as the lens look-up gets it.
TEST_F(LensfunOracle, ARealFilesLensIsLiblensfunsChoice) {
  // The path is outside the source tree, so the test is skipped on machines without the package.
  const char *path = "/usr/share/doc/rawtran/IMG_5952.CR2";  // Canon EOS 30D, from Debian's rawtran-doc
  std::ifstream in(path, std::ios::binary);
  if (!in) GTEST_SKIP() << path << " is not installed";
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const taglore::ParseResult parsed = taglore::parse_buffer(bytes.data(), bytes.size());
  ASSERT_TRUE(parsed.ok());
  const taglore::ExifData &exif = parsed.data();
  // Copied into strings because liblensfun needs zero-terminated text.
  const std::string make(exif.string(exif.make)), model(exif.string(exif.model));
  // Only the first of the resolved names goes to liblensfun, while match_lens gets the whole
  // record and works out the name itself.
  const std::string lens = exif.resolve_lens_name()[0];
  ASSERT_FALSE(lens.empty());

  const lfLens *expected = their_choice(*theirs, make.c_str(), model.c_str(), "", lens.c_str());
  ASSERT_NE(expected, nullptr);
  const LensLookup found = match_lens(*ours, exif);
  ASSERT_GT(found.candidate_count, 0);
  EXPECT_EQ(found.candidates[0].lens->model, expected->Model);
  // The database can hold one model name several times, calibrated on different sensors, so the
  // name alone would not show that both chose the same entry.
  EXPECT_EQ(found.candidates[0].lens->crop_factor, expected->CropFactor);
  // Stricter than the table test, which accepts a first candidate at any distance.
  EXPECT_EQ(found.candidates[0].distance, 0);
}

}  // namespace
}  // namespace pelmora
