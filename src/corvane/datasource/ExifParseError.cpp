/*
 * Wraps an EXIF parse failure for the engine, with empty text for null pointers.
 */
#include "corvane/datasource/ExifParseError.h"

namespace corvane::ds {

Error CVT_ERROR(const taglore::ParseError &error) {
  return Error("taglore", error.message ? error.message : "", int32_t(error.code), error.what ? error.what : "");
}

}  // namespace corvane::ds
