// corvane::StringTape: fixed storage for strings that must live as long as their owner.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane {

class StringTape {
 public:
  static constexpr uint16_t k_capacity = 1024;

  // A terminated copy, cut to what is left; "<no-space-left-on-string-tape>" once full.
  const char *append(std::string_view text);
  uint16_t used() const { return m_used; }

 private:
  uint16_t m_used = 0;
  char m_chars[k_capacity] = {};
};

}  // namespace corvane
