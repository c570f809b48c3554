/*
 * Formats a photo's EXIF record into display strings and shows the exposure ones in a row of
 * labels. The text builders are free functions that touch no widget, so they can be called without
 * a UI. The strip's update runs the first builder, moves each string into its label and then
 * requests an update. The box only builds its tree, the strip followed by six labels that start
 * empty.
 */
#include "pelmora/ui/develop/ShotInfo.h"

#include <charconv>
#include <cstdio>
#include <numeric>

#include "taglore/MakerNames.h"
#include "vunt/GridLayoutSpec.h"

namespace pelmora::ui::components {

namespace {

// The result is cut at 127 characters, so use it for short numeric text. The arguments go through
// C varargs: pass plain types that match the format, not a std::string.
template <typename... Args>
std::string cformat(const char *format, Args... args) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// n/d of a field the record holds with a non-zero denominator.
bool ratio_of(const taglore::Field<taglore::Rational> &f, float &out) {
  // A zero denominator counts as a missing field: `out` stays untouched and nothing is divided.
  if (!f.is_set || f.value.denominator == 0) return false;
  out = float(f.value.numerator) / float(f.value.denominator);
  return true;
}

// Without a precision, to_chars writes the fewest digits that read back as the same float, so
// 6000.0f gives "6000" with no trailing zeros.
std::string shortest(float v) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::string two_digits(int v) { return cformat("%02d", v); }

void set(vunt::Label *label, std::string text) { label->text_layout.text = std::move(text); }

}  // namespace

ShotStripTexts shot_strip_texts(const ExifData &exif) {
  ShotStripTexts t;
  t.iso = cformat("ISO %d", exif.iso_speed.is_set ? int(exif.iso_speed.value) : 0);
  // A missing exposure becomes 0/0, so the denominator test below covers both cases.
  const taglore::Rational e = exif.exposure_time.is_set ? exif.exposure_time.value : taglore::Rational{0, 0};
  if (e.denominator == 0) {
    t.shutter = "N/A";
  } else {
    // The denominator is not zero here, so g is never zero. 10/2500 has g = 10 and gives "1/250
    // s"; 0/250 has g = 250 and gives "0/1 s".
    uint32_t g = std::min(e.numerator, e.denominator) == 0 ? std::max(e.numerator, e.denominator)
                                                           : std::gcd(e.numerator, e.denominator);
    t.shutter = cformat("%s%d/%d%s", "", int(e.numerator / g), int(e.denominator / g), " s");
  }
  float v = 0;
  // `v` is read only when ratio_of succeeded; 28/10 gives "f/2.8".
  t.aperture = ratio_of(exif.f_number, v) ? cformat("f/%.1f", double(v)) : "f/-";
  t.focal_length = ratio_of(exif.focal_length, v) ? cformat("%.0f mm", double(v)) : "- mm";
  return t;
}

std::string display_file_name(const std::filesystem::path &path) {
  // u8string gives UTF-8 whatever the platform's native path encoding. Its characters are char8_t,
  // hence the copy into a plain string.
  const std::u8string u8 = path.filename().u8string();
  std::string name(u8.begin(), u8.end());
  for (char &c : name)
    if (c == '\\') c = '/';
  return name;
}

// Date, file name and resolution are filled on each call; author, camera and lens stay empty when
// the record lacks their tags.
ShotBoxTexts shot_box_texts(const ExifData &exif, const std::filesystem::path &photo_path, float width, float height) {
  ShotBoxTexts t;
  const DateTime d = exif.best_date_time();
  t.date_time = "\U000F00EE " + two_digits(d.day) + "-" + two_digits(d.month) + "-" + cformat("%04d", d.year) +
                "   \U000F0150 " + two_digits(d.hour) + ":" + two_digits(d.minute) + ":" + two_digits(d.second);
  t.filename = "\U000F021F " + display_file_name(photo_path);
  // A blank artist tag shows nothing, not a glyph alone.
  if (const std::string_view artist = taglore::trim_trailing(exif.string(exif.artist)); !artist.empty())
    t.author = "\U000F0004 " + std::string(artist);
  if (exif.make.is_set || exif.model.is_set) {
    auto [make, model] = taglore::normalize_maker(taglore::trim_trailing(exif.string(exif.make)),
                                                  taglore::trim_trailing(exif.string(exif.model)));
    t.camera = "\U000F0100";
    if (!make.empty()) t.camera += " " + make;
    if (!model.empty()) t.camera += " " + model;
  }
  if (exif.lens_make.is_set || exif.lens_model.is_set) {
    const taglore::LensNames names = exif.resolve_lens_name();
    // A single name is shown on one line. Otherwise the names are listed one per line, but only if
    // the record flags them as candidates; failing both, the text stays empty.
    if (!names[0].empty() && names[1].empty()) {
      t.lens = "\U000F0104 " + names[0];
    } else if (exif.lens_id_candidates) {
      t.lens = "Multiple lens options:";
      for (const std::string &n : names)
        if (!n.empty()) t.lens += "\n  \U000F0104 " + n;
    }
  }
  t.resolution = "\U000F0A24 " + shortest(width) + " x " + shortest(height);
  return t;
}

ShotInfoStrip::ShotInfoStrip(const char *strip_name) {
  name = strip_name;
  m_iso = add_label("");
  m_shutter = add_label("");
  m_aperture = add_label("");
  m_focal_length = add_label("");
  for (vunt::Label *l : {m_iso, m_shutter, m_aperture, m_focal_length}) l->align = 5;
  m_iso->name = "ISO", m_shutter->name = "Shutter", m_aperture->name = "Aperture", m_focal_length->name = "FocalLen";
  vunt::GridDescriptor d;
  d.columns = 4, d.rows = 1;
  d.gaps[0] = d.gaps[1] = 6;
  d.fill_width = true;
  layout_object = vunt::make_grid_layout(d);
}

void ShotInfoStrip::update(const ExifData &exif) {
  ShotStripTexts t = shot_strip_texts(exif);
  set(m_iso, std::move(t.iso));
  set(m_shutter, std::move(t.shutter));
  set(m_aperture, std::move(t.aperture));
  set(m_focal_length, std::move(t.focal_length));
  request_update(true, true);
}

// Blank labels differ from an update with an empty record, which would show "ISO 0", "N/A", "f/-"
// and "- mm".
void ShotInfoStrip::clear() {
  for (vunt::Label *l : {m_iso, m_shutter, m_aperture, m_focal_length}) set(l, "");
  request_update(true, true);
}

ShotInfoBox::ShotInfoBox() {
  name = "ShotInfo";
  m_strip = emplace<ShotInfoStrip>("ShotInfo(Left)");
  m_date_time = add_label("");
  m_camera = add_label("");
  m_lens = add_label("");
  m_author = add_label("");
  m_filename = add_label("");
  m_resolution = add_label("");
  m_date_time->name = "DateTime", m_camera->name = "Camera", m_lens->name = "Lens";
  m_author->name = "Author", m_filename->name = "Filename", m_resolution->name = "Resolution";
  for (vunt::Label *l : {m_camera, m_lens, m_author}) l->wrap = true;
  vunt::GridDescriptor d;
  // Seven rows: one for the strip and one for each of the six labels.
  d.columns = 1, d.rows = 7;
  for (float &p : d.paddings) p = 3;
  d.gaps[0] = d.gaps[1] = 6;
  d.fill_width = d.fill_height = true;
  layout_object = vunt::make_grid_layout(d);
}

}  // namespace pelmora::ui::components
