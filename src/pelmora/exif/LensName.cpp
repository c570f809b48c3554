/*
 * Turns a lens name into numbers and words in one pass from left to right over a lower-cased copy.
 * At each position the scan tries an aperture, then the aperture-over-length form, then a focal
 * range. A match ends the pending word and jumps past the matched text; whatever matches nothing
 * is collected into words. The small readers return an index into the text or NONE, so a failed
 * attempt leaves the scan where it was.
 */
#include "pelmora/exif/LensName.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace pelmora {
namespace {

constexpr size_t NONE = std::string::npos;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Bytes of other scripts count as letters: they belong to words.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80; }
// strchr also finds the zero that ends its own list, so '\0' has to be excluded by hand.
bool is_separator(char c) { return std::strchr(" \t,()[]|-/", c) != nullptr && c != '\0'; }

char at(const std::string &s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// "12" or "3.5" from `i`; the end, else NONE.
size_t read_number(const std::string &s, size_t i, float &v) {
  if (!is_digit(at(s, i))) return NONE;
  size_t end = i;
  while (is_digit(at(s, end))) ++end;
  // The point is taken only with a digit behind it: "50." reads as 50 and ends before the point.
  if (at(s, end) == '.' && is_digit(at(s, end + 1)))
    for (++end; is_digit(at(s, end));) ++end;
  const auto [p, ec] = std::from_chars(s.data() + i, s.data() + end, v);
  return ec == std::errc() && p == s.data() + end ? end : NONE;
}

// "18" or "18-55"; the end, else NONE.
size_t read_range(const std::string &s, size_t i, float &lo, float &hi) {
  size_t end = read_number(s, i, lo);
  if (end == NONE) return NONE;
  // A single number is a range of zero width. In "18-x" no number follows the hyphen, so hi stays
  // 18 and the hyphen is left unread.
  hi = lo;
  if (at(s, end) == '-')
    if (const size_t second = read_number(s, end + 1, hi); second != NONE) end = second;
  return end;
}

// Where the number of an aperture written from `i` ("f/2.8", "f2.8", "1:2.8") begins, else NONE.
size_t aperture_number(const std::string &s, size_t i) {
  if (at(s, i) == 'f') {
    if (at(s, i + 1) == '/' && is_digit(at(s, i + 2))) return i + 2;
    if (is_digit(at(s, i + 1))) return i + 1;
  }
  if (at(s, i) == '1' && at(s, i + 1) == ':' && is_digit(at(s, i + 2))) return i + 2;
  return NONE;
}

void add_word(std::string word, std::vector<std::string> &words) {
  if (word.empty() || word == "mark") return;  // "Mark II" is "ii", as "MkII" is
  // Only the listed numerals are rewritten: "mk2" becomes "ii", while "mk5" and a bare "mk" stay
  // as they are.
  if (word.starts_with("mk") && word.size() > 2) {
    const std::string_view rest = std::string_view(word).substr(2);
    static constexpr std::string_view numerals[][2] = {{"ii", "ii"}, {"iii", "iii"}, {"iv", "iv"},
                                                       {"2", "ii"},  {"3", "iii"},   {"4", "iv"}};
    for (const auto &n : numerals)
      if (rest == n[0]) word = std::string(n[1]);
  }
  words.push_back(std::move(word));
}

}  // namespace

// For 50 and 51 the limit is 0.02 * 51 + 0.05 = 1.07, so they count as the same.
bool same_lens_value(float a, float b) { return std::fabs(a - b) <= 0.02f * std::max(a, b) + 0.05f; }

LensName parse_lens_name(std::string_view name) {
  std::string s(name);
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);

  LensName out;
  std::string word;
  // A moved-from string has unspecified content, so word is cleared before it collects again.
  auto flush = [&] { add_word(std::move(word), out.words), word.clear(); };
  bool after_group = false;  // right after a focal range or aperture, which may be glued on ("35mmf1.4")
  for (size_t i = 0; i < s.size();) {
    const char c = s[i], prev = i ? s[i - 1] : ' ';
    const bool glued = after_group;
    after_group = false;
    // The "f" in "ef50mm" must not open an aperture, so the character before has to be neither
    // letter nor digit, unless a group ended exactly here.
    if (out.min_aperture == 0 && (glued || (!is_letter(prev) && !is_digit(prev)))) {
      if (const size_t n = aperture_number(s, i); n != NONE) {
        float lo = 0, hi = 0;
        if (const size_t end = read_range(s, n, lo, hi); end != NONE && lo > 0) {
          flush();
          out.min_aperture = lo, out.max_aperture = hi;
          i = end;
          after_group = true;
          continue;
        }
      }
    }
    // Digits behind a decimal point start no number, so "1.4x" stays one word instead of offering
    // its 4 as a length.
    const bool number_starts = is_digit(c) && !is_digit(prev) && !(prev == '.' && i > 1 && is_digit(s[i - 2]));
    if (out.min_focal == 0 && out.min_aperture == 0 && number_starts) {
      // "2.8/21": aperture over focal length, as some makers write it.
      float a = 0, f = 0;
      if (const size_t slash = read_number(s, i, a); slash != NONE && at(s, slash) == '/') {
        // The limits tell which number is the aperture: "2.8/21" passes, "24/1.4" does not because
        // 1.4 is not above 24.
        if (const size_t end = read_number(s, slash + 1, f); end != NONE && a > 0 && a <= 32 && f > a) {
          flush();
          out.min_aperture = out.max_aperture = a;
          out.min_focal = out.max_focal = f;
          i = end;
          after_group = true;
          continue;
        }
      }
    }
    if (out.min_focal == 0 && number_starts) {
      float lo = 0, hi = 0;
      if (const size_t end = read_range(s, i, lo, hi); end != NONE && lo > 0) {
        size_t k = end;
        while (at(s, k) == ' ') ++k;
        const bool mm = s.compare(k, 2, "mm") == 0;
        const bool before_aperture = (at(s, end) == '/' && aperture_number(s, end + 1) != NONE) ||
                                     (k > end && aperture_number(s, k) != NONE);
        // A number with neither sign remains part of a word; "35f1.4" does too, having no "mm" and
        // no blank before the "f".
        if (mm || before_aperture) {
          flush();
          out.min_focal = lo, out.max_focal = hi;
          i = mm ? k + 2 : end;
          after_group = true;
          continue;
        }
      }
    }
    if (c == '+' || c == '&') {
      flush();
      word = c;
      flush();
    } else if (c == '.') {
      if (is_digit(prev) && is_digit(at(s, i + 1))) word += c;
      else flush();
    } else if (is_separator(c)) {
      flush();
    } else {
      word += c;
    }
    ++i;
  }
  flush();
  return out;
}

}  // namespace pelmora
