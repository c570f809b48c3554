/*
 * Picks a photo's capture time from its EXIF texts, trying three date fields in turn until one
 * parses, and converts parser errors to engine errors.
 */
#include "pelmora/exif/ExifData.h"

#include <charconv>
#include <optional>

namespace pelmora {
namespace {

std::optional<DateTime> parse_date_time(std::string_view s) {
  // "YYYY:MM:DD HH:MM:SS"; some cameras use '-' or '/' in the date.
  if (s.size() < 19) return std::nullopt;
  int v[6];
  const size_t at[6] = {0, 5, 8, 11, 14, 17}, len[6] = {4, 2, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    const char *b = s.data() + at[i], *e = b + len[i];
    // from_chars stops at the first character that is not part of the number, so a field that is
    // blank or only partly filled, such as "3 ", fails. The separators between the fields are not
    // looked at.
    if (std::from_chars(b, e, v[i]).ptr != e) return std::nullopt;
  }
  // Second 60 is accepted because a leap second has that number.
  if (v[0] < 1 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 60)
    return std::nullopt;
  return DateTime{v[0], v[1], v[2], v[3], v[4], v[5]};
}

}  // namespace

DateTime ExifData::best_date_time() const {
  for (const taglore::Field<taglore::PoolSpan> *f : {&date_time_original, &date_time_digitized, &date_time})
    if (std::optional<DateTime> d = parse_date_time(string(*f))) return *d;
  return {};
}

corvane::Error to_corvane_error(const taglore::ParseError &error) {
  return corvane::Error("taglore", error.message ? error.message : "", int32_t(error.code), error.what ? error.what : "");
}

}  // namespace pelmora
