// pelmora::ExifData: the EXIF record of a photo, with the capture time the interface shows.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "taglore/ExifData.h"
#include "taglore/ParseResult.h"

namespace pelmora {

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const DateTime &) const = default;
};

struct ExifData : taglore::ExifData {
  ExifData() = default;
  explicit ExifData(const taglore::ExifData &d) : taglore::ExifData(d) {}

  // DateTimeOriginal, else DateTimeDigitized, else DateTime; a text that is not
  // "YYYY:MM:DD HH:MM:SS" with a real date and time counts as absent. Zeros when none is left.
  DateTime best_date_time() const;
};

// An EXIF parse error as an engine error: category "taglore", the parse
// error's message and "what" (empty when null) as message and reason, its code.
corvane::Error to_corvane_error(const taglore::ParseError &error);

}  // namespace pelmora
