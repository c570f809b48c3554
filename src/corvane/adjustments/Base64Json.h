// Vectors of 16-bit values as Base64 text (little-endian bytes) in JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace corvane {

std::string base64_encode(const uint8_t *bytes, size_t size);
// Standard alphabet; padding optional, whitespace skipped, other characters refused.
std::vector<uint8_t> base64_decode(std::string_view text);

// An empty vector writes nothing, so the member keeps what it held.
void to_json(nlohmann::json &j, const std::vector<uint16_t> &values);
void from_json(const nlohmann::json &j, std::vector<uint16_t> &values);

}  // namespace corvane
