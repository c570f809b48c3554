// taglore::parse_buffer: reads the EXIF/TIFF fields of a whole file held in memory.
#pragma once

#include <cstddef>

#include "taglore/ParseResult.h"

namespace taglore {

// Accepts TIFF-based raw files ("II"/"MM" headers, also the ORF and RW2
// variants). Never reads outside [data, data + size); damaged sub-IFDs give
// warnings, a damaged header or first IFD an error.
ParseResult parse_buffer(const void *data, size_t size);

}  // namespace taglore
