/*
 * Turns a lens choice into JSON and back. Writing repairs the two names through valid_utf8 and
 * passes the numbers on as they are, so lens_value has to have kept non-finite ones out when the
 * fields were set. Reading goes member by member, and one that is absent or of the wrong type
 * leaves its field alone.
 */
#include "pelmora/photo/LensChoice.h"

#include <cmath>
#include <limits>

namespace pelmora::photo {

std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // Sequence length from the lead byte: 0xC3 >> 5 is 6, so 2. A stray continuation byte, or 0xF8
    // and above, gives 0.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && n > 1) {
      // Overlong forms, surrogates and code points past U+10FFFF are not valid either.
      uint32_t cp = b & (0x7F >> n);
      // Each further byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
      for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      // Indexed by length: C0 80 decodes to 0, below 0x80, and is refused.
      const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= least[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      // Steps over one byte only, so C3 41 becomes U+FFFD and "A".
      ++i;
    }
  }
  return out;
}

float lens_value(float value) { return std::isfinite(value) ? value : 0.0f; }

nlohmann::json to_json(const LensChoice &c) {
  return {{"lens_maker", valid_utf8(c.lens_maker)},
          {"lens_model", valid_utf8(c.lens_model)},
          {"focal", c.focal},
          {"f_number", c.f_number},
          {"distance", c.distance},
          {"crop_factor", c.crop_factor},
          {"distortion", c.distortion},
          {"vignetting", c.vignetting},
          {"tca", c.tca},
          {"max_valid_r", c.max_valid_r}};
}

void from_json(const nlohmann::json &o, LensChoice &c) {
  if (!o.is_object()) return;
  auto text = [&](const char *key, std::string &out) {
    if (auto it = o.find(key); it != o.end() && it->is_string()) out = it->get<std::string>();
  };
  // A number no float can hold keeps the field as it was.
  auto number = [&](const char *key, float &out) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return;
    const double v = it->get<double>();
    // Checked before the cast, which is undefined for a double outside float's range.
    if (std::isfinite(v) && std::fabs(v) <= double(std::numeric_limits<float>::max())) out = float(v);
  };
  auto flag = [&](const char *key, bool &out) {
    if (auto it = o.find(key); it != o.end() && it->is_boolean()) out = it->get<bool>();
  };
  text("lens_maker", c.lens_maker);
  text("lens_model", c.lens_model);
  number("focal", c.focal);
  number("f_number", c.f_number);
  number("distance", c.distance);
  number("crop_factor", c.crop_factor);
  number("max_valid_r", c.max_valid_r);
  flag("distortion", c.distortion);
  flag("vignetting", c.vignetting);
  flag("tca", c.tca);
}

}  // namespace pelmora::photo
