/*
 * Picks display names for a record's lens from the most direct source that has one.
 * resolve_lens_name tries the model text, then Canon's own model text, then the Canon lens number,
 * then the Nikon focal and aperture range, then the Canon focal range. Only the number can give
 * several names, since the table behind canon_lens_names lists lenses that share one. The two
 * ranges are formatted by range_name, which treats a zero as a value that is not known.
 */
#include "taglore/LensNames.h"

#include <fmt/format.h>

#include "taglore/ExifData.h"

namespace taglore {
namespace {

using namespace std::string_view_literals;

// The views point at constant arrays, so spans handed out from here stay valid for the whole run.
struct CanonLens {
  uint16_t type;
  std::span<const std::string_view> names;
};

// A small table of numbers the bodies report. Third-party lenses reuse Canon's
// numbers, so one number can stand for several lenses.
constexpr std::string_view k_canon_1[] = {"Canon EF 50mm f/1.8"sv};
constexpr std::string_view k_canon_2[] = {"Canon EF 28mm f/2.8"sv};
constexpr std::string_view k_canon_6[] = {"Canon EF 28-70mm f/3.5-4.5"sv, "Sigma 18-50mm f/3.5-5.6 DC"sv,
                                          "Sigma 18-125mm f/3.5-5.6 DC IF ASP"sv};
constexpr std::string_view k_canon_45[] = {"Canon EF-S 18-55mm f/3.5-5.6"sv};
constexpr std::string_view k_canon_48[] = {"Canon EF-S 18-55mm f/3.5-5.6 IS"sv};
constexpr std::string_view k_canon_137[] = {"Canon EF 85mm f/1.2L USM"sv,
                                            "Sigma 18-50mm f/2.8-4.5 DC OS HSM"sv,
                                            "Sigma 50-200mm f/4-5.6 DC OS HSM"sv,
                                            "Sigma 18-250mm f/3.5-6.3 DC OS HSM"sv,
                                            "Sigma 24-70mm f/2.8 IF EX DG HSM"sv,
                                            "Sigma 18-125mm f/3.8-5.6 DC OS HSM"sv,
                                            "Sigma 17-70mm f/2.8-4 DC Macro OS HSM"sv,
                                            "Sigma 17-50mm f/2.8 OS HSM"sv};
constexpr CanonLens k_canon_lenses[] = {
    {1, k_canon_1}, {2, k_canon_2}, {6, k_canon_6}, {45, k_canon_45}, {48, k_canon_48}, {137, k_canon_137},
};

// At most `decimals` decimals, none that are zero: "5.8", "17", "0.95".
std::string number(double v, int decimals) {
  std::string s = fmt::format("{:.{}f}", v, decimals);
  // Without a decimal point the zeros belong to the number: "50" printed with no decimals must not
  // shrink to "5".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// A zero denominator gives 0 instead of a division by zero, and the callers read 0 as unknown.
double ratio(const Rational &r) { return r.denominator ? double(r.numerator) / r.denominator : 0.0; }

// "18-55mm f/3.5-5.6", "5.8-17.4mm", or "50mm f/1.8" for a prime: focal lengths to a
// tenth of a millimetre, apertures to a hundredth (f/0.95), as lens names give them.
std::string range_name(double min_focal, double max_focal, double min_ap, double max_ap) {
  const std::string lo = number(min_focal, 1), hi = number(max_focal, 1);
  // Compares the printed texts, not the doubles, so 50.0 and 50.04 both print "50" and count as a
  // prime.
  std::string s = lo == hi || max_focal <= 0 ? lo + "mm" : lo + "-" + hi + "mm";
  if (min_ap > 0) {
    const std::string wide = number(min_ap, 2), narrow = number(max_ap, 2);
    // One aperture is printed when the second is zero or prints the same: 3.5 and 5.6 give "
    // f/3.5-5.6", 1.8 and 1.8 give " f/1.8".
    s += " f/" + (max_ap > 0 && narrow != wide ? wide + "-" + narrow : wide);
  }
  return s;
}

}  // namespace

std::span<const std::string_view> canon_lens_names(uint16_t lens_type) {
  for (const CanonLens &l : k_canon_lenses)
    if (l.type == lens_type) return l.names;
  return {};
}

LensNames ExifData::resolve_lens_name() const {
  LensNames out;
  if (!string(lens_model).empty()) {
    out[0] = std::string(string(lens_model));
    return out;
  }
  if (!string(canon_lens_model).empty()) {
    out[0] = std::string(string(canon_lens_model));
    return out;
  }
  if (canon_lens_type.is_set) {
    const std::span<const std::string_view> names = canon_lens_names(canon_lens_type.value);
    // Bounded by both sizes, so names beyond the capacity of LensNames are dropped. A number
    // missing from the table falls through to the ranges below.
    for (size_t i = 0; i < names.size() && i < out.size(); ++i) out[i] = std::string(names[i]);
    if (!names.empty()) return out;
  }
  if (nikon_lens.is_set) {
    const Rational *v = nikon_lens.value.values;
    // The values are shortest focal, longest focal, then the aperture at each end. When the first
    // is zero the result stays empty, and the Canon range is not tried.
    if (ratio(v[0]) > 0) out[0] = range_name(ratio(v[0]), ratio(v[1]), ratio(v[2]), ratio(v[3]));
    return out;
  }
  // Zero apertures leave out the "f/" part: 18/1 and 55/1 give "18-55mm".
  if (canon_min_focal.is_set && ratio(canon_min_focal.value) > 0)
    out[0] = range_name(ratio(canon_min_focal.value), ratio(canon_max_focal.value), 0, 0);
  return out;
}

}  // namespace taglore
