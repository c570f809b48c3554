// Nikon and Canon maker notes, and the lens names a record resolves to.
#include <gtest/gtest.h>

#include "TiffBuilder.h"
#include "taglore/parse.h"

namespace taglore {
namespace {

using taglore_test::TiffBuilder;

// Each pair becomes eight bytes, numerator then denominator. `t` serves only for its byte order,
// so pass the builder that will hold the result.
std::vector<uint8_t> rationals(const TiffBuilder &t, std::initializer_list<std::pair<uint32_t, uint32_t>> values) {
  std::vector<uint8_t> out;
  for (auto [n, d] : values) {
    for (const auto &part : {t.u32(n), t.u32(d)}) out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// A file whose EXIF IFD holds `note` as its maker note.
std::vector<uint8_t> with_maker_note(bool big, const char *make, const std::vector<uint8_t> &note,
                                     const char *lens_model = nullptr) {
  // IFD0 holds the make and the pointer to the EXIF IFD, which holds the optional lens model and
  // the note. The note goes in as type 7, undefined bytes, so the builder does not swap anything
  // inside it.
  TiffBuilder t(big);
  const int ifd0 = t.add_ifd(), exif = t.add_ifd();
  t.add_ascii(ifd0, 0x010F, make);
  t.add_pointer(ifd0, 0x8769, exif);
  if (lens_model) t.add_ascii(exif, 0xA434, lens_model);
  t.add_blob(exif, 0x927C, 7, note);
  return t.build();
}

// The note is a ten-byte header followed by a complete TIFF of its own. Offsets inside count from
// that inner TIFF, so the note can be built without knowing where it lands in the file. It is
// big-endian even when the file around it is little-endian.
std::vector<uint8_t> nikon_type3(std::initializer_list<std::pair<uint32_t, uint32_t>> lens) {
  TiffBuilder note(true);
  const int n0 = note.add_ifd();
  // Type 5 is a rational, and 4 is the count, so `lens` must hold exactly four pairs: shortest and
  // longest focal length, then the f-number at each.
  note.add(n0, 0x0084, 5, 4, rationals(note, lens));
  std::vector<uint8_t> mn = {'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0};
  const std::vector<uint8_t> inner = note.build();
  mn.insert(mn.end(), inner.begin(), inner.end());
  return mn;
}

// Canon notes count offsets from the file's TIFF header, so the note is built in
// place: a builder lays the file out, the note's IFD then points at its own data.
std::vector<uint8_t> canon_file(uint16_t lens_type, const char *canon_lens_model, uint16_t min_focal = 18,
                                uint16_t max_focal = 55, uint16_t focal_units = 1) {
  // 26 little-endian 16-bit values. Value 0 is the size of the block in bytes, 2 * 26 = 52, and
  // the values that are not set stay 0.
  std::vector<uint8_t> settings_values(2 * 26, 0);
  auto set = [&](int i, uint16_t v) {
    settings_values[size_t(2 * i)] = uint8_t(v);
    settings_values[size_t(2 * i + 1)] = uint8_t(v >> 8);
  };
  set(0, 52);
  set(22, lens_type);
  set(23, max_focal);
  set(24, min_focal);
  set(25, focal_units);
  // First pass: where does the note land?
  const std::vector<uint8_t> placeholder(400, 0xA5);
  // The probe file carries a recognisable filler so that its position can be searched for. The
  // final note has the same 400 bytes and goes through the same call, so it lands at the same
  // `note_at`. If the two sizes or the make differed, the offsets written below would point
  // elsewhere.
  const std::vector<uint8_t> probe = with_maker_note(false, "Canon", placeholder);
  const size_t note_at = size_t(std::search(probe.begin(), probe.end(), placeholder.begin(), placeholder.end()) - probe.begin());
  std::vector<uint8_t> note(placeholder.size(), 0);
  const uint16_t entries = canon_lens_model ? 2 : 1;
  // The data starts after the entry count (2 bytes), the 12-byte entries and the 4-byte link to a
  // next IFD: at 18 for one entry, at 30 for two.
  size_t pos = 0, data = 2 + 12 * entries + 4;
  auto put16 = [&](size_t at, uint16_t v) { note[at] = uint8_t(v), note[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, uint16_t(v)), put16(at + 2, uint16_t(v >> 16)); };
  put16(pos, entries);
  pos += 2;
  // An entry is tag, type, count and offset. Type 3 is a 16-bit number; 26 of them do not fit the
  // four-byte value field, so the entry holds an offset from the start of the file.
  put16(pos, 0x0001), put16(pos + 2, 3), put32(pos + 4, 26), put32(pos + 8, uint32_t(note_at + data));
  std::copy(settings_values.begin(), settings_values.end(), note.begin() + ptrdiff_t(data));
  data += settings_values.size();
  pos += 12;
  if (canon_lens_model) {
    // The count includes the closing NUL. The text begins at 30 + 52 = 82, so it may take at most
    // 318 bytes with its NUL before the copy runs past the note. It must also be longer than four
    // bytes, because TIFF stores shorter values in the entry itself.
    const std::string s = std::string(canon_lens_model) + std::string(1, '\0');
    put16(pos, 0x0095), put16(pos + 2, 2), put32(pos + 4, uint32_t(s.size())), put32(pos + 8, uint32_t(note_at + data));
    std::copy(s.begin(), s.end(), note.begin() + ptrdiff_t(data));
  }
  return with_maker_note(false, "Canon", note);
}

TEST(MakerNote, CanonCameraSettingsAndLensModel) {
  const std::vector<uint8_t> file = canon_file(45, "EF-S18-55mm f/3.5-5.6");
  const ParseResult r = parse_buffer(file.data(), file.size());
  ASSERT_TRUE(r.ok());
  const ExifData &d = r.data();
  EXPECT_EQ(d.maker_note_kind, MakerNoteKind::CANON);
  EXPECT_EQ(d.canon_lens_type.value, 45);
  EXPECT_EQ(d.canon_min_focal.value.numerator, 18u);
  EXPECT_EQ(d.canon_max_focal.value.numerator, 55u);
  EXPECT_EQ(d.canon_max_focal.value.denominator, 1u);
  EXPECT_EQ(d.string(d.canon_lens_model), "EF-S18-55mm f/3.5-5.6");
  EXPECT_FALSE(d.lens_id_candidates);  // the note names the lens itself
  EXPECT_TRUE(r.warnings.empty());
}

TEST(MakerNote, NikonNoteKinds) {
  // The file's bytes are gone when the lambda returns, so the checks after it also need a result
  // that keeps its own copy of what was read.
  const ParseResult type3 = [] {
    const std::vector<uint8_t> f = with_maker_note(false, "NIKON CORPORATION", nikon_type3({{18, 1}, {55, 1}, {35, 10}, {56, 10}}));
    return parse_buffer(f.data(), f.size());
  }();
  ASSERT_TRUE(type3.ok());
  EXPECT_EQ(type3.data().maker_note_kind, MakerNoteKind::NIKON);
  ASSERT_TRUE(type3.data().nikon_lens.is_set);
  EXPECT_EQ(type3.data().nikon_lens.value.values[3].numerator, 56u);

  // Damaged notes: a warning each, and the rest of the record stands.
  std::vector<uint8_t> bad_order = nikon_type3({{50, 1}, {50, 1}, {18, 10}, {18, 10}});
  // Index 10 is the first byte behind the header, so the inner TIFF's byte-order mark becomes
  // "XM".
  bad_order[10] = 'X';
  std::vector<uint8_t> bad_offset = nikon_type3({{50, 1}, {50, 1}, {18, 10}, {18, 10}});
  // This is the highest byte of the four-byte offset, which moves the IFD about 2 GB past the end
  // of the note.
  bad_offset[10 + 4] = 0x7F;  // the note's IFD offset, big-endian
  // The third note stops right after its byte-order mark, before the rest of the TIFF header.
  for (const auto &note : {bad_order, bad_offset, std::vector<uint8_t>{'N', 'i', 'k', 'o', 'n', 0, 2, 0, 0, 0, 'M', 'M'}}) {
    const std::vector<uint8_t> f = with_maker_note(true, "NIKON CORPORATION", note);
    const ParseResult r = parse_buffer(f.data(), f.size());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data().string(r.data().make), "NIKON CORPORATION");
    EXPECT_FALSE(r.data().nikon_lens.is_set);
    EXPECT_FALSE(r.warnings.empty());
  }
}

TEST(MakerNote, DamagedCanonNotesLeaveTheRecordStanding) {
  auto le16 = [](std::vector<uint8_t> &v, uint16_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); };
  auto le32 = [&](std::vector<uint8_t> &v, uint32_t x) { le16(v, uint16_t(x)), le16(v, uint16_t(x >> 16)); };
  // Far more entries than the note holds.
  std::vector<uint8_t> many(40, 0);
  // A count of 0xFFFF announces 65535 entries, while the 38 bytes left hold three.
  many[0] = many[1] = 0xFF;
  // Camera settings whose values lie past the end of the file.
  std::vector<uint8_t> outside;
  // One entry with 26 values at 0x7FFFFFF0. Their end, 52 bytes on, is 0x80000024, so a sum in
  // signed 32 bits would overflow as well.
  le16(outside, 1);
  le16(outside, 0x0001), le16(outside, 3), le32(outside, 26), le32(outside, 0x7FFFFFF0u);
  le32(outside, 0);
  for (const auto &note : {many, outside}) {
    const std::vector<uint8_t> f = with_maker_note(false, "Canon", note);
    const ParseResult r = parse_buffer(f.data(), f.size());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data().string(r.data().make), "Canon");
    EXPECT_EQ(r.data().maker_note_kind, MakerNoteKind::CANON);
    EXPECT_FALSE(r.data().canon_lens_type.is_set);
    EXPECT_FALSE(r.data().lens_id_candidates);
    EXPECT_FALSE(r.warnings.empty());
  }
}

TEST(ResolveLensName, SourcesInOrderOfTrust) {
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
    std::vector<std::string> want;
    bool candidates;
  };
  // Nikon ranges are written as fractions: 35/10 gives f/3.5 and 1080/100 gives 10.8mm. Canon
  // focal lengths are divided by the units: 22500/1000 is 22.5 and 592/32 is 18.5, while 6000/1000
  // prints as 6. Equal ends give one number instead of a range. The last column is true when the
  // name comes from the lens number, even if only one lens has it.
  const Case cases[] = {
      {"EXIF lens model first", with_maker_note(false, "NIKON CORPORATION", nikon_type3({{18, 1}, {55, 1}, {35, 10}, {56, 10}}), "AF-S DX 18-55mm"),
       {"AF-S DX 18-55mm"}, false},
      {"Nikon zoom from its ranges", with_maker_note(false, "NIKON CORPORATION", nikon_type3({{18, 1}, {55, 1}, {35, 10}, {56, 10}})),
       {"18-55mm f/3.5-5.6"}, false},
      {"Nikon prime", with_maker_note(false, "NIKON CORPORATION", nikon_type3({{50, 1}, {50, 1}, {18, 10}, {18, 10}})),
       {"50mm f/1.8"}, false},
      {"Nikon compact zoom in tenths", with_maker_note(false, "NIKON CORPORATION", nikon_type3({{45, 10}, {1080, 100}, {95, 100}, {28, 10}})),
       {"4.5-10.8mm f/0.95-2.8"}, false},
      {"Nikon without lens data", with_maker_note(false, "NIKON CORPORATION", nikon_type3({{0, 0}, {0, 0}, {0, 0}, {0, 0}})),
       {}, false},
      {"Canon lens model", canon_file(45, "EF-S18-55mm f/3.5-5.6"), {"EF-S18-55mm f/3.5-5.6"}, false},
      {"Canon number of one lens", canon_file(1, nullptr, 50, 50), {"Canon EF 50mm f/1.8"}, true},
      {"Canon number shared by eight", canon_file(137, nullptr),
       {"Canon EF 85mm f/1.2L USM", "Sigma 18-50mm f/2.8-4.5 DC OS HSM", "Sigma 50-200mm f/4-5.6 DC OS HSM",
        "Sigma 18-250mm f/3.5-6.3 DC OS HSM", "Sigma 24-70mm f/2.8 IF EX DG HSM", "Sigma 18-125mm f/3.8-5.6 DC OS HSM",
        "Sigma 17-70mm f/2.8-4 DC Macro OS HSM", "Sigma 17-50mm f/2.8 OS HSM"},
       true},
      {"Canon unknown number: the focal range", canon_file(65535, nullptr, 10, 22), {"10-22mm"}, false},
      {"Canon compact: tenths of a millimetre kept", canon_file(65535, nullptr, 5800, 17400, 1000), {"5.8-17.4mm"}, false},
      {"Canon compact: a whole end stays whole", canon_file(65535, nullptr, 6000, 22500, 1000), {"6-22.5mm"}, false},
      {"Canon compact prime in 1/32 mm", canon_file(65535, nullptr, 592, 592, 32), {"18.5mm"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ParseResult r = parse_buffer(c.file.data(), c.file.size());
    ASSERT_TRUE(r.ok());
    const LensNames names = r.data().resolve_lens_name();
    // Places beyond the wanted names must be empty, so a surplus name fails too. The order of the
    // names counts.
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], i < c.want.size() ? c.want[i] : "") << i;
    EXPECT_EQ(r.data().lens_id_candidates, c.candidates);
  }
}

}  // namespace
}  // namespace taglore
