/*
 * Walks the linked directories of a TIFF block and fills an ExifData record from their entries.
 * parse_tiff finds the first directory, parse_chain follows the next pointers, and parse_ifd
 * checks that an entry's value lies inside the reader before a tag handler sees it. Sub-IFDs, the
 * EXIF IFD and the maker note are entered only after the entries of their parent. The directory
 * count, the visited set and the maker note mark are shared by the whole walk, which is what
 * bounds it on damaged input.
 */
#include "taglore/IfdParser.h"

#include <algorithm>

#include <fmt/format.h>

#include "taglore/debug.h"

namespace taglore {
namespace {

// The numbers are those stored in the file and count on from BYTE = 1, so the order matters:
// SRATIONAL is 10 and IFD is 13.
enum Type : uint16_t {
  BYTE = 1, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT,
  DOUBLE, IFD
};

// Bytes per element; 0 marks an unknown type, whose entry parse_ifd skips because its length can't
// be computed.
uint32_t type_size(uint16_t type) {
  switch (type) {
    case BYTE: case ASCII: case SBYTE: case UNDEFINED: return 1;
    case SHORT: case SSHORT: return 2;
    case LONG: case SLONG: case FLOAT: case IFD: return 4;
    case RATIONAL: case SRATIONAL: case DOUBLE: return 8;
    default: return 0;
  }
}

// Damaged files loop or fan out; real ones stay far below these.
constexpr int MAX_IFDS = 64;
// Limits the links of one next-pointer chain, while MAX_IFDS counts directories over the whole
// walk, nested ones included.
constexpr int MAX_CHAIN = 16;
constexpr uint16_t MAX_ENTRIES = 4096;
constexpr uint32_t MAX_SUB_IFDS = 8;

}  // namespace

// The debug print has to come first, since the text is moved into the list afterwards.
void IfdParser::warn(std::string text) {
  if (debug_enabled) debug_print(text.c_str());
  warnings_.push_back(std::move(text));
}

// Reads only the IFD0 offset at byte 4; the byte order is already fixed in the reader. An
// unreadable IFD0 fails the parse, whereas trouble in later IFDs just leaves warnings.
bool IfdParser::parse_tiff(const ByteReader &tiff) {
  const std::optional<uint32_t> ifd0 = tiff.u32(4);
  if (!ifd0) return false;
  uint32_t next = 0;
  if (!parse_ifd(tiff, *ifd0, Kind::IMAGE, &next)) return false;
  parse_chain(tiff, next, Kind::IMAGE, true);
  return true;
}

// An offset of 0 ends the chain. With follow false one IFD is read and its next pointer is
// ignored, as for sub-IFDs and the EXIF IFD.
void IfdParser::parse_chain(const ByteReader &r, uint32_t offset, Kind kind, bool follow) {
  for (int link = 0; offset != 0; ++link) {
    if (link == MAX_CHAIN) return warn("IFD chain too long");
    uint32_t next = 0;
    if (!parse_ifd(r, offset, kind, &next)) return warn(fmt::format("IFD at {} is outside the file", offset));
    if (!follow) return;
    offset = next;
  }
}

bool IfdParser::parse_ifd(const ByteReader &r, uint32_t offset, Kind kind, uint32_t *next) {
  if (next) *next = 0;
  const std::optional<uint16_t> n = r.u16(offset);
  if (!n) return false;
  // Hitting the limit returns true with *next still 0, so the caller's chain stops without adding
  // an "outside the file" warning.
  if (++ifds_ > MAX_IFDS) return warn("too many IFDs"), true;
  // The key includes the start of the reader's data because equal offsets in readers over
  // different blocks are different places.
  if (!visited_.insert({r.data(), offset}).second) return warn("IFD loop"), true;
  // The next-IFD pointer after the entries may be cut off; the entries may not.
  if (*n > MAX_ENTRIES || !r.contains(uint64_t(offset) + 2, uint64_t(*n) * 12))
    return warn(fmt::format("IFD at {} has damaged entries", offset)), false;

  ImageDescriptor image;
  std::vector<uint32_t> sub_ifds;
  uint32_t exif_ifd = 0;
  std::optional<Entry> maker_note;

  for (uint16_t i = 0; i < *n; ++i) {
    const uint64_t at = uint64_t(offset) + 2 + uint64_t(i) * 12;
    // These reads can be dereferenced because the whole entry table was range-checked above.
    Entry e{*r.u16(at), *r.u16(at + 2), *r.u32(at + 4), 0, 0};
    const uint32_t ts = type_size(e.type);
    if (ts == 0) continue;
    // Computed in 64 bits: a damaged count near 2^32 times 8 would wrap in 32 bits and could pass
    // the range check.
    e.byte_length = uint64_t(e.count) * ts;
    // Values of up to 4 bytes sit in the entry itself. Two SHORTs (4 bytes) are read at at + 8;
    // three (6 bytes) make that field an offset to them.
    e.value_offset = e.byte_length <= 4 ? at + 8 : uint64_t(*r.u32(at + 8));
    if (!r.contains(e.value_offset, e.byte_length)) {
      warn(fmt::format("tag {:#06x} points outside the file", e.tag));
      continue;
    }
    // Maker note directories number their tags independently, so their entries must not reach the
    // TIFF and EXIF cases below; continue moves on to the next entry.
    switch (kind) {
      case Kind::NIKON: nikon_tag(r, e); continue;
      case Kind::CANON: canon_tag(r, e); continue;
      default: break;
    }
    switch (e.tag) {
      case 0x014A:
        for (uint32_t k = 0; k < std::min(e.count, MAX_SUB_IFDS); ++k)
          if (auto v = uint_value(r, e, k)) sub_ifds.push_back(*v);
        break;
      case 0x8769: if (auto v = uint_value(r, e)) exif_ifd = *v; break;
      case 0x927C: maker_note = e; break;
      default:
        if (kind == Kind::IMAGE) image_tag(r, e, image);
        exif_tag(r, e);
        break;
    }
  }
  // A cut-off pointer reads as 0 and simply ends the chain.
  if (next) *next = r.u32(uint64_t(offset) + 2 + uint64_t(*n) * 12).value_or(0);

  if (kind == Kind::IMAGE && image.image_width.is_set) add_image(image);
  // Nested directories wait until the loop is done, so this IFD's own tags are stored first and
  // take precedence over theirs.
  for (uint32_t s : sub_ifds) parse_chain(r, s, Kind::IMAGE, false);
  if (exif_ifd) parse_chain(r, exif_ifd, Kind::EXIF, false);
  if (maker_note && !maker_note_seen_) {
    // Marked before parsing, so one maker note at most is read in the whole walk.
    maker_note_seen_ = true;
    parse_maker_note(r, *maker_note);
  }
  return true;
}

void IfdParser::image_tag(const ByteReader &r, const Entry &e, ImageDescriptor &image) {
  switch (e.tag) {
    case 0x00FE: if (auto v = uint_value(r, e)) image.subfile_type.set(*v); break;
    case 0x00FF: if (auto v = uint_value(r, e)) image.old_subfile_type.set(uint16_t(*v)); break;
    case 0x0100: if (auto v = uint_value(r, e)) image.image_width.set(*v); break;
    case 0x0101: if (auto v = uint_value(r, e)) image.image_height.set(*v); break;
    case 0x0102: if (auto v = uint_value(r, e)) image.bits_per_sample.set(uint16_t(*v)); break;
    case 0x0103: if (auto v = uint_value(r, e)) image.compression.set(uint16_t(*v)); break;
    case 0x0112: if (auto v = uint_value(r, e)) image.orientation.set(uint16_t(*v)); break;
    case 0x0111: if (auto v = uint_value(r, e)) image.strip_offsets.set(*v); break;
    case 0x0117: if (auto v = uint_value(r, e)) image.strip_byte_counts.set(*v); break;
    default: break;
  }
}

// Tags of the main IFDs and the EXIF IFD; the first occurrence wins, so IFD0
// speaks for the file.
void IfdParser::exif_tag(const ByteReader &r, const Entry &e) {
  auto set_uint = [&](auto &field) {
    if (field.is_set) return;
    if (auto v = uint_value(r, e)) field.set(static_cast<std::decay_t<decltype(field.value)>>(*v));
  };
  auto set_rational = [&](Field<Rational> &field) {
    if (field.is_set) return;
    if (auto v = rational_value(r, e)) field.set(*v);
  };
  // An empty text (some files blank IFD0's Make) gives way to a later one.
  auto set_text = [&](Field<PoolSpan> &field) {
    // An empty text is stored as set with length 0, hence the test on length as well as on is_set.
    if (!field.is_set || field.value.length == 0) store_text(r, e, field);
  };
  switch (e.tag) {
    case 0x010F: set_text(d_.make); break;
    case 0x0110: set_text(d_.model); break;
    case 0x0112: set_uint(d_.orientation); break;
    case 0x0132: set_text(d_.date_time); break;
    case 0x013B: set_text(d_.artist); break;
    case 0x829A: set_rational(d_.exposure_time); break;
    case 0x829D: set_rational(d_.f_number); break;
    case 0x8827: set_uint(d_.iso_speed); break;
    case 0x9003: set_text(d_.date_time_original); break;
    case 0x9004: set_text(d_.date_time_digitized); break;
    case 0x920A: set_rational(d_.focal_length); break;
    case 0xA002: set_uint(d_.pixel_x_dimension); break;
    case 0xA003: set_uint(d_.pixel_y_dimension); break;
    case 0xA433: set_text(d_.lens_make); break;
    case 0xA434: set_text(d_.lens_model); break;
    case 0xC621:
    case 0xC622: {
      Field<FixedArray<SRational, 12>> &out = e.tag == 0xC621 ? d_.color_matrix_1 : d_.color_matrix_2;
      if (out.is_set || (e.type != SRATIONAL && e.type != RATIONAL)) break;
      FixedArray<SRational, 12> a;
      a.count = uint8_t(std::min<uint32_t>(e.count, 12));
      // Both accepted types take 8 bytes per element and a.count never exceeds e.count, so the
      // reads stay in the range parse_ifd checked. A count of 9 fills nine values and leaves three
      // at zero.
      for (uint8_t k = 0; k < a.count; ++k)
        a.values[k] = {int32_t(*r.u32(e.value_offset + 8 * k)), int32_t(*r.u32(e.value_offset + 8 * k + 4))};
      out.set(a);
      break;
    }
    case 0xC65A: set_uint(d_.calibration_illuminant_1); break;
    case 0xC65B: set_uint(d_.calibration_illuminant_2); break;
    case 0xC628: {
      if (d_.as_shot_neutral.is_set || e.type != RATIONAL) break;
      FixedArray<Rational, 4> a;
      a.count = uint8_t(std::min<uint32_t>(e.count, 4));
      for (uint8_t k = 0; k < a.count; ++k) a.values[k] = *rational_value(r, e, k);
      d_.as_shot_neutral.set(a);
      break;
    }
    default: break;
  }
}

// Images past MAX_IMAGES are dropped. Full resolution is tested first and so wins when the two
// subfile tags disagree; with neither test met the kind stays UNKNOWN.
void IfdParser::add_image(ImageDescriptor image) {
  if (d_.image_count >= ExifData::MAX_IMAGES) return;
  if ((image.subfile_type.is_set && image.subfile_type.value == 0) ||
      (image.old_subfile_type.is_set && image.old_subfile_type.value == 1))
    image.kind = ImageKind::FULL_RESOLUTION;
  else if ((image.subfile_type.is_set && image.subfile_type.value == 1) ||
           (image.old_subfile_type.is_set && image.old_subfile_type.value == 2))
    image.kind = ImageKind::REDUCED_RESOLUTION;
  d_.images[d_.image_count++] = image;
}

// Returns element k widened to 32 bits, or nothing when k is past the count or the type is not an
// unsigned integer. For SHORT, k = 2 reads at value_offset + 4.
std::optional<uint32_t> IfdParser::uint_value(const ByteReader &r, const Entry &e, uint32_t k) {
  if (k >= e.count) return std::nullopt;
  switch (e.type) {
    case BYTE: case UNDEFINED: return r.u8(e.value_offset + k);
    case SHORT: return r.u16(e.value_offset + 2 * uint64_t(k));
    case LONG: case IFD: return r.u32(e.value_offset + 4 * uint64_t(k));
    default: return std::nullopt;
  }
}

// Relies on parse_ifd's range check, so an entry must have passed it before coming here. Signed
// values are accepted when neither part is negative, since the result is unsigned; a zero
// denominator is passed on as it is.
std::optional<Rational> IfdParser::rational_value(const ByteReader &r, const Entry &e, uint32_t k) {
  if (k >= e.count) return std::nullopt;
  const uint64_t at = e.value_offset + 8 * uint64_t(k);
  if (e.type == RATIONAL) return Rational{*r.u32(at), *r.u32(at + 4)};
  if (e.type == SRATIONAL) {
    const int32_t n = int32_t(*r.u32(at)), d = int32_t(*r.u32(at + 4));
    if (n < 0 || d < 0) return std::nullopt;
    return Rational{uint32_t(n), uint32_t(d)};
  }
  return std::nullopt;
}

// The text needs no terminator: without a NUL the search stops at byte_length. "Canon", two blanks
// and a NUL give a span of length 5.
void IfdParser::store_text(const ByteReader &r, const Entry &e, Field<PoolSpan> &out) {
  if (e.type != ASCII && e.type != UNDEFINED && e.type != BYTE) return;
  const char *s = reinterpret_cast<const char *>(r.at(e.value_offset, e.byte_length));
  if (s == nullptr) return;
  size_t len = size_t(std::find(s, s + e.byte_length, '\0') - s);
  while (len > 0 && s[len - 1] == ' ') --len;
  if (!d_.store(s, len, out)) warn(fmt::format("tag {:#06x} left out: the record is full", e.tag));
}

// Keeps the value whole, NULs and trailing blanks included, because binary data may hold them
// anywhere.
void IfdParser::store_bytes(const ByteReader &r, const Entry &e, Field<PoolSpan> &out) {
  const uint8_t *p = r.at(e.value_offset, e.byte_length);
  if (p == nullptr) return;
  if (!d_.store(p, size_t(e.byte_length), out)) warn(fmt::format("tag {:#06x} left out: the record is full", e.tag));
}

}  // namespace taglore
