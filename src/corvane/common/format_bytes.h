// Fixed-width memory size text (B, kB, MB, GB) for reports, optionally coloured by magnitude.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// Ten characters wide without colour; with colour, wrapped in a 24-bit foreground
// sequence running from green (small) over yellow (about 1 MB) to red (1 GB and up).
std::string format_bytes(uint64_t bytes, bool colour);

}  // namespace corvane
