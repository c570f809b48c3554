#include "taglore/ExifWriter.h"

#include <algorithm>
#include <cstring>

namespace taglore {
namespace {

constexpr size_t k_max_payload = 65533;
constexpr size_t k_max_text = 1024;

enum Type : uint16_t { ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, UNDEFINED = 7 };

struct Tag {
  uint16_t tag, type;
  uint32_t count;
  std::vector<uint8_t> value;
};

void put16(std::vector<uint8_t> &out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t> &out, uint32_t v) {
  put16(out, uint16_t(v));
  put16(out, uint16_t(v >> 16));
}

class IfdList {
 public:
  void text(uint16_t tag, std::string_view s) {
    if (s.empty()) return;
    s = s.substr(0, std::min(s.find('\0'), k_max_text));
    std::vector<uint8_t> v(s.begin(), s.end());
    v.push_back(0);
    tags.push_back({tag, ASCII, uint32_t(v.size()), std::move(v)});
  }
  void short_value(uint16_t tag, uint16_t x) {
    std::vector<uint8_t> v;
    put16(v, x);
    tags.push_back({tag, SHORT, 1, std::move(v)});
  }
  void long_value(uint16_t tag, uint32_t x) {
    std::vector<uint8_t> v;
    put32(v, x);
    tags.push_back({tag, LONG, 1, std::move(v)});
  }
  void rational(uint16_t tag, const Field<Rational> &f) {
    if (!f.is_set || f.value.denominator == 0) return;
    std::vector<uint8_t> v;
    put32(v, f.value.numerator);
    put32(v, f.value.denominator);
    tags.push_back({tag, RATIONAL, 1, std::move(v)});
  }
  void rational(uint16_t tag, Rational r) {
    Field<Rational> f;
    f.set(r);
    rational(tag, f);
  }
  void undefined(uint16_t tag, std::string_view bytes) {
    tags.push_back({tag, UNDEFINED, uint32_t(bytes.size()), std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
  size_t size() const {
    size_t n = 2 + 12 * tags.size() + 4;
    for (const Tag &t : tags)
      if (t.value.size() > 4) n += (t.value.size() + 1) & ~size_t(1);
    return n;
  }
  // Writes the IFD at `at` (an offset from the TIFF header), values after the entries.
  void write(std::vector<uint8_t> &tiff, uint32_t at, uint32_t next) {
    std::sort(tags.begin(), tags.end(), [](const Tag &a, const Tag &b) { return a.tag < b.tag; });
    uint32_t data_at = at + 2 + 12 * uint32_t(tags.size()) + 4;
    std::vector<uint8_t> data;
    put16(tiff, uint16_t(tags.size()));
    for (const Tag &t : tags) {
      put16(tiff, t.tag);
      put16(tiff, t.type);
      put32(tiff, t.count);
      if (t.value.size() <= 4) {
        std::vector<uint8_t> v = t.value;
        v.resize(4, 0);
        tiff.insert(tiff.end(), v.begin(), v.end());
      } else {
        put32(tiff, data_at + uint32_t(data.size()));
        data.insert(data.end(), t.value.begin(), t.value.end());
        if (data.size() & 1) data.push_back(0);
      }
    }
    put32(tiff, next);
    tiff.insert(tiff.end(), data.begin(), data.end());
  }
  std::vector<Tag> tags;
};

// The EXIF lens model, else the one name the maker note resolves to. Several
// candidates for one lens number name no lens: better none than a guess.
std::string exported_lens_model(const ExifData &exif) {
  const LensNames names = exif.resolve_lens_name();
  return names[1].empty() ? names[0] : std::string();
}

}  // namespace

std::vector<uint8_t> write_exif_app1(const ExifData &exif, const App1Options &options) {
  IfdList ifd0, sub;
  ifd0.text(0x010F, exif.string(exif.make));
  ifd0.text(0x0110, exif.string(exif.model));
  ifd0.short_value(0x0112, 1);
  // What a baseline EXIF reader requires: the resolution (72 dpi, no physical size is
  // known) and, for YCbCr data, where chroma samples sit (centred, as JPEG puts them).
  ifd0.rational(0x011A, Rational{72, 1});
  ifd0.rational(0x011B, Rational{72, 1});
  ifd0.short_value(0x0128, 2);  // inches
  ifd0.text(0x0131, options.software);
  ifd0.text(0x0132, exif.string(exif.date_time));
  ifd0.text(0x013B, exif.string(exif.artist));
  ifd0.short_value(0x0213, 1);

  sub.rational(0x829A, exif.exposure_time);
  sub.rational(0x829D, exif.f_number);
  if (exif.iso_speed.is_set) sub.short_value(0x8827, exif.iso_speed.value);
  sub.undefined(0x9000, "0232");
  sub.text(0x9003, exif.string(exif.date_time_original));
  sub.text(0x9004, exif.string(exif.date_time_digitized));
  // Y, Cb, Cr (1, 2, 3) or R, G, B (4, 5, 6), then "does not exist".
  sub.undefined(0x9101, options.rgb_components ? std::string_view("\x04\x05\x06\x00", 4)
                                               : std::string_view("\x01\x02\x03\x00", 4));
  sub.rational(0x920A, exif.focal_length);
  sub.undefined(0xA000, "0100");
  sub.short_value(0xA001, 1);  // sRGB: what the renderer puts out
  if (options.pixel_width) sub.long_value(0xA002, options.pixel_width);
  if (options.pixel_height) sub.long_value(0xA003, options.pixel_height);
  sub.text(0xA433, exif.string(exif.lens_make));
  sub.text(0xA434, exported_lens_model(exif));

  ifd0.long_value(0x8769, 0);  // patched below, once the size of IFD0 is known
  const uint32_t sub_at = 8 + uint32_t(ifd0.size());
  for (Tag &t : ifd0.tags)
    if (t.tag == 0x8769) {
      t.value.clear();
      put32(t.value, sub_at);
    }

  std::vector<uint8_t> out = {'E', 'x', 'i', 'f', 0, 0};
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
  put32(tiff, 8);
  ifd0.write(tiff, 8, 0);
  sub.write(tiff, sub_at, 0);
  out.insert(out.end(), tiff.begin(), tiff.end());
  // Eleven texts of at most 1 KiB and a few numbers: far below one segment's limit.
  static_assert(11 * (k_max_text + 14) + 24 * 20 + 64 < k_max_payload);
  return out;
}

std::vector<uint8_t> insert_app1(std::span<const uint8_t> jpeg, std::span<const uint8_t> payload) {
  std::vector<uint8_t> out(jpeg.begin(), jpeg.end());
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || payload.size() > k_max_payload) return out;
  size_t at = 2;
  if (jpeg.size() >= 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
    const size_t length = size_t(jpeg[4]) << 8 | jpeg[5];
    if (at + 2 + length <= jpeg.size()) at += 2 + length;
  }
  const size_t length = payload.size() + 2;
  const uint8_t head[4] = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
  out.insert(out.begin() + ptrdiff_t(at), payload.begin(), payload.end());
  out.insert(out.begin() + ptrdiff_t(at), head, head + 4);
  return out;
}

}  // namespace taglore
