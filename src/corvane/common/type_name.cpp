#include "corvane/common/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <utility>
#include <vector>

namespace corvane {

std::string demangle(const char *mangled) {
  if (mangled == nullptr) return {};
  int status = 0;
  std::unique_ptr<char, void (*)(void *)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                               std::free);
  if (status != 0 || !text) return mangled;
  return text.get();
}

namespace {

struct Rule {
  std::regex pattern;
  std::string replacement;
};

// Compiled once; std::regex objects are safe to use from several threads at once.
struct Rules {
  std::vector<Rule> containers{
      {std::regex(R"(std::unique_ptr<(.*?), std::default_delete<\1 ?> ?>)"), "std::unique_ptr<$1>"},
      {std::regex(R"(std::vector<(.*?), (std::)?allocator<\1 ?> ?>)"), "std::vector<$1>"},
  };
  std::vector<Rule> references{
      {std::regex(R"(ResRef<(.*?), [0-9]u>)"), "ResRef<$1>"},
  };
  // libstdc++ spells its ABI namespace "__cxx11::"; it goes before "std::" so that
  // the later "cxx11::" rule cannot leave a stray "__" behind.
  std::vector<std::pair<std::string, std::string>> namespaces{
      {"corvane::jrs::", ""}, {"__cxx11::", ""}, {"std::", ""},        {"__1::", ""},
      {"cxx11::", ""},        {"pelmora::", "pm::"}, {"corvane::", "cv::"},
  };
  // Whole words only. "unsigned long" and "long" are the LP64 spellings of the
  // 64-bit types; "long double" keeps its name.
  std::vector<Rule> integers{
      {std::regex(R"(\bunsigned int\b)"), "uint32_t"},
      {std::regex(R"(\bint\b)"), "int32_t"},
      {std::regex(R"(\bunsigned char\b)"), "uint8_t"},
      {std::regex(R"(\bunsigned short\b)"), "uint16_t"},
      {std::regex(R"(\bunsigned long long\b)"), "uint64_t"},
      {std::regex(R"(\bsigned char\b)"), "int8_t"},
      {std::regex(R"(\bshort\b)"), "int16_t"},
      {std::regex(R"(\blong long\b)"), "int64_t"},
      {std::regex(R"(\bunsigned long\b)"), "uint64_t"},
      {std::regex(R"(\blong\b(?! double))"), "int64_t"},
  };
};

const Rules &rules() {
  static const Rules r;
  return r;
}

void apply(const std::vector<Rule> &list, std::string &text) {
  for (const Rule &rule : list) text = std::regex_replace(text, rule.pattern, rule.replacement);
}

void remove_all(std::string &text, const std::string &from, const std::string &to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

}  // namespace

std::string readable_type_name(std::string_view input, bool simplify_std_containers,
                               bool simplify_references, bool shorten_namespaces,
                               bool fixed_width_integers) {
  const Rules &r = rules();
  std::string text(input);
  // Nested templates reduce from the inside out, one level per pass.
  for (;;) {
    std::string before = text;
    if (simplify_std_containers) apply(r.containers, text);
    if (simplify_references) apply(r.references, text);
    if (text == before) break;
  }
  if (shorten_namespaces)
    for (const auto &[from, to] : r.namespaces) remove_all(text, from, to);
  if (fixed_width_integers) apply(r.integers, text);
  return text;
}

}  // namespace corvane
