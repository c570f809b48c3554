// Shot-information texts from EXIF records (glibc's printf).
#include "pelmora/ui/develop/ShotInfo.h"

#include <gtest/gtest.h>

namespace pelmora::ui::components {
namespace {

// Sets the exposure time alone, as the fraction n/d, so every other field of the record keeps its
// default.
ExifData exposure(uint32_t n, uint32_t d) {
  ExifData e;
  e.exposure_time.set({n, d});
  return e;
}

TEST(ShotInfo, StripTexts) {
  // 10/2500 is brought to a numerator of one, 2500 / 10 = 250. The fractions 0/1 and 2/1 come out
  // as they stand, so a time of whole seconds still reads as a fraction, and a zero denominator
  // gives "N/A".
  EXPECT_EQ(shot_strip_texts(exposure(10, 2500)).shutter, "1/250 s");
  EXPECT_EQ(shot_strip_texts(exposure(0, 1)).shutter, "0/1 s");
  EXPECT_EQ(shot_strip_texts(exposure(2, 1)).shutter, "2/1 s");
  EXPECT_EQ(shot_strip_texts(exposure(1, 0)).shutter, "N/A");
  ExifData e;
  e.iso_speed.set(400);
  // 28/10 keeps its decimal as 2.8, while 500/10 prints as a bare 50. The exposure time is left
  // unset on purpose, and its text must be "N/A" as for a zero denominator.
  e.f_number.set({28, 10});
  e.focal_length.set({500, 10});
  const ShotStripTexts t = shot_strip_texts(e);
  EXPECT_EQ(t.iso, "ISO 400");
  EXPECT_EQ(t.shutter, "N/A");
  EXPECT_EQ(t.aperture, "f/2.8");
  EXPECT_EQ(t.focal_length, "50 mm");
}

TEST(ShotInfo, MissingApertureAndFocalLengthShowADashNeverNan) {
  ExifData e;
  // 0/0 in floating point is NaN, which printf would write as "nan"; the dash has to replace it.
  // The focal length is never set and must end the same way, whereas an unset ISO simply reads 0.
  e.f_number.set({0, 0});
  const ShotStripTexts t = shot_strip_texts(e);
  EXPECT_EQ(t.iso, "ISO 0");
  EXPECT_EQ(t.aperture, "f/-");
  EXPECT_EQ(t.focal_length, "- mm");
}

TEST(ShotInfo, BoxTexts) {
  ExifData e;
  e.store("2024:03:05 14:07:09", e.date_time_original);
  // The trailing space and tab must not reach the author text.
  e.store("Jane Doe \t", e.artist);
  // Make and model both begin with the brand, yet the camera text names it once and in mixed case.
  e.store("NIKON CORPORATION", e.make);
  e.store("NIKON D750", e.model);
  const ShotBoxTexts t = shot_box_texts(e, "/photos/day one/DSC_0001.NEF", 6000, 4000);
  EXPECT_EQ(t.date_time, "\U000F00EE 05-03-2024   \U000F0150 14:07:09");
  EXPECT_EQ(t.author, "\U000F0004 Jane Doe");
  EXPECT_EQ(t.camera, "\U000F0100 Nikon D750");
  EXPECT_EQ(t.filename, "\U000F021F DSC_0001.NEF");
  EXPECT_EQ(t.resolution, "\U000F0A24 6000 x 4000");
  EXPECT_EQ(t.lens, "");
  ExifData blank;
  // An artist of nothing but blanks counts as none, so even the icon is dropped.
  blank.store(" \t", blank.artist);
  EXPECT_EQ(shot_box_texts(blank, "a.dng", 1, 1).author, "");
  // The date has no empty form: without a record it shows zeros, unlike the author and camera.
  const ShotBoxTexts none = shot_box_texts(ExifData(), "a.dng", 0, 0);
  EXPECT_EQ(none.date_time, "\U000F00EE 00-00-0000   \U000F0150 00:00:00");
  EXPECT_EQ(none.author, "");
  EXPECT_EQ(none.camera, "");
}

TEST(ShotInfo, OneLensNameIsOneLine) {
  ExifData e;
  e.store("Sigma", e.lens_make);
  e.store("17-70mm F2.8-4 DC Macro OS HSM", e.lens_model);
  const std::string lens = shot_box_texts(e, "a.dng", 1, 1).lens;
  // rfind with position 0 can match only at the start, so this is a prefix test. The wording of
  // the name itself is left open.
  EXPECT_EQ(lens.rfind("\U000F0104 ", 0), 0u) << lens;
  EXPECT_EQ(lens.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace pelmora::ui::components
