// The Nikon and Canon maker notes: where their IFDs start, what their offsets
// count from, and the few tags the program reads. A damaged note adds a
// warning; the rest of the record stands.
#include <algorithm>
#include <cstring>

#include "taglore/IfdParser.h"
#include "taglore/LensNames.h"

namespace taglore {
namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return (a | 0x20) == (b | 0x20); });
}

}  // namespace

void IfdParser::parse_maker_note(const ByteReader &r, const Entry &e) {
  const uint8_t *p = r.at(e.value_offset, e.byte_length);
  if (p == nullptr) return;
  const std::string_view make = d_.string(d_.make);
  static constexpr char NIKON[] = "Nikon";  // with its terminating zero
  if (e.byte_length >= 10 && std::memcmp(p, NIKON, 6) == 0) {
    d_.maker_note_kind = MakerNoteKind::NIKON;
    if (p[6] == 1) {
      // Old notes: an IFD right after the header, offsets from the file's TIFF header.
      parse_chain(r, uint32_t(e.value_offset + 8), Kind::NIKON, false);
      return;
    }
    // Type 3: a TIFF of its own at byte 10, with offsets from its header.
    const ByteReader head = r.sub(e.value_offset + 10, e.byte_length - 10, false);
    const uint8_t *order = head.at(0, 8);
    if (order == nullptr) return warn("Nikon maker note: cut off");
    bool big;
    if (order[0] == 'M' && order[1] == 'M') big = true;
    else if (order[0] == 'I' && order[1] == 'I') big = false;
    else return warn("Nikon maker note: bad byte order");
    const ByteReader note = r.sub(e.value_offset + 10, e.byte_length - 10, big);
    if (note.u16(2) != 42) return warn("Nikon maker note: bad TIFF header");
    parse_chain(note, *note.u32(4), Kind::NIKON, false);
    return;
  }
  if (starts_with_ci(make, "NIKON")) {
    // The earliest notes have no header at all.
    d_.maker_note_kind = MakerNoteKind::NIKON;
    parse_chain(r, uint32_t(e.value_offset), Kind::NIKON, false);
    return;
  }
  if (starts_with_ci(make, "Canon")) {
    // An IFD at the start of the note, offsets from the file's TIFF header.
    d_.maker_note_kind = MakerNoteKind::CANON;
    parse_chain(r, uint32_t(e.value_offset), Kind::CANON, false);
    if (d_.canon_lens_type.is_set && !d_.lens_model.is_set && !d_.canon_lens_model.is_set)
      d_.lens_id_candidates = !canon_lens_names(d_.canon_lens_type.value).empty();
  }
}

void IfdParser::nikon_tag(const ByteReader &r, const Entry &e) {
  switch (e.tag) {
    case 0x0096:  // the linearisation table, byte-exact
      if ((e.type == 7 || e.type == 2) && !d_.linearization_table.is_set) store_bytes(r, e, d_.linearization_table);
      break;
    case 0x0084: {  // lens: focal range and the widest apertures at both ends
      if (d_.nikon_lens.is_set || e.count < 4) break;
      FixedArray<Rational, 4> a;
      for (uint8_t k = 0; k < 4; ++k) {
        const std::optional<Rational> v = rational_value(r, e, k);
        if (!v) return;
        a.values[k] = *v;
      }
      a.count = 4;
      d_.nikon_lens.set(a);
      break;
    }
    default: break;
  }
}

void IfdParser::canon_tag(const ByteReader &r, const Entry &e) {
  switch (e.tag) {
    case 0x0001: {  // camera settings: SHORTs, the lens at 22..25
      if (e.type != 3 || e.count < 26) break;
      const uint32_t units = std::max<uint32_t>(1, *uint_value(r, e, 25));
      d_.canon_lens_type.set(uint16_t(*uint_value(r, e, 22)));
      d_.canon_max_focal.set(Rational{*uint_value(r, e, 23), units});
      d_.canon_min_focal.set(Rational{*uint_value(r, e, 24), units});
      break;
    }
    case 0x0095:
      if (!d_.canon_lens_model.is_set) store_text(r, e, d_.canon_lens_model);
      break;
    default: break;
  }
}

}  // namespace taglore
