// The EXIF/TIFF reader: DNG colour tags, image descriptors, the Nikon maker note,
// and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

#include <sys/mman.h>
#include <unistd.h>

#include "DngWriter.h"
#include "Scene.h"
#include "TiffBuilder.h"
#include "taglore/parse.h"

namespace taglore {
namespace {

using taglore_test::TiffBuilder;

// Builds files in memory, whole or deliberately damaged, passes them to parse_buffer and checks
// the fields, warnings or error code that come back. The bytes come from the DNG writer or
// TiffBuilder; nef_like and jpeg_with wrap them into larger files. Some tests then patch single
// bytes at offsets worked out from the builder's layout, so a change to that layout must be
// followed here. Later tests go through parse_guarded, which sets the input against an unreadable
// page. A file whose first IFD cannot be reached or read whole is expected to fail; damage further
// in is expected to leave a usable result.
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
  // One strip holds the whole image: 40 * 30 samples of two bytes each make 2400 bytes.
  EXPECT_EQ(im.strip_byte_counts.value, 40u * 30u * 2u);
  // The file is little-endian, so the byte at the strip's offset is the low half of the first
  // sample.
  EXPECT_EQ(file[im.strip_offsets.value], dngwrite::scene_mosaic(params)[0] & 0xFF);
  ASSERT_TRUE(d.color_matrix_1.is_set);
  ASSERT_EQ(d.color_matrix_1.value.count, 9);
  // Index 1 is the second number given above, -0.3, read back as the signed fraction -3000/10000.
  // The neutral is checked as unsigned: its 0.7 has the numerator 700000.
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
  // The outer file is little-endian and the note inside it big-endian. Carrying the outer order
  // into the note would turn its entry count of 2 into 512.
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
  // No pixels are written for this strip. With a 600-byte table the whole file is shorter than
  // 4096 bytes, so the test also shows that strip offsets are reported without being followed.
  t.add_long(sub, 0x0111, 4096);
  t.add_long(sub, 0x0117, 1000000);
  t.add_short(exif, 0x8827, 64);

  TiffBuilder note(true);
  const int n0 = note.add_ifd();
  note.add_short(n0, 0x0001, 0x0210);
  // Type 7 has one byte per item, so the count is the table's length in bytes.
  note.add(n0, 150, 7, uint32_t(table.size()), table);
  // Ten bytes stand before the inner TIFF header. Offsets inside the note count from that inner
  // header and not from here, so the built bytes can be appended unchanged.
  std::vector<uint8_t> mn = {'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0};
  const std::vector<uint8_t> inner = note.build();
  mn.insert(mn.end(), inner.begin(), inner.end());
  // Blobs are laid out after all IFDs, which puts the table at the very end of the file.
  // DamagedInput relies on this when it cuts off the tail.
  t.add_blob(exif, 0x927C, 7, mn);
  return t.build();
}

TEST(ParseBuffer, ReadsTheNikonMakerNoteAndBothImages) {
  std::vector<uint8_t> table(600);
  // The values wrap at 256, so byte 256 is 0 again and byte 599 is 87.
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

  // Copies are self-contained: one outlives its original.
  std::optional<ExifData> copy;
  {
    const ParseResult again = parse_buffer(file.data(), file.size());
    copy = again.data();
  }
  EXPECT_EQ(copy->string(copy->model), "NIKON D850");
  EXPECT_TRUE(std::equal(table.begin(), table.end(), copy->bytes(copy->linearization_table)));
}

TEST(ParseBuffer, TablesOfAnyLengthAreKeptWhole) {
  // Real tables pass 4 KiB; one past what 16-bit offsets reach, too.
  for (size_t length : {size_t(5000), size_t(70000)}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> table(length);
    // i * 7 alone would repeat every 256 bytes and hide a shifted read. The second term breaks
    // that up: byte 256 is 1, and byte 65536 is 5 where byte 0 is 0, so an offset cut to 16 bits
    // shows as a difference.
    for (size_t i = 0; i < length; ++i) table[i] = uint8_t(i * 7 + i / 251);
    const std::vector<uint8_t> file = nef_like(table);
    // The checks run on the copy after the parse result is gone, so a long table must be carried
    // along by the copy too.
    std::optional<ExifData> copy;
    {
      const ParseResult r = parse_buffer(file.data(), file.size());
      ASSERT_TRUE(r.ok());
      EXPECT_TRUE(r.warnings.empty());
      copy = r.data();
    }
    const ExifData &d = *copy;
    ASSERT_TRUE(d.linearization_table.is_set);
    ASSERT_EQ(d.linearization_table.value.length, length);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), d.bytes(d.linearization_table)));
    EXPECT_EQ(d.string(d.make), "NIKON CORPORATION");
    EXPECT_EQ(d.string(d.model), "NIKON D850");
  }
}

TEST(ParseBuffer, DamagedInput) {
  const std::vector<uint8_t> good = nef_like(std::vector<uint8_t>(100, 1));
  std::vector<uint8_t> loop = good;  // the first IFD's next pointer back to itself
  {
    // IFD0 starts at 8 with its 16-bit entry count. With 7 entries of 12 bytes the next pointer
    // lies at 8 + 2 + 84 = 94. The builder leaves it zero, so setting the low byte alone makes it
    // 8, the start of the same IFD.
    const uint16_t n = uint16_t(loop[8] | loop[9] << 8);
    const size_t next = 8 + 2 + 12 * size_t(n);
    loop[next] = 8;
  }
  std::vector<uint8_t> bad_ifd0 = good;
  // Together with the two zero bytes between them these give the offset 0x7F0000F0, far past the
  // end of the file.
  bad_ifd0[4] = 0xF0;
  bad_ifd0[7] = 0x7F;
  std::vector<uint8_t> many_entries = good;
  // The count becomes 65535, which would need 786420 bytes of entries in a file of about 400.
  many_entries[8] = 0xFF;
  many_entries[9] = 0xFF;

  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    bool ok;
    // Compared for failing rows only; the 0 in the rows that parse is never looked at.
    uint8_t code;
  };
  // The last row drops 40 bytes of the 100-byte table while the maker note's entry still claims
  // the full length. The rest of the file is intact, so parsing has to succeed.
  const Case cases[] = {
      {"empty", {}, false, ParseError::CANNOT_OPEN},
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
  // A null pointer must be refused even though the size claims ten bytes.
  EXPECT_EQ(parse_buffer(nullptr, 10).error().code, ParseError::CANNOT_OPEN);
  // Every prefix of a good file parses or fails, never reads outside.
  for (size_t n = 0; n <= good.size(); n += 7) parse_buffer(good.data(), n);
}

}  // namespace
}  // namespace taglore

namespace taglore {
namespace {

using taglore_test::TiffBuilder;

// Bytes that end right where an unreadable page begins, so that any read past
// the end faults instead of passing unnoticed.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(const std::vector<uint8_t> &bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounds the size up to whole pages and adds one for the guard. With 4096-byte pages, 100
    // bytes take 1 + 1 pages, and an empty input takes the guard page alone.
    pages_ = (bytes.size() + page - 1) / page + 1;
    base_ = static_cast<uint8_t *>(mmap(nullptr, pages_ * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + (pages_ - 1) * page, page, PROT_NONE);
    // The data is pushed up against the guard: 100 bytes start at 3996 within the first page, and
    // index 100 is already unreadable. An empty input gets a non-null pointer to the guard itself.
    data_ = base_ + (pages_ - 1) * page - bytes.size();
    // An empty vector may return null from data(), and memcpy must not be given a null pointer
    // even for zero bytes.
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    size_ = bytes.size();
  }
  ~GuardedBuffer() { munmap(base_, pages_ * size_t(sysconf(_SC_PAGESIZE))); }
  const uint8_t *data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t *base_ = nullptr, *data_ = nullptr;
  size_t pages_ = 0, size_ = 0;
};

// The buffer is unmapped before the caller sees the result. A result that still pointed into the
// input would fault as soon as a test read a string from it.
ParseResult parse_guarded(const std::vector<uint8_t> &bytes) {
  const GuardedBuffer b(bytes);
  return parse_buffer(b.data(), b.size());
}

// Writes the low byte first whatever the file's own order, so it fits only files built with
// TiffBuilder(false). The four bytes from at must already exist.
void put32le(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

TEST(ParseBuffer, OffsetsAtOrPastTheEndAreRefusedBeforeAnyRead) {
  TiffBuilder t(false);
  const int ifd0 = t.add_ifd(), exif = t.add_ifd();
  t.add_ascii(ifd0, 0x010F, "Canon");
  t.add_pointer(ifd0, 0x8769, exif);
  t.add_short(exif, 0x8827, 200);
  const std::vector<uint8_t> good = t.build();
  const uint32_t size = uint32_t(good.size());
  // The EXIF pointer is the second entry of IFD0 (at 8 + 2 + 12), its value at +8.
  const size_t exif_value = 8 + 2 + 12 + 8;
  // At size - 1 a single byte is left, too few for the two-byte entry count. The two largest
  // values catch sums done in 32 bits: 0xFFFFFFFE + 2 wraps to 0 and would pass as inside the
  // file.
  for (uint32_t offset : {size, size - 1, size + 1, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(offset);
    std::vector<uint8_t> first = good;
    // Bytes 4 to 7 of the header locate the first IFD. Without it there is nothing to report, so
    // the whole parse fails.
    put32le(first, 4, offset);
    const ParseResult r0 = parse_guarded(first);
    ASSERT_FALSE(r0.ok());
    EXPECT_EQ(r0.error().code, ParseError::CORRUPT_DATA);
    EXPECT_STREQ(r0.error().message, "Skip out of bounds");

    std::vector<uint8_t> sub = good;
    // The same offsets in the EXIF pointer cost only that IFD: the maker from IFD0 stays, the ISO
    // speed is unset and a warning is left.
    put32le(sub, exif_value, offset);
    const ParseResult r1 = parse_guarded(sub);
    ASSERT_TRUE(r1.ok());
    EXPECT_EQ(r1.data().string(r1.data().make), "Canon");
    EXPECT_FALSE(r1.data().iso_speed.is_set);
    EXPECT_FALSE(r1.warnings.empty());
  }
  // A header pointing into itself reads the header as an IFD, harmlessly.
  std::vector<uint8_t> into_header = good;
  // Read from offset 2, the magic number 42 becomes the entry count, and 42 entries need 504
  // bytes, more than the file has. The outcome is left unchecked; the guard page is the test.
  put32le(into_header, 4, 2);
  parse_guarded(into_header);
  // Every prefix of the file, ending at the guard page.
  for (size_t n = 0; n <= good.size(); ++n) parse_guarded({good.begin(), good.begin() + ptrdiff_t(n)});
}

// EXIF and sub-IFD pointers that lead back to an IFD already read, and a next-IFD chain of
// two that turns in a circle, end the walk with a warning; what was read stands.
TEST(ParseBuffer, PointersBackIntoReadIfdsEndTheWalk) {
  TiffBuilder t(false);
  const int ifd0 = t.add_ifd(), exif = t.add_ifd(), sub = t.add_ifd();
  t.add_ascii(ifd0, 0x010F, "Canon");
  t.add_pointer(ifd0, 0x8769, exif);
  t.add_pointer(ifd0, 0x014A, sub);
  t.add_short(exif, 0x8827, 200);
  t.add_pointer(exif, 0x8769, ifd0);
  t.add_pointer(exif, 0x014A, exif);
  t.add_long(sub, 0x0100, 100);
  t.add_long(sub, 0x0101, 80);
  t.add_pointer(sub, 0x014A, ifd0);
  std::vector<uint8_t> bytes = t.build();
  auto get32le = [&](size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  };
  const uint32_t exif_at = get32le(8 + 2 + 12 + 8);  // IFD0's second entry
  // Three entries put IFD0's next pointer at 8 + 2 + 36 = 46. The builder writes zero there, so
  // the chain has to be patched in afterwards.
  put32le(bytes, 8 + 2 + 3 * 12, exif_at);           // IFD0 -> EXIF IFD
  put32le(bytes, exif_at + 2 + 3 * 12, 8);           // EXIF IFD -> IFD0
  const ParseResult r = parse_guarded(bytes);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data().string(r.data().make), "Canon");
  EXPECT_EQ(r.data().iso_speed.value, 200);
  // Only the sub-IFD has a width and height. It counts once, although its own pointer leads back
  // to IFD0, which points to it.
  ASSERT_EQ(r.data().image_count, 1);
  EXPECT_EQ(r.data().images[0].image_width.value, 100u);
  EXPECT_NE(std::find(r.warnings.begin(), r.warnings.end(), "IFD loop"), r.warnings.end());
}

TEST(ParseBuffer, HugeCountsAndUnknownTypesAreSkipped) {
  TiffBuilder t(true);
  const int ifd0 = t.add_ifd();
  // The builder stores these four bytes in the entry itself. A reader that goes by the count takes
  // them for an offset instead, 0x41424300, which is also far outside the file.
  t.add(ifd0, 0x0110, 2, 0x40000000u, {'A', 'B', 'C', 0});  // 1 GiB of text claimed
  t.add(ifd0, 0x0111, 99, 1, {0, 0, 0, 1});                 // no such type
  // Added last, so the maker is found only if the walk goes on after both bad entries.
  t.add_ascii(ifd0, 0x010F, "SONY");
  const ParseResult r = parse_guarded(t.build());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data().byte_order, ByteOrder::BIG_ENDIAN_MM);
  EXPECT_EQ(r.data().string(r.data().make), "SONY");
  EXPECT_FALSE(r.data().model.is_set);
}

// A JPEG of markers only: SOI, APP0, APP1 with the TIFF, then SOS.
std::vector<uint8_t> jpeg_with(const std::vector<uint8_t> &tiff, bool with_exif = true) {
  std::vector<uint8_t> j = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0};
  if (with_exif) {
    // The segment length counts its own two bytes and the six of the Exif mark, but not the 0xFF
    // 0xE1 before it. A 48-byte TIFF gives 56. The field has 16 bits, so the TIFF may have at most
    // 65527 bytes.
    const size_t length = tiff.size() + 8;
    j.insert(j.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0});
    j.insert(j.end(), tiff.begin(), tiff.end());
  }
  j.insert(j.end(), {0xFF, 0xDA, 0, 2, 1, 2, 3, 0xFF, 0xD9});
  return j;
}

TEST(ParseBuffer, FileTypes) {
  TiffBuilder t(false);
  const int ifd0 = t.add_ifd();
  t.add_ascii(ifd0, 0x010F, "FUJIFILM");
  t.add_short(ifd0, 0x0112, 8);
  const std::vector<uint8_t> tiff = t.build();
  const std::vector<uint8_t> jpeg = jpeg_with(tiff);

  std::vector<uint8_t> raf(100, 0);
  std::memcpy(raf.data(), "FUJIFILMCCD-RAW ", 16);
  const uint32_t at = uint32_t(raf.size()), length = uint32_t(jpeg.size());
  for (int i = 0; i < 4; ++i) {
    // The RAF header keeps the position and length of its JPEG at 84 and 88, high byte first. Here
    // the position is 100, right after the header.
    raf[84 + size_t(i)] = uint8_t(at >> (24 - 8 * i));
    raf[88 + size_t(i)] = uint8_t(length >> (24 - 8 * i));
  }
  raf.insert(raf.end(), jpeg.begin(), jpeg.end());
  std::vector<uint8_t> raf_cut = raf;
  // The header still claims the full JPEG, whose end now lies ten bytes past the file.
  raf_cut.resize(raf.size() - 10);

  std::vector<uint8_t> orf = tiff, rw2 = tiff;
  // Only the magic after the byte order mark changes; the offsets and IFDs remain those of the
  // plain TIFF.
  orf[2] = 'R', orf[3] = 'O';
  rw2[2] = 0x55;

  std::vector<uint8_t> cr3 = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'c', 'r', 'x', ' '};
  cr3.resize(64);

  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    int code;  // -1: parsed, with the maker
  };
  const Case cases[] = {
      {"TIFF", tiff, -1},
      {"ORF header", orf, -1},
      {"RW2 header", rw2, -1},
      {"JPEG with EXIF", jpeg, -1},
      {"RAF with its JPEG", raf, -1},
      {"RAF whose JPEG is cut", raf_cut, ParseError::CORRUPT_DATA},
      {"CR3", cr3, ParseError::UNKNOWN_FILE_TYPE},
      {"PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0}, ParseError::UNKNOWN_FILE_TYPE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ParseResult r = parse_guarded(c.bytes);
    if (c.code >= 0) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().code, c.code);
      continue;
    }
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data().string(r.data().make), "FUJIFILM");
    // The file gives no width or height, yet its orientation must still be found.
    EXPECT_EQ(r.data().largest_image_orientation(), 8);
  }

  // A JPEG without EXIF is readable and has nothing to say.
  const ParseResult plain = parse_guarded(jpeg_with(tiff, false));
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain.data().make.is_set);
  // Every prefix of the JPEG and the RAF stays inside.
  for (size_t n = 0; n <= raf.size(); ++n) parse_guarded({raf.begin(), raf.begin() + ptrdiff_t(n)});
}

TEST(ParseBuffer, OrientationIsThatOfTheLargestImage) {
  TiffBuilder t(false);
  const int ifd0 = t.add_ifd(), sub = t.add_ifd();
  // The preview has 160 * 120 = 19200 pixels and the sub-IFD 24 million, so the 6 there wins over
  // the 3 here, though IFD0 is read first.
  t.add_long(ifd0, 0x0100, 160);
  t.add_long(ifd0, 0x0101, 120);
  t.add_short(ifd0, 0x0112, 3);
  t.add_pointer(ifd0, 0x014A, sub);
  t.add_long(sub, 0x0100, 6000);
  t.add_long(sub, 0x0101, 4000);
  t.add_short(sub, 0x0112, 6);
  EXPECT_EQ(parse_guarded(t.build()).data().largest_image_orientation(), 6);

  TiffBuilder bad(false);
  // Orientations run from 1 to 8. A 9 must fall back to 1, the upright one, as must data that was
  // never filled.
  bad.add_short(bad.add_ifd(), 0x0112, 9);
  EXPECT_EQ(parse_guarded(bad.build()).data().largest_image_orientation(), 1);
  EXPECT_EQ(ExifData().largest_image_orientation(), 1);
}

}  // namespace
}  // namespace taglore
