// UTF-8 helpers of the text widgets: sequence lengths, code-point boundaries and repair.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vunt::utf8 {

// Length of the valid sequence at s[i], or 0 when none starts there.
size_t sequence_length(std::string_view s, size_t i);
// Invalid bytes replaced by U+FFFD.
std::string make_valid(std::string_view s);
// The longest prefix of at most `bytes` bytes that ends on a code-point boundary.
size_t cut_at_boundary(std::string_view s, size_t bytes);
// The start of the next / previous code point (by lead and continuation bytes).
size_t next_boundary(std::string_view s, size_t i);
size_t previous_boundary(std::string_view s, size_t i);

}  // namespace vunt::utf8
