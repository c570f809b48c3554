#include "taglore/LensNames.h"

#include <fmt/format.h>

#include "taglore/ExifData.h"

namespace taglore {
namespace {

using namespace std::string_view_literals;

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

std::string number(double v) { return fmt::format("{:g}", v); }

double ratio(const Rational &r) { return r.denominator ? double(r.numerator) / r.denominator : 0.0; }

// "18-55mm f/3.5-5.6", or "50mm f/1.8" for a prime.
std::string range_name(double min_focal, double max_focal, double min_ap, double max_ap) {
  std::string s = min_focal == max_focal ? number(min_focal) + "mm" : number(min_focal) + "-" + number(max_focal) + "mm";
  if (min_ap > 0) s += " f/" + (max_ap > 0 && max_ap != min_ap ? number(min_ap) + "-" + number(max_ap) : number(min_ap));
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
    for (size_t i = 0; i < names.size() && i < out.size(); ++i) out[i] = std::string(names[i]);
    if (!names.empty()) return out;
  }
  if (nikon_lens.is_set) {
    const Rational *v = nikon_lens.value.values;
    if (ratio(v[0]) > 0) out[0] = range_name(ratio(v[0]), ratio(v[1]), ratio(v[2]), ratio(v[3]));
    return out;
  }
  if (canon_min_focal.is_set && canon_min_focal.value > 0)
    out[0] = range_name(canon_min_focal.value, canon_max_focal.value, 0, 0);
  return out;
}

}  // namespace taglore
