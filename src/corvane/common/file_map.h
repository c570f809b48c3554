// Read-only mapping of whole files into memory, for the raw-file and EXIF readers.
#pragma once

#include <cstdint>

namespace corvane {

// The whole file, read-only, or null. A file that opens stores its size in
// *out_size (also when it is empty and nothing is mapped); a file that does not
// open leaves *out_size as it was.
const void *map_file_read_only(const char *path, uint64_t *out_size = nullptr);
// Releases a view of map_file_read_only; null and unknown addresses do nothing.
void unmap_file(const void *view);

}  // namespace corvane
