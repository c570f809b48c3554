#include "taglore/parse.h"

#include <algorithm>
#include <set>
#include <string>

#include <fmt/format.h>

#include "taglore/ByteReader.h"
#include "taglore/debug.h"

namespace taglore {
namespace {

enum Type : uint16_t {
  BYTE = 1, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT,
  DOUBLE, IFD
};

uint32_t type_size(uint16_t type) {
  switch (type) {
    case BYTE: case ASCII: case SBYTE: case UNDEFINED: return 1;
    case SHORT: case SSHORT: return 2;
    case LONG: case SLONG: case FLOAT: case IFD: return 4;
    case RATIONAL: case SRATIONAL: case DOUBLE: return 8;
    default: return 0;
  }
}

// Where an IFD sits: image IFDs carry image and DNG tags, the EXIF IFD the
// shooting data, the Nikon note its own tags.
enum class IfdKind { IMAGE, EXIF, NIKON };

constexpr int MAX_IFDS = 64;
constexpr uint16_t MAX_ENTRIES = 4096;

struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint64_t value_offset;  // where the value bytes start in the reader
  uint64_t byte_length;
};

class Parser {
 public:
  Parser(ExifData &data, std::vector<std::string> &warnings) : d_(data), warnings_(warnings) {}

  // False when the IFD itself lies outside the data.
  bool parse_ifd(const ByteReader &r, uint32_t offset, IfdKind kind, uint32_t *next) {
    if (next) *next = 0;
    if (++ifds_ > MAX_IFDS) return warn("too many IFDs"), true;
    // Visited offsets are kept per reader, so a loop of IFDs ends.
    if (!visited_.insert({r.data() + offset, r.data()}).second) return warn("IFD loop"), true;
    auto n = r.u16(offset);
    if (!n) return false;
    if (*n > MAX_ENTRIES || !r.contains(uint64_t(offset) + 2, uint64_t(*n) * 12))
      return warn(fmt::format("IFD at {} has damaged entries", offset)), false;

    ImageDescriptor image;
    std::vector<uint32_t> sub_ifds;
    uint32_t exif_ifd = 0;
    Entry maker_note{};
    bool has_maker_note = false;

    for (uint16_t i = 0; i < *n; ++i) {
      const uint64_t at = uint64_t(offset) + 2 + uint64_t(i) * 12;
      Entry e{*r.u16(at), *r.u16(at + 2), *r.u32(at + 4), 0, 0};
      const uint32_t ts = type_size(e.type);
      if (ts == 0) continue;
      e.byte_length = uint64_t(e.count) * ts;
      e.value_offset = e.byte_length <= 4 ? at + 8 : uint64_t(*r.u32(at + 8));
      if (!r.contains(e.value_offset, e.byte_length)) {
        warn(fmt::format("tag {:#06x} points outside the file", e.tag));
        continue;
      }
      if (kind == IfdKind::NIKON) {
        nikon_tag(r, e);
        continue;
      }
      switch (e.tag) {
        case 0x00FE: if (auto v = uint_value(r, e)) image.subfile_type.set(*v); break;
        case 0x00FF: if (auto v = uint_value(r, e)) image.old_subfile_type.set(uint16_t(*v)); break;
        case 0x0100: if (auto v = uint_value(r, e)) image.image_width.set(*v); break;
        case 0x0101: if (auto v = uint_value(r, e)) image.image_height.set(*v); break;
        case 0x0102: if (auto v = uint_value(r, e)) image.bits_per_sample.set(uint16_t(*v)); break;
        case 0x0103: if (auto v = uint_value(r, e)) image.compression.set(uint16_t(*v)); break;
        case 0x0111: if (auto v = uint_value(r, e)) image.strip_offsets.set(*v); break;
        case 0x0117: if (auto v = uint_value(r, e)) image.strip_byte_counts.set(*v); break;
        case 0x010F: if (!d_.make.is_set) store_string(r, e, d_.make); break;
        case 0x0110: if (!d_.model.is_set) store_string(r, e, d_.model); break;
        case 0x014A:
          for (uint32_t k = 0; k < std::min<uint32_t>(e.count, 8); ++k)
            if (auto v = uint_value(r, e, k)) sub_ifds.push_back(*v);
          break;
        case 0x8769: if (auto v = uint_value(r, e)) exif_ifd = *v; break;
        case 0x8827: if (auto v = uint_value(r, e)) d_.iso_speed.set(uint16_t(*v)); break;
        case 0x927C: maker_note = e; has_maker_note = true; break;
        case 0xC621: srationals(r, e, d_.color_matrix_1); break;
        case 0xC622: srationals(r, e, d_.color_matrix_2); break;
        case 0xC65A: if (auto v = uint_value(r, e)) d_.calibration_illuminant_1.set(uint16_t(*v)); break;
        case 0xC65B: if (auto v = uint_value(r, e)) d_.calibration_illuminant_2.set(uint16_t(*v)); break;
        case 0xC628: rationals(r, e, d_.as_shot_neutral); break;
        default: break;
      }
    }
    if (next) *next = r.u32(uint64_t(offset) + 2 + uint64_t(*n) * 12).value_or(0);

    if (kind == IfdKind::IMAGE && image.image_width.is_set) add_image(image);
    for (uint32_t s : sub_ifds) parse_chain(r, s, IfdKind::IMAGE, false);
    if (exif_ifd) parse_chain(r, exif_ifd, IfdKind::EXIF, false);
    if (has_maker_note) parse_maker_note(r, maker_note);
    return true;
  }

  void parse_chain(const ByteReader &r, uint32_t offset, IfdKind kind, bool follow) {
    while (offset != 0) {
      uint32_t next = 0;
      if (!parse_ifd(r, offset, kind, &next)) {
        warn(fmt::format("IFD at {} is outside the file", offset));
        return;
      }
      if (!follow) return;
      offset = next;
    }
  }

  void warn(std::string text) {
    if (debug_enabled) debug_print(text.c_str());
    warnings_.push_back(std::move(text));
  }

 private:
  static std::optional<uint32_t> uint_value(const ByteReader &r, const Entry &e, uint32_t k = 0) {
    if (k >= e.count) return std::nullopt;
    switch (e.type) {
      case BYTE: case UNDEFINED: return r.data()[e.value_offset + k];
      case SHORT: return r.u16(e.value_offset + 2 * k);
      case LONG: case IFD: return r.u32(e.value_offset + 4 * k);
      default: return std::nullopt;
    }
  }

  void store_string(const ByteReader &r, const Entry &e, Field<PoolSpan> &out) {
    if (e.type != ASCII && e.type != UNDEFINED && e.type != BYTE) return;
    const char *s = reinterpret_cast<const char *>(r.data() + e.value_offset);
    size_t len = std::find(s, s + e.byte_length, '\0') - s;
    while (len > 0 && s[len - 1] == ' ') --len;
    if (!d_.store(s, len, out)) warn("Internal error: no enough string space.");
  }

  static void srationals(const ByteReader &r, const Entry &e, Field<FixedArray<SRational, 12>> &out) {
    if (e.type != SRATIONAL && e.type != RATIONAL) return;
    FixedArray<SRational, 12> a;
    a.count = uint8_t(std::min<uint32_t>(e.count, 12));
    for (uint8_t k = 0; k < a.count; ++k)
      a.values[k] = {int32_t(*r.u32(e.value_offset + 8 * k)), int32_t(*r.u32(e.value_offset + 8 * k + 4))};
    out.set(a);
  }

  static void rationals(const ByteReader &r, const Entry &e, Field<FixedArray<Rational, 4>> &out) {
    if (e.type != RATIONAL) return;
    FixedArray<Rational, 4> a;
    a.count = uint8_t(std::min<uint32_t>(e.count, 4));
    for (uint8_t k = 0; k < a.count; ++k)
      a.values[k] = {*r.u32(e.value_offset + 8 * k), *r.u32(e.value_offset + 8 * k + 4)};
    out.set(a);
  }

  void add_image(ImageDescriptor image) {
    if (d_.image_count >= ExifData::MAX_IMAGES) return;
    if ((image.subfile_type.is_set && image.subfile_type.value == 0) ||
        (image.old_subfile_type.is_set && image.old_subfile_type.value == 1))
      image.kind = ImageKind::FULL_RESOLUTION;
    else if ((image.subfile_type.is_set && image.subfile_type.value == 1) ||
             (image.old_subfile_type.is_set && image.old_subfile_type.value == 2))
      image.kind = ImageKind::REDUCED_RESOLUTION;
    d_.images[d_.image_count++] = image;
  }

  void parse_maker_note(const ByteReader &r, const Entry &e) {
    const uint8_t *p = r.data() + e.value_offset;
    static constexpr char NIKON[] = "Nikon";  // with its terminating zero
    if (e.byte_length >= 18 && std::equal(NIKON, NIKON + 6, p)) {
      d_.maker_note_kind = MakerNoteKind::NIKON;
      // The note holds a TIFF of its own, with offsets from its header.
      const uint8_t *tiff = p + 10;
      const size_t size = size_t(e.byte_length - 10);
      bool big;
      if (tiff[0] == 'M' && tiff[1] == 'M') big = true;
      else if (tiff[0] == 'I' && tiff[1] == 'I') big = false;
      else return warn("Nikon maker note: bad byte order");
      ByteReader note(tiff, size, big);
      if (note.u16(2) != 42) return warn("Nikon maker note: bad TIFF header");
      parse_chain(note, *note.u32(4), IfdKind::NIKON, false);
      return;
    }
    if (d_.string(d_.make).starts_with("Canon")) d_.maker_note_kind = MakerNoteKind::CANON;
  }

  void nikon_tag(const ByteReader &r, const Entry &e) {
    if (e.tag == 150 && (e.type == UNDEFINED || e.type == ASCII) && !d_.linearization_table.is_set) {
      if (!d_.store(r.data() + e.value_offset, size_t(e.byte_length), d_.linearization_table))
        warn("Internal error: no enough string space.");
    }
  }

  ExifData &d_;
  std::vector<std::string> &warnings_;
  std::set<std::pair<const uint8_t *, const uint8_t *>> visited_;
  int ifds_ = 0;
};

ParseResult fail(uint8_t code, const char *message, const char *what = nullptr) {
  ParseResult out{ParseError{code, message, what}, {}};
  return out;
}

}  // namespace

ParseResult parse_buffer(const void *data, size_t size) {
  if (size < 8) return fail(ParseError::UNKNOWN_FILE_TYPE, "file too small");
  if (data == nullptr) return fail(ParseError::CANNOT_OPEN, "no data");
  const auto *p = static_cast<const uint8_t *>(data);
  bool big;
  if (p[0] == 'I' && p[1] == 'I') big = false;
  else if (p[0] == 'M' && p[1] == 'M') big = true;
  else return fail(ParseError::UNKNOWN_FILE_TYPE, "not a TIFF-based file");
  ByteReader r(p, size, big);
  const uint16_t magic = *r.u16(2);
  // TIFF, and the ORF and RW2 variants of its header.
  if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x0055)
    return fail(ParseError::UNKNOWN_FILE_TYPE, "not a TIFF-based file");

  ParseResult out;
  ExifData &d = out.data();
  d.byte_order = big ? ByteOrder::BIG_ENDIAN_MM : ByteOrder::LITTLE_ENDIAN_II;
  Parser parser(d, out.warnings);
  const uint32_t ifd0 = *r.u32(4);
  uint32_t next = 0;
  if (!parser.parse_ifd(r, ifd0, IfdKind::IMAGE, &next))
    return fail(ParseError::CORRUPT_DATA, "corrupt data", "first IFD lies outside the file");
  parser.parse_chain(r, next, IfdKind::IMAGE, true);
  return out;
}

}  // namespace taglore
