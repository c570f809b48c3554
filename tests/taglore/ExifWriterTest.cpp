// The APP1 writer: exiftool reads back what was written, upright and within one segment.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <turbojpeg.h>
#include <unistd.h>

#include "Exiftool.h"
#include "taglore/ExifWriter.h"
#include "taglore/parse.h"

namespace taglore {
namespace {

// Encodes a flat grey 16 by 8 picture, the smallest carrier the tests need for an APP1 segment.
// The tests that ask exiftool for warnings pass the same 16 and 8 to the writer, so a change of
// size here has to be made there too.
std::vector<uint8_t> small_jpeg() {
  std::vector<uint8_t> rgb(16 * 8 * 3, 128);
  tjhandle h = tjInitCompress();
  unsigned char *out = nullptr;
  unsigned long size = 0;
  // With `out` null and `size` zero TurboJPEG allocates the output itself, which is why the bytes
  // are copied into the vector before tjFree. The pitch of 0 means tightly packed rows, here 16 *
  // 3 = 48 bytes each.
  tjCompress2(h, rgb.data(), 16, 0, 8, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0);
  std::vector<uint8_t> jpeg(out, out + size);
  tjFree(out);
  tjDestroy(h);
  return jpeg;
}

// Builds the record most tests write. A `text_length` of 0 gives a short artist with a two-byte
// UTF-8 letter, and another value gives that many 'a's to fill the record. A text that store()
// refuses fails the running test at once instead of leaving a field silently empty.
ExifData record(size_t text_length = 0) {
  ExifData d;
  auto text = [&](std::string_view s, Field<PoolSpan> &f) { EXPECT_TRUE(d.store(s, f)); };
  text("NIKON CORPORATION", d.make);
  text("NIKON D850", d.model);
  text(text_length ? std::string(text_length, 'a') : std::string("Ana \xC3\x9Cmit"), d.artist);
  // The three times differ by one second each, so a writer or reader that swaps two of the date
  // fields is caught.
  text("2024:03:05 14:07:09", d.date_time);
  text("2024:03:05 14:07:08", d.date_time_original);
  text("2024:03:05 14:07:07", d.date_time_digitized);
  text("Nikon", d.lens_make);
  text("AF-S NIKKOR 24-70mm f/2.8E ED VR", d.lens_model);
  // Deliberately not 1: the writer is expected to put out 1 whatever the record says, and a record
  // that already held 1 could not show that.
  d.orientation.set(6);
  d.iso_speed.set(640);
  d.exposure_time.set({1, 250});
  d.f_number.set({28, 10});
  d.focal_length.set({350, 10});
  // Set so that the round trip can show the kind is not carried over; the file read back must
  // report NONE.
  d.maker_note_kind = MakerNoteKind::NIKON;
  return d;
}

// The name depends only on the process id, so a second call in the same process overwrites the
// first file. Use and remove one file before writing the next. The unnamed stream is destroyed at
// the end of its statement, which flushes and closes the file before exiftool opens it.
std::string write_temp(const std::vector<uint8_t> &bytes) {
  const std::string path = ::testing::TempDir() + "exif_writer_" + std::to_string(getpid()) + ".jpg";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

TEST(WriteExifApp1, ExiftoolReadsBackTheValuesUpright) {
  const ExifData d = record();
  const std::vector<uint8_t> payload = write_exif_app1(d, {"Pelmora 0.1.0", 6000, 4000});
  // A JPEG segment length is 16 bits and counts its own two bytes, so 65535 - 2 = 65533 bytes
  // remain for the payload.
  ASSERT_LE(payload.size(), 65533u);
  const std::vector<uint8_t> jpeg = insert_app1(small_jpeg(), payload);

  // Our own reader first: every field comes back.
  const ParseResult r = parse_buffer(jpeg.data(), jpeg.size());
  ASSERT_TRUE(r.ok());
  const ExifData &back = r.data();
  for (auto field : {&ExifData::make, &ExifData::model, &ExifData::artist, &ExifData::date_time,
                     &ExifData::date_time_original, &ExifData::date_time_digitized, &ExifData::lens_make,
                     &ExifData::lens_model})
    EXPECT_EQ(back.string(back.*field), d.string(d.*field));
  EXPECT_EQ(back.orientation.value, 1);
  EXPECT_EQ(back.iso_speed.value, 640);
  EXPECT_EQ(back.focal_length.value.numerator, 350u);
  EXPECT_EQ(back.maker_note_kind, MakerNoteKind::NONE);

  // The skip stands after the checks with parse_buffer, so these still run on a machine without
  // exiftool.
  if (!taglore_test::have_exiftool()) GTEST_SKIP() << "exiftool is not installed";
  const std::string path = write_temp(jpeg);
  const std::optional<nlohmann::json> tool = taglore_test::exiftool_json(path);
  // Removed before the assertion below, which would leave the test early and the file behind.
  std::remove(path.c_str());
  ASSERT_TRUE(tool.has_value());
  const nlohmann::json &j = *tool;
  EXPECT_EQ(j["IFD0:Make"], "NIKON CORPORATION");
  EXPECT_EQ(j["IFD0:Model"], "NIKON D850");
  EXPECT_EQ(j["IFD0:Orientation"], 1);
  EXPECT_EQ(j["IFD0:Software"], "Pelmora 0.1.0");
  EXPECT_EQ(j["IFD0:ModifyDate"], "2024:03:05 14:07:09");
  EXPECT_EQ(j["IFD0:Artist"], "Ana \xC3\x9Cmit");
  // 1/250 s is 0.004, 28/10 is 2.8 and 350/10 is 35.0; exiftool_json asks for plain numbers, not
  // for texts such as "1/250".
  EXPECT_DOUBLE_EQ(j["ExifIFD:ExposureTime"].get<double>(), 0.004);
  EXPECT_DOUBLE_EQ(j["ExifIFD:FNumber"].get<double>(), 2.8);
  EXPECT_EQ(j["ExifIFD:ISO"], 640);
  EXPECT_EQ(j["ExifIFD:DateTimeOriginal"], "2024:03:05 14:07:08");
  EXPECT_EQ(j["ExifIFD:CreateDate"], "2024:03:05 14:07:07");
  EXPECT_DOUBLE_EQ(j["ExifIFD:FocalLength"].get<double>(), 35.0);
  EXPECT_EQ(j["ExifIFD:ExifImageWidth"], 6000);
  EXPECT_EQ(j["ExifIFD:ExifImageHeight"], 4000);
  EXPECT_EQ(j["ExifIFD:LensMake"], "Nikon");
  EXPECT_EQ(j["ExifIFD:LensModel"], "AF-S NIKKOR 24-70mm f/2.8E ED VR");
  // The streamed lookup runs only when the expectation fails, that is when the key exists, so it
  // never asks a const object for a missing key.
  EXPECT_EQ(j.find("File:Warning"), j.end()) << j["File:Warning"];
}

TEST(WriteExifApp1, ExiftoolValidatesItWithoutWarnings) {
  if (!taglore_test::have_exiftool()) GTEST_SKIP() << "exiftool is not installed";
  struct Case {
    const char *name;
    ExifData record;
    bool rgb;
    // 1 2 3 stand for Y, Cb and Cr, 4 5 6 for R, G and B, and 0 for an unused place.
    std::string components;  // as exiftool -n reports ComponentsConfiguration
  };
  const Case cases[] = {
      {"a camera's record, YCbCr", record(), false, "1 2 3 0"},
      {"an empty record", ExifData(), false, "1 2 3 0"},
      {"RGB components", record(), true, "4 5 6 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    App1Options options{"Pelmora", 16, 8};
    options.rgb_components = c.rgb;
    const std::string path = write_temp(insert_app1(small_jpeg(), write_exif_app1(c.record, options)));
    const std::optional<std::vector<std::string>> warnings = taglore_test::exiftool_validate(path);
    const std::optional<nlohmann::json> tool = taglore_test::exiftool_json(path);
    std::remove(path.c_str());
    // No value means exiftool could not be run or failed; an empty list means it ran and found
    // nothing. Only the second may pass.
    ASSERT_TRUE(warnings.has_value());
    EXPECT_EQ(*warnings, std::vector<std::string>());
    ASSERT_TRUE(tool.has_value());
    EXPECT_EQ((*tool)["ExifIFD:ColorSpace"], 1);  // sRGB
    EXPECT_EQ((*tool)["ExifIFD:ComponentsConfiguration"], c.components);
    EXPECT_EQ((*tool)["IFD0:ResolutionUnit"], 2);
    EXPECT_EQ((*tool)["IFD0:XResolution"], 72);
  }
}

// LensModel when the record has none of its own: the name the maker note resolves to.
TEST(WriteExifApp1, LensModelIsTheResolvedNameWhenThereIsOnlyOne) {
  struct Case {
    const char *name;
    void (*fill)(ExifData &);
    const char *written;
  };
  const Case cases[] = {
      {"the EXIF lens model", [](ExifData &d) { d.store("EF 50mm f/1.8 STM", d.lens_model); }, "EF 50mm f/1.8 STM"},
      {"Canon's lens model", [](ExifData &d) { d.store("EF-S18-55mm f/3.5-5.6", d.canon_lens_model); },
       "EF-S18-55mm f/3.5-5.6"},
      {"a Canon number of one lens", [](ExifData &d) { d.canon_lens_type.set(45); }, "Canon EF-S 18-55mm f/3.5-5.6"},
      {"a Canon number of several lenses: none", [](ExifData &d) { d.canon_lens_type.set(137); }, ""},
      {"a compact's focal range",
       [](ExifData &d) {
         // The number 65535 gives no name here, so the focal range is used: 5800/1000 = 5.8 and
         // 17400/1000 = 17.4.
         d.canon_lens_type.set(65535);
         d.canon_min_focal.set({5800, 1000});
         d.canon_max_focal.set({17400, 1000});
       },
       "5.8-17.4mm"},
      {"nothing known", [](ExifData &) {}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExifData d;
    c.fill(d);
    const std::vector<uint8_t> jpeg = insert_app1(small_jpeg(), write_exif_app1(d));
    const ParseResult r = parse_buffer(jpeg.data(), jpeg.size());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data().string(r.data().lens_model), c.written);
  }
}

TEST(WriteExifApp1, ARealCr2sMakerNoteLensBecomesLensModel) {
  const char *cr2 = "/usr/share/doc/rawtran/IMG_5952.CR2";
  std::ifstream in(cr2, std::ios::binary);
  if (!in) GTEST_SKIP() << "rawtran-doc is not installed";
  if (!taglore_test::have_exiftool()) GTEST_SKIP() << "exiftool is not installed";
  const std::vector<uint8_t> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const ParseResult source = parse_buffer(raw.data(), raw.size());
  ASSERT_TRUE(source.ok());
  // Without this the test could pass by merely copying an EXIF lens model, and would say nothing
  // about the maker note.
  ASSERT_TRUE(source.data().string(source.data().lens_model).empty());  // only the maker note names it
  const std::optional<nlohmann::json> original = taglore_test::exiftool_json(cr2);
  ASSERT_TRUE(original.has_value());

  const std::string path = write_temp(insert_app1(small_jpeg(), write_exif_app1(source.data(), {"Pelmora", 16, 8})));
  const std::optional<nlohmann::json> tool = taglore_test::exiftool_json(path);
  const std::optional<std::vector<std::string>> warnings = taglore_test::exiftool_validate(path);
  std::remove(path.c_str());
  ASSERT_TRUE(tool.has_value());
  EXPECT_EQ((*tool)["ExifIFD:LensModel"], (*original)["Canon:LensModel"]);
  EXPECT_EQ((*tool)["IFD0:Model"], (*original)["IFD0:Model"]);
  ASSERT_TRUE(warnings.has_value());
  EXPECT_EQ(*warnings, std::vector<std::string>());
}

TEST(WriteExifApp1, NeverMoreThanOneSegment) {
  // The longest texts a record can hold, and an empty record.
  const std::string software(5000, 's');
  // 3900 letters must still fit beside the other texts, as record() expects each store to succeed.
  // The empty record covers the other end.
  for (const ExifData &d : {record(3900), ExifData()}) {
    const std::vector<uint8_t> payload = write_exif_app1(d, {software, 1, 1});
    EXPECT_LE(payload.size(), 65533u);
    const std::vector<uint8_t> jpeg = insert_app1(small_jpeg(), payload);
    const ParseResult r = parse_buffer(jpeg.data(), jpeg.size());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data().orientation.value, 1);
    // Of the 3900 letters the first 1024 come back; for the empty record substr gives an empty
    // text.
    EXPECT_EQ(r.data().string(r.data().artist), std::string(d.string(d.artist)).substr(0, 1024));
  }
  // A payload larger than a segment is not inserted.
  const std::vector<uint8_t> jpeg = small_jpeg();
  // 70000 is above 65533, and the result must equal the input byte for byte.
  EXPECT_EQ(insert_app1(jpeg, std::vector<uint8_t>(70000, 1)), jpeg);
}

}  // namespace
}  // namespace taglore
