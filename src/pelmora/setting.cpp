#include "pelmora/setting.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <spdlog/spdlog.h>

#include "corvane/common/type_name.h"

namespace pelmora {

std::string Setting::type_name() const {
  if (!m_type_name.empty()) return m_type_name;
  return corvane::readable_type_name(value_type());
}

namespace {
template <typename T>
T clamp_logged(const std::string &key, T v, T lo, T hi, T fallback) {
  T clamped;
  if constexpr (std::is_floating_point_v<T>)
    clamped = std::isnan(v) ? fallback : std::clamp(v, lo, hi);
  else
    clamped = std::clamp(v, lo, hi);
  if (!(clamped == v))
    spdlog::default_logger_raw()->warn("Value {} of {} lies outside {} to {}; using {}.", v, key, lo, hi, clamped);
  return clamped;
}
}  // namespace

void IntSetting::set_from_string(const std::string &text) {
  set(clamp_logged(m_key, parse(text), m_min, m_max, m_default));
}

void FloatSetting::set_from_string(const std::string &text) {
  set(clamp_logged(m_key, parse(text), m_min, m_max, m_default));
}

namespace detail {

void throw_option_out_of_range() { throw std::out_of_range("vector"); }

std::string unknown_option_message(const std::string &text, const std::string &key) {
  return text + " not a valid argument for " + key;
}

bool equal_ignoring_case(const std::string &a, const std::string &b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace detail
}  // namespace pelmora
