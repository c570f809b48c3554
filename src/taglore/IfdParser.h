// taglore::IfdParser: walks the IFDs of one TIFF structure into an ExifData, every read bounds-checked.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "taglore/ByteReader.h"
#include "taglore/ExifData.h"

namespace taglore {

class IfdParser {
 public:
  IfdParser(ExifData &data, std::vector<std::string> &warnings) : d_(data), warnings_(warnings) {}

  // Parses the TIFF structure whose header starts at `tiff` (byte order and
  // magic already checked). False when the first IFD does not lie inside:
  // damage past it gives warnings only.
  bool parse_tiff(const ByteReader &tiff);

  void warn(std::string text);

 private:
  // Where an IFD sits decides which tags it holds.
  enum class Kind { IMAGE, EXIF, NIKON, CANON };

  struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint64_t value_offset;  // where the value bytes start in the reader
    uint64_t byte_length;
  };

  bool parse_ifd(const ByteReader &r, uint32_t offset, Kind kind, uint32_t *next);
  void parse_chain(const ByteReader &r, uint32_t offset, Kind kind, bool follow);
  void image_tag(const ByteReader &r, const Entry &e, ImageDescriptor &image);
  void exif_tag(const ByteReader &r, const Entry &e);
  void add_image(ImageDescriptor image);

  void parse_maker_note(const ByteReader &r, const Entry &e);
  void nikon_tag(const ByteReader &r, const Entry &e);
  void canon_tag(const ByteReader &r, const Entry &e);

  static std::optional<uint32_t> uint_value(const ByteReader &r, const Entry &e, uint32_t k = 0);
  static std::optional<Rational> rational_value(const ByteReader &r, const Entry &e, uint32_t k = 0);
  void store_text(const ByteReader &r, const Entry &e, Field<PoolSpan> &out);
  void store_bytes(const ByteReader &r, const Entry &e, Field<PoolSpan> &out);

  ExifData &d_;
  std::vector<std::string> &warnings_;
  // IFDs seen, by the reader's base and the offset in it, so loops end.
  std::set<std::pair<const uint8_t *, uint32_t>> visited_;
  int ifds_ = 0;
  bool maker_note_seen_ = false;
};

}  // namespace taglore
