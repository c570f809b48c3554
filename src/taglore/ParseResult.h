// taglore::ParseResult: the EXIF record of a parse, or why it failed, with warnings.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "taglore/ExifData.h"

namespace taglore {

struct ParseError {
  enum Code : uint8_t { CANNOT_OPEN = 0, UNKNOWN_FILE_TYPE = 1, CORRUPT_DATA = 2 };
  uint8_t code = CORRUPT_DATA;
  const char *message = nullptr;  // static text, may be null
  const char *what = nullptr;     // static text, may be null
};

struct ParseResult {
  // Alternative 0 (success) is the record.
  std::variant<ExifData, ParseError> result;
  std::vector<std::string> warnings;

  bool ok() const { return result.index() == 0; }
  const ExifData &data() const { return std::get<0>(result); }
  ExifData &data() { return std::get<0>(result); }
  const ParseError &error() const { return std::get<1>(result); }
};

}  // namespace taglore
