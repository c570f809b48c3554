// CVT_ERROR: the EXIF library's error record in the engine's terms.
#include <gtest/gtest.h>

#include "corvane/datasource/ExifParseError.h"
#include "taglore/parse.h"

namespace corvane::ds {
namespace {

// Parses an eight-byte little-endian TIFF header whose first IFD offset, 0x7FFFFFF0, points far
// past the buffer, and checks that CVT_ERROR carries the parser's error over field by field while
// the location names CVT_ERROR itself.
TEST(CvtError, KeepsTheParseErrorAndNamesItsOwnLocation) {
  const uint8_t bad_ifd[] = {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0x7F};
  const taglore::ParseResult r = taglore::parse_buffer(bad_ifd, sizeof bad_ifd);
  ASSERT_FALSE(r.ok());
  const Error e = CVT_ERROR(r.error());
  EXPECT_STREQ(e.category, "taglore");
  EXPECT_EQ(e.code, 2);
  EXPECT_EQ(e.message, "Skip out of bounds");
  EXPECT_EQ(e.reason, "first IFD lies outside the file");
  EXPECT_EQ(e.system_error.value(), 0);
  EXPECT_NE(std::string(e.location.function_name()).find("CVT_ERROR"), std::string::npos);
  // Null texts have to come out as empty strings, since building a std::string from a null pointer
  // is undefined.
  const Error empty = CVT_ERROR({taglore::ParseError::UNKNOWN_FILE_TYPE, nullptr, nullptr});
  EXPECT_EQ(empty.code, 1);
  EXPECT_TRUE(empty.message.empty() && empty.reason.empty());
}

}  // namespace
}  // namespace corvane::ds
