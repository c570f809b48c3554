#include "taglore/parse.h"

#include <cstring>

#include "taglore/ByteReader.h"
#include "taglore/IfdParser.h"

namespace taglore {
namespace {

constexpr const char *k_out_of_bounds = "Skip out of bounds";

ParseResult fail(uint8_t code, const char *message, const char *what = nullptr) {
  return ParseResult{ParseError{code, message, what}, {}};
}

// The byte order of a TIFF header: TIFF's 42, and the ORF ("RO", "RS", "OR")
// and RW2 (0x55) variants of it.
std::optional<bool> tiff_big_endian(const ByteReader &any) {
  const uint8_t *p = any.at(0, 8);
  if (p == nullptr) return std::nullopt;
  bool big;
  if (p[0] == 'I' && p[1] == 'I') big = false;
  else if (p[0] == 'M' && p[1] == 'M') big = true;
  else return std::nullopt;
  const uint16_t magic = big ? uint16_t(p[2] << 8 | p[3]) : uint16_t(p[3] << 8 | p[2]);
  if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x0055) return std::nullopt;
  return big;
}

ParseResult parse_tiff(const ByteReader &bytes) {
  const std::optional<bool> big = tiff_big_endian(bytes);
  if (!big) return fail(ParseError::CORRUPT_DATA, k_out_of_bounds, "no TIFF header");
  ParseResult out;
  ExifData &d = out.data();
  d.byte_order = *big ? ByteOrder::BIG_ENDIAN_MM : ByteOrder::LITTLE_ENDIAN_II;
  IfdParser parser(d, out.warnings);
  const ByteReader tiff(bytes.data(), bytes.size(), *big);
  if (!parser.parse_tiff(tiff)) return fail(ParseError::CORRUPT_DATA, k_out_of_bounds, "first IFD lies outside the file");
  return out;
}

// The TIFF of the first APP1 "Exif" segment, walking the markers up to the
// image data; an empty reader when the file has none.
std::optional<ByteReader> jpeg_exif(const ByteReader &r) {
  uint64_t pos = 2;
  for (;;) {
    const std::optional<uint8_t> ff = r.u8(pos), marker = r.u8(pos + 1);
    if (!ff || !marker || *ff != 0xFF) return std::nullopt;
    if (*marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (*marker == 0xD8 || (*marker >= 0xD0 && *marker <= 0xD7) || *marker == 0x01) {
      pos += 2;
      continue;
    }
    if (*marker == 0xD9 || *marker == 0xDA) return std::nullopt;  // end, or image data: no EXIF before it
    const ByteReader be(r.data(), r.size(), true);
    const std::optional<uint16_t> length = be.u16(pos + 2);
    if (!length || *length < 2 || !r.contains(pos + 2, *length)) return std::nullopt;
    static constexpr char EXIF[] = "Exif\0";  // "Exif" and two zero bytes
    const uint8_t *payload = r.at(pos + 4, 6);
    if (*marker == 0xE1 && *length >= 8 && payload && std::memcmp(payload, EXIF, 6) == 0)
      return r.sub(pos + 10, *length - 8u, false);
    pos += 2 + uint64_t(*length);
  }
}

ParseResult parse_jpeg(const ByteReader &r) {
  const std::optional<ByteReader> tiff = jpeg_exif(r);
  if (!tiff) {
    ParseResult out;
    out.warnings.push_back("no EXIF segment");
    return out;
  }
  return parse_tiff(*tiff);
}

bool is_jpeg(const ByteReader &r) {
  const uint8_t *p = r.at(0, 3);
  return p && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF;
}

}  // namespace

ParseResult parse_buffer(const void *data, size_t size) {
  if (data == nullptr || size == 0) return fail(ParseError::CANNOT_OPEN, "file is empty");
  const ByteReader r(static_cast<const uint8_t *>(data), size, false);
  if (tiff_big_endian(r)) return parse_tiff(r);
  if (is_jpeg(r)) return parse_jpeg(r);
  static constexpr char RAF[] = "FUJIFILMCCD-RAW ";
  if (const uint8_t *magic = r.at(0, 16); magic && std::memcmp(magic, RAF, 16) == 0) {
    // The header points at an embedded JPEG, which carries the EXIF.
    const ByteReader be(r.data(), r.size(), true);
    const std::optional<uint32_t> offset = be.u32(84), length = be.u32(88);
    if (!offset || !length) return fail(ParseError::CORRUPT_DATA, k_out_of_bounds, "RAF header cut off");
    const ByteReader jpeg = r.sub(*offset, *length, false);
    if (!is_jpeg(jpeg)) return fail(ParseError::CORRUPT_DATA, k_out_of_bounds, "RAF preview outside the file");
    return parse_jpeg(jpeg);
  }
  return fail(ParseError::UNKNOWN_FILE_TYPE, "file type not recognised");
}

}  // namespace taglore
