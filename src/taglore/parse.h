// taglore::parse_buffer: reads the EXIF/TIFF fields of a whole file held in memory.
#pragma once

#include <cstddef>

#include "taglore/ParseResult.h"

namespace taglore {

// Reads TIFF-based files ("II"/"MM" headers, also the ORF and RW2 variants:
// NEF, CR2, DNG, ARW, PEF, ...), JPEG files with an APP1 "Exif" segment, and
// RAF files through their embedded JPEG. Other types give code 1; an empty
// buffer code 0; a header or first IFD that does not lie inside the data code 2
// ("Skip out of bounds"). Damage past the first IFD (sub-IFDs, maker notes)
// gives warnings and leaves those fields unset. A JPEG without EXIF is a
// success with an empty record. Never reads outside [data, data + size).
ParseResult parse_buffer(const void *data, size_t size);

}  // namespace taglore
