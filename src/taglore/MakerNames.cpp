/*
 * Brings maker and model strings into one spelling by matching them against a fixed table.
 * normalize_maker trims both, looks the maker up by prefix, then looks for a maker at the start of
 * the model, which overrides the first result. The helpers work on views of the caller's text, and
 * strings are built only for the result.
 */
#include "taglore/MakerNames.h"

#include <algorithm>

namespace taglore {
namespace {

struct Maker {
  std::string_view prefix;  // as files and the lens database spell it, compared case-insensitively
  std::string_view name;
};

// Longer prefixes first where one starts another.
constexpr Maker k_makers[] = {
    {"NIKON", "Nikon"},
    {"Canon", "Canon"},
    {"SONY", "Sony"},
    {"FUJIFILM", "Fujifilm"},
    {"FUJI PHOTO", "Fujifilm"},
    {"OM Digital Solutions", "OM System"},
    {"OM System", "OM System"},
    {"OLYMPUS", "Olympus"},
    {"Panasonic", "Panasonic"},
    {"PENTAX", "Pentax"},
    {"RICOH", "Ricoh"},
    {"LEICA", "Leica"},
    {"SAMSUNG", "Samsung"},
    {"Hasselblad", "Hasselblad"},
    {"Phase One", "Phase One"},
    {"SIGMA", "Sigma"},
    {"KONICA MINOLTA", "Konica Minolta"},
    {"Minolta", "Minolta"},
    {"EASTMAN KODAK", "Kodak"},
    {"KODAK", "Kodak"},
    {"CASIO", "Casio"},
    {"Apple", "Apple"},
    {"GoPro", "GoPro"},
    {"DJI", "DJI"},
    {"Tamron", "Tamron"},
    {"Tokina", "Tokina"},
    {"Samyang", "Samyang"},
    {"Zeiss", "Zeiss"},
};

// The size test must come first, because std::equal reads prefix.size() characters of text
// unchecked. Only A to Z are folded; other bytes must match exactly.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
           return lower(a) == lower(b);
         });
}

std::string_view trim_leading(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The first match in table order wins, and no word end is required after the prefix.
const Maker *known_maker(std::string_view text) {
  for (const Maker &m : k_makers)
    if (starts_with_ci(text, m.prefix)) return &m;
  return nullptr;
}

// A maker name at the start of the model, as a whole word, and its length.
std::pair<const Maker *, size_t> maker_in_model(std::string_view model) {
  // Both spellings are tried and the length is that of the one that matched: "Kodak DC" matches
  // the "EASTMAN KODAK" row through its name, with length 5. The word test keeps "Canonet" whole.
  for (const Maker &m : k_makers)
    for (std::string_view word : {m.prefix, m.name})
      if (starts_with_ci(model, word) && (model.size() == word.size() || model[word.size()] == ' '))
        return {&m, word.size()};
  return {nullptr, 0};
}

}  // namespace

std::string_view trim_trailing(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

std::pair<std::string, std::string> normalize_maker(std::string_view maker, std::string_view model) {
  maker = trim_leading(trim_trailing(maker));
  model = trim_leading(trim_trailing(model));
  const Maker *known = known_maker(maker);
  std::string out_maker = known ? std::string(known->name) : std::string(maker);
  const auto [in_model, length] = maker_in_model(model);
  // An empty maker with model "nikon D70" gives "Nikon" and "D70". A model that is only the
  // maker's name becomes empty.
  if (in_model != nullptr) {
    out_maker = std::string(in_model->name);
    model = trim_leading(model.substr(length));
  }
  return {std::move(out_maker), std::string(model)};
}

}  // namespace taglore
