// corvane::pipeline::FrameStateName: a frame state's own copy of its name, at most 255 characters.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvane::pipeline {

struct FrameStateName {
  uint16_t length = 0;  // characters plus the terminator, at most 256
  char chars[256] = {};

  void assign(std::string_view text) {
    const size_t n = std::min<size_t>(text.size(), 255);
    std::memcpy(chars, text.data(), n);
    length = uint16_t(std::min<size_t>(text.size() + 1, 256));
    chars[length - 1] = '\0';
  }
  const char *c_str() const { return chars; }
  std::string_view view() const { return {chars, size_t(length > 0 ? length - 1 : 0)}; }
};

}  // namespace corvane::pipeline
