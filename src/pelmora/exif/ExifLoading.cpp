/*
 * Reads a photo's EXIF record from a mapped file, trying the EXIF parser first and LibRaw second.
 * read_exif_file hands the same bytes to both readers in turn and returns the first record it
 * gets, or an empty one with the reasons in `warnings`. The LibRaw path rebuilds EXIF fields from
 * LibRaw's plain numbers and texts, leaving a field unset when its value is blank or not usable.
 */
#include "pelmora/exif/ExifLoading.h"

#include <cmath>
#include <ctime>
#include <memory>
#include <string_view>

#include <fmt/format.h>
#include <libraw/libraw.h>

#include "corvane/common/file_map.h"
#include "platform/rawspeed/LibRawInputCheck.h"
#include "taglore/parse.h"

namespace pelmora {
namespace {

void store(ExifData &d, const char *text, taglore::Field<taglore::PoolSpan> &field) {
  std::string_view s(text);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // A blank text leaves the field unset, which the make and model check at the end of
  // load_exif_data__libraw relies on.
  if (!s.empty()) d.store(s, field);
}

bool usable(float v) { return v > 0 && std::isfinite(v); }

// A positive finite float as the rational a camera would have written.
taglore::Rational rational(float v, bool exposure = false) {
  // Exposures under a second become 1/n when the inverse is within 1% of a whole number: 0.008 s
  // gives 1/125. For 0.4 s the inverse is 2.5, too far from one, so it falls through to
  // 40000/100000.
  if (exposure && v < 1) {
    const double inverse = 1.0 / v;
    if (std::fabs(inverse - std::round(inverse)) < 0.01 * inverse) return {1, uint32_t(std::lround(inverse))};
  }
  // Below 4000 the numerator stays within 400,000,000 and fits 32 bits; f/2.8 gives 280000/100000.
  // Larger values are rounded to whole numbers and capped at the 32-bit maximum.
  if (v < 4000) return {uint32_t(std::lround(double(v) * 100000.0)), 100000};
  return {uint32_t(std::min(std::round(double(v)), 4294967295.0)), 1};
}

}  // namespace

taglore::ParseResult load_exif_data(const void *data, size_t size) { return taglore::parse_buffer(data, size); }

corvane::Result<ExifData> load_exif_data__libraw(const void *data, size_t size) {
  const std::string problem = rawspeed::libraw_input_problem(static_cast<const uint8_t *>(data), size);
  if (!problem.empty()) return corvane::Error("libraw", "open_buffer refused", 0, problem);
  auto raw = std::make_unique<LibRaw>(0);
  // open_buffer reads the metadata; no unpack call follows, so no pixels are decoded. `in` below
  // refers into `raw`, which must therefore live until the record is filled.
  const int rc = raw->open_buffer(const_cast<void *>(data), size);
  if (rc != LIBRAW_SUCCESS) return corvane::Error("libraw", "open_buffer failed", rc, libraw_strerror(rc));
  const libraw_data_t &in = raw->imgdata;
  ExifData d;
  store(d, in.idata.make, d.make);
  store(d, in.idata.model, d.model);
  store(d, in.other.artist, d.artist);
  store(d, in.lens.LensMake, d.lens_make);
  store(d, in.lens.Lens, d.lens_model);
  // Zero means "not recorded". LibRaw turns a file's zero APEX shutter speed and
  // aperture (what cameras and converters write for "unknown") into exactly 1 s and
  // f/1.0: together they are those placeholders, not a photo's settings.
  const bool apex_placeholders = in.other.shutter == 1.0f && in.other.aperture == 1.0f;
  // The value is stored in 16 bits, so ISO 102400 becomes 65535.
  if (usable(in.other.iso_speed)) d.iso_speed.set(uint16_t(std::min(65535.0f, std::round(in.other.iso_speed))));
  if (usable(in.other.shutter) && !apex_placeholders) d.exposure_time.set(rational(in.other.shutter, true));
  if (usable(in.other.aperture) && !apex_placeholders) d.f_number.set(rational(in.other.aperture));
  if (usable(in.other.focal_len)) d.focal_length.set(rational(in.other.focal_len));
  if (in.other.timestamp > 0) {
    // LibRaw read the local time of the file through mktime; localtime gives it back.
    std::tm tm{};
    const time_t t = in.other.timestamp;
    if (localtime_r(&t, &tm)) {
      // tm_year counts from 1900 and tm_mon from 0. The text has the 19-character form that
      // best_date_time parses.
      const std::string text = fmt::format("{:04d}:{:02d}:{:02d} {:02d}:{:02d}:{:02d}", tm.tm_year + 1900,
                                           tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
      d.store(text, d.date_time_original);
    }
  }
  // LibRaw's flip codes 3, 5 and 6 mean 180 degrees, 90 counterclockwise and 90 clockwise; EXIF
  // orientation writes these as 3, 8 and 6.
  switch (in.sizes.flip) {
    case 3: d.orientation.set(3); break;
    case 5: d.orientation.set(8); break;
    case 6: d.orientation.set(6); break;
    default: d.orientation.set(1); break;
  }
  // Orientation is set whatever LibRaw found, so it cannot show that a camera was recognised; make
  // or model can.
  if (!d.make.is_set && !d.model.is_set) return corvane::Error("libraw", "no camera information");
  return d;
}

corvane::Result<ExifData> read_exif_file(const std::filesystem::path &path, std::vector<std::string> *warnings) {
  uint64_t size = 0;
  const void *view = corvane::map_file_read_only(path.c_str(), &size);
  if (view == nullptr && size == 0) {
    // Missing or unreadable; an empty file maps to nothing but opened.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
      return to_corvane_error({taglore::ParseError::CANNOT_OPEN, "cannot open file", nullptr});
  }
  // Declared before `parsed`, so the view is unmapped only after the parse result is gone. A null
  // view, as from an empty file, does not run the deleter.
  std::unique_ptr<const void, void (*)(const void *)> mapping(view, corvane::unmap_file);
  taglore::ParseResult parsed = load_exif_data(view, size_t(size));
  if (warnings) warnings->insert(warnings->end(), parsed.warnings.begin(), parsed.warnings.end());
  if (parsed.ok()) return ExifData(parsed.data());
  const corvane::Error parse_error = to_corvane_error(parsed.error());
  if (size > 0) {
    corvane::Result<ExifData> fallback = load_exif_data__libraw(view, size_t(size));
    if (fallback) {
      if (warnings) warnings->push_back(fmt::format("read through LibRaw: {}", parse_error));
      return fallback;
    }
    if (warnings) warnings->push_back(fmt::format("LibRaw: {}", fallback.error()));
  }
  if (warnings) warnings->push_back(fmt::format("no EXIF data: {}", parse_error));
  return ExifData();
}

}  // namespace pelmora
