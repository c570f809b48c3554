// pelmora::ExifData's capture time and the conversion of parse errors.
#include <gtest/gtest.h>

#include "pelmora/exif/ExifData.h"

namespace pelmora {
namespace {

TEST(BestDateTime, FallsBackInOrderAndSkipsGarbage) {
  struct Case {
    const char *original, *digitized, *plain;
    DateTime want;
  };
  // Rows 1 to 3 step through the order: original, digitized, plain. Row 4 passes over blanks and
  // zeros to reach the third tag. In the next two, month 13 and the wrong separators leave no
  // usable time, which gives a default DateTime, as does having no tags.
  const Case cases[] = {
      {"2024:03:05 14:07:09", "2020:01:01 00:00:00", "2019:01:01 00:00:00", {2024, 3, 5, 14, 7, 9}},
      {nullptr, "2020:01:02 03:04:05", "2019:01:01 00:00:00", {2020, 1, 2, 3, 4, 5}},
      {"", nullptr, "2019:12:31 23:59:59", {2019, 12, 31, 23, 59, 59}},
      {"    :  :     :  :  ", "0000:00:00 00:00:00", "2018:06:07 08:09:10", {2018, 6, 7, 8, 9, 10}},
      {"2024:13:05 14:07:09", nullptr, nullptr, {}},
      {"2024-03-05 14:07", nullptr, nullptr, {}},
      {nullptr, nullptr, nullptr, {}},
  };
  for (const Case &c : cases) {
    ExifData d;
    // A null pointer means that the tag is never stored, which is a different case from the stored
    // empty string in the third row.
    if (c.original) d.store(std::string_view(c.original), d.date_time_original);
    if (c.digitized) d.store(std::string_view(c.digitized), d.date_time_digitized);
    if (c.plain) d.store(std::string_view(c.plain), d.date_time);
    EXPECT_EQ(d.best_date_time(), c.want) << (c.original ? c.original : "-");
  }
}

TEST(ToCorvaneError, KeepsCodeMessageAndReason) {
  const corvane::Error e = to_corvane_error({taglore::ParseError::CORRUPT_DATA, "Skip out of bounds", "first IFD"});
  EXPECT_STREQ(e.category, "taglore");
  EXPECT_EQ(e.code, 2);
  EXPECT_EQ(e.message, "Skip out of bounds");
  EXPECT_EQ(e.reason, "first IFD");
  EXPECT_EQ(e.system_error.value(), 0);
  // The location lies inside the conversion function, not at its caller.
  EXPECT_NE(std::string(e.location.function_name()).find("to_corvane_error"), std::string::npos);
  // Null texts must become empty strings. CANNOT_OPEN has code 0, so a code of 0 does not mean
  // success here.
  const corvane::Error empty = to_corvane_error({taglore::ParseError::CANNOT_OPEN, nullptr, nullptr});
  EXPECT_EQ(empty.code, 0);
  EXPECT_TRUE(empty.message.empty());
  EXPECT_TRUE(empty.reason.empty());
}

}  // namespace
}  // namespace pelmora
