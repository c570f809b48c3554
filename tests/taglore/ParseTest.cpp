// The EXIF/TIFF reader: DNG colour tags, image descriptors, the Nikon maker note,
// and damaged input.
#include <gtest/gtest.h>

#include <numeric>

#include "DngWriter.h"
#include "Scene.h"
#include "TiffBuilder.h"
#include "taglore/parse.h"

namespace taglore {
namespace {

using taglore_test::TiffBuilder;

TEST(ParseBuffer, ReadsTheColourTagsAndImageOfADng) {
  dngwrite::DngParams params;
  params.width = 40;
  params.height = 30;
  params.iso = 400;
  params.color_matrix_1 = {{0.9, -0.3, -0.1, -0.4, 1.2, 0.2, -0.1, 0.2, 0.6}};
  params.color_matrix_2 = {{1.0, -0.4, -0.1, -0.3, 1.3, 0.1, -0.05, 0.15, 0.7}};
  params.calibration_illuminant_1 = 17;
  params.calibration_illuminant_2 = 21;
  params.as_shot_neutral = {{0.5, 1.0, 0.7}};
  const std::vector<uint8_t> file = dngwrite::write_dng(params, dngwrite::scene_mosaic(params));
  const ParseResult r = parse_buffer(file.data(), file.size());
  ASSERT_TRUE(r.ok());
  const ExifData &d = r.data();
  EXPECT_EQ(d.byte_order, ByteOrder::LITTLE_ENDIAN_II);
  EXPECT_EQ(d.string(d.make), "Pelmora");
  EXPECT_EQ(d.string(d.model), "Synthetic 1");
  EXPECT_EQ(d.iso_speed.value, 400);
  ASSERT_EQ(d.image_count, 1);
  const ImageDescriptor &im = d.images[0];
  EXPECT_EQ(im.kind, ImageKind::FULL_RESOLUTION);
  EXPECT_EQ(im.image_width.value, 40u);
  EXPECT_EQ(im.image_height.value, 30u);
  EXPECT_EQ(im.bits_per_sample.value, 16);
  EXPECT_EQ(im.strip_byte_counts.value, 40u * 30u * 2u);
  EXPECT_EQ(file[im.strip_offsets.value], dngwrite::scene_mosaic(params)[0] & 0xFF);
  ASSERT_TRUE(d.color_matrix_1.is_set);
  ASSERT_EQ(d.color_matrix_1.value.count, 9);
  EXPECT_EQ(d.color_matrix_1.value.values[1].numerator, -3000);
  EXPECT_EQ(d.color_matrix_1.value.values[1].denominator, 10000);
  EXPECT_EQ(d.color_matrix_2.value.values[4].numerator, 13000);
  EXPECT_EQ(d.calibration_illuminant_1.value, 17);
  EXPECT_EQ(d.calibration_illuminant_2.value, 21);
  ASSERT_EQ(d.as_shot_neutral.value.count, 3);
  EXPECT_EQ(d.as_shot_neutral.value.values[2].numerator, 700000u);
  EXPECT_EQ(d.maker_note_kind, MakerNoteKind::NONE);
}

// A NEF-like file: a reduced image in IFD0, the raw one in a sub-IFD, and a
// Nikon maker note with its own big-endian TIFF holding tag 150.
std::vector<uint8_t> nef_like(const std::vector<uint8_t> &table) {
  TiffBuilder t(false);
  const int ifd0 = t.add_ifd(), sub = t.add_ifd(), exif = t.add_ifd();
  t.add_long(ifd0, 0x00FE, 1);
  t.add_long(ifd0, 0x0100, 160);
  t.add_long(ifd0, 0x0101, 120);
  t.add_ascii(ifd0, 0x010F, "NIKON CORPORATION");
  t.add_ascii(ifd0, 0x0110, "NIKON D850   ");
  t.add_pointer(ifd0, 0x014A, sub);
  t.add_pointer(ifd0, 0x8769, exif);
  t.add_long(sub, 0x00FE, 0);
  t.add_long(sub, 0x0100, 8288);
  t.add_long(sub, 0x0101, 5520);
  t.add_short(sub, 0x0102, 14);
  t.add_short(sub, 0x0103, 34713);
  t.add_long(sub, 0x0111, 4096);
  t.add_long(sub, 0x0117, 1000000);
  t.add_short(exif, 0x8827, 64);

  TiffBuilder note(true);
  const int n0 = note.add_ifd();
  note.add_short(n0, 0x0001, 0x0210);
  note.add(n0, 150, 7, uint32_t(table.size()), table);
  std::vector<uint8_t> mn = {'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0};
  const std::vector<uint8_t> inner = note.build();
  mn.insert(mn.end(), inner.begin(), inner.end());
  t.add_blob(exif, 0x927C, 7, mn);
  return t.build();
}

TEST(ParseBuffer, ReadsTheNikonMakerNoteAndBothImages) {
  std::vector<uint8_t> table(600);
  std::iota(table.begin(), table.end(), uint8_t(0));
  const std::vector<uint8_t> file = nef_like(table);
  const ParseResult r = parse_buffer(file.data(), file.size());
  ASSERT_TRUE(r.ok());
  const ExifData &d = r.data();
  EXPECT_EQ(d.string(d.make), "NIKON CORPORATION");
  EXPECT_EQ(d.string(d.model), "NIKON D850");  // trailing blanks dropped
  EXPECT_EQ(d.iso_speed.value, 64);
  ASSERT_EQ(d.image_count, 2);
  EXPECT_EQ(d.images[0].kind, ImageKind::REDUCED_RESOLUTION);
  EXPECT_EQ(d.images[1].kind, ImageKind::FULL_RESOLUTION);
  EXPECT_EQ(d.images[1].image_width.value, 8288u);
  EXPECT_EQ(d.images[1].bits_per_sample.value, 14);
  EXPECT_EQ(d.images[1].strip_offsets.value, 4096u);
  EXPECT_EQ(d.maker_note_kind, MakerNoteKind::NIKON);
  ASSERT_TRUE(d.linearization_table.is_set);
  ASSERT_EQ(d.linearization_table.value.length, 600);
  EXPECT_TRUE(std::equal(table.begin(), table.end(), d.bytes(d.linearization_table)));
  EXPECT_TRUE(r.warnings.empty());

  // Copies are self-contained.
  const ExifData copy = d;
  EXPECT_EQ(copy.string(copy.model), "NIKON D850");
}

TEST(ParseBuffer, TableLargerThanThePoolIsDroppedWithAWarning) {
  const std::vector<uint8_t> file = nef_like(std::vector<uint8_t>(5000, 9));
  const ParseResult r = parse_buffer(file.data(), file.size());
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.data().linearization_table.is_set);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], "Internal error: no enough string space.");
  EXPECT_EQ(r.data().string(r.data().make), "NIKON CORPORATION");  // the rest still fits
}

TEST(ParseBuffer, DamagedInput) {
  const std::vector<uint8_t> good = nef_like(std::vector<uint8_t>(100, 1));
  std::vector<uint8_t> loop = good;  // the first IFD's next pointer back to itself
  {
    const uint16_t n = uint16_t(loop[8] | loop[9] << 8);
    const size_t next = 8 + 2 + 12 * size_t(n);
    loop[next] = 8;
  }
  std::vector<uint8_t> bad_ifd0 = good;
  bad_ifd0[4] = 0xF0;
  bad_ifd0[7] = 0x7F;
  std::vector<uint8_t> many_entries = good;
  many_entries[8] = 0xFF;
  many_entries[9] = 0xFF;

  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    bool ok;
    uint8_t code;
  };
  const Case cases[] = {
      {"empty", {}, false, ParseError::UNKNOWN_FILE_TYPE},
      {"short", {'I', 'I', 42}, false, ParseError::UNKNOWN_FILE_TYPE},
      {"not a TIFF", std::vector<uint8_t>(64, 'x'), false, ParseError::UNKNOWN_FILE_TYPE},
      {"bad magic", {'I', 'I', 43, 0, 8, 0, 0, 0}, false, ParseError::UNKNOWN_FILE_TYPE},
      {"first IFD outside", bad_ifd0, false, ParseError::CORRUPT_DATA},
      {"entry count past the end", many_entries, false, ParseError::CORRUPT_DATA},
      {"IFD loop", loop, true, 0},
      {"cut in the maker note", {good.begin(), good.end() - 40}, true, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const ParseResult r = parse_buffer(k.bytes.data(), k.bytes.size());
    ASSERT_EQ(r.ok(), k.ok);
    if (!k.ok) {
      EXPECT_EQ(r.error().code, k.code);
    }
  }
  EXPECT_EQ(parse_buffer(nullptr, 10).error().code, ParseError::CANNOT_OPEN);
  // Every prefix of a good file parses or fails, never reads outside.
  for (size_t n = 0; n <= good.size(); n += 7) parse_buffer(good.data(), n);
}

}  // namespace
}  // namespace taglore
