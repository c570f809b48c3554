/*
 * Stores 16-bit values as Base64 text in JSON by way of a byte vector, low byte first, so the text
 * does not depend on the machine's byte order. The encoder pads to groups of four; the decoder
 * needs no padding and throws on a foreign character before from_json has touched its target.
 */
#include "corvane/adjustments/Base64Json.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace corvane {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64_encode(const uint8_t *bytes, size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t b0 = bytes[i];
    const uint32_t b1 = i + 1 < size ? bytes[i + 1] : 0;
    const uint32_t b2 = i + 2 < size ? bytes[i + 2] : 0;
    // Shifts bind tighter than & and |. The bytes 4D 61 give w = 0x4D6100, sextets 19, 22, 4 and
    // 0, and so TWE=, with the pad in place of the last.
    const uint32_t w = b0 << 16 | b1 << 8 | b2;
    out += kAlphabet[w >> 18 & 63];
    out += kAlphabet[w >> 12 & 63];
    out += i + 1 < size ? kAlphabet[w >> 6 & 63] : '=';
    out += i + 2 < size ? kAlphabet[w & 63] : '=';
  }
  return out;
}

std::vector<uint8_t> base64_decode(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    const int v = sextet(c);
    if (v < 0) throw std::runtime_error("invalid Base64 character");
    acc = acc << 6 | uint32_t(v);
    bits += 6;
    // bits counts the unused low bits of acc; fewer than eight at the end are dropped, like the 2
    // left over from TWE.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t(acc >> bits & 0xff));
    }
  }
  return out;
}

void to_json(nlohmann::json &j, const std::vector<uint16_t> &values) {
  if (values.empty()) return;
  std::vector<uint8_t> bytes;
  bytes.reserve(values.size() * 2);
  for (uint16_t v : values) {
    bytes.push_back(uint8_t(v & 0xff));
    bytes.push_back(uint8_t(v >> 8));
  }
  j = base64_encode(bytes.data(), bytes.size());
}

void from_json(const nlohmann::json &j, std::vector<uint16_t> &values) {
  const std::vector<uint8_t> bytes = base64_decode(j.get<std::string>());
  // An odd last byte is ignored: 5 bytes give 2 values.
  values.resize(bytes.size() / 2);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

}  // namespace corvane
