// corvane::ds::CVT_ERROR: an EXIF parse error as the engine's Error.
#pragma once

#include "base/result.h"
#include "taglore/ParseResult.h"

namespace corvane::ds {

// Category "taglore", the parse error's message and "what" (empty when null)
// as message and reason, its code; no system error; this function's location.
Error CVT_ERROR(const taglore::ParseError &error);

}  // namespace corvane::ds
