/*
 * Checks how compiler type names are turned into short readable ones. Most cases feed fixed
 * demangled text through the rewriting steps, so they don't depend on the compiler; others start
 * from typeid and take the whole path through the demangler. Switches on the rewriting function
 * turn single steps off.
 */
#include "corvane/common/type_name.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Case {
  const char *input;
  const char *expected;
};

TEST(ReadableTypeName, RewritesDemangledTexts) {
  // The rows also fix what must stay. A string keeps its traits and allocator although a vector
  // loses its allocator, "long double" isn't turned into int64_t, and of the second arguments of
  // ResRef "2u" is dropped while a cast zero remains.
  const Case cases[] = {
      {"corvane::jrs::ResRef<corvane::HalideBuffer<unsigned short, 3>, (unsigned char)0>",
       "ResRef<cv::HalideBuffer<uint16_t, 3>, (uint8_t)0>"},
      {"std::vector<int, std::allocator<int> >", "vector<int32_t>"},
      {"std::unique_ptr<int, std::default_delete<int> >", "unique_ptr<int32_t>"},
      {"unsigned int", "uint32_t"},
      {"unsigned long long", "uint64_t"},
      {"signed char", "int8_t"},
      {"short", "int16_t"},
      {"long long", "int64_t"},
      // LP64: the demangler's spelling of uint64_t and int64_t.
      {"unsigned long", "uint64_t"},
      {"long", "int64_t"},
      {"long double", "long double"},
      {"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >",
       "basic_string<char, char_traits<char>, allocator<char> >"},
      {"std::filesystem::__cxx11::path", "filesystem::path"},
      {"std::__1::unique_ptr<pelmora::photo::Photo>", "unique_ptr<pm::photo::Photo>"},
      // Inner templates first, then the outer one in the next pass.
      {"std::vector<std::unique_ptr<int, std::default_delete<int> >, "
       "std::allocator<std::unique_ptr<int, std::default_delete<int> > > >",
       "vector<unique_ptr<int32_t>>"},
      {"corvane::jrs::ResRef<pelmora::Icon, 2u>", "ResRef<pm::Icon>"},
      // Whole words only.
      {"corvane::print_int<uint32_t>", "cv::print_int<uint32_t>"},
      {"interval<int>", "interval<int32_t>"},
  };
  for (const Case &c : cases) EXPECT_EQ(corvane::readable_type_name(c.input), c.expected) << c.input;
}

TEST(ReadableTypeName, SwitchesTurnStepsOff) {
  const char *text = "std::vector<int, std::allocator<int> >";
  // With the first switch off the allocator stays, yet its int is still rewritten and std:: still
  // goes.
  EXPECT_EQ(corvane::readable_type_name(text, false, true, true, true),
            "vector<int32_t, allocator<int32_t> >");
  // The last two switches cover the std:: prefix and the integer names between them; the allocator
  // is still removed.
  EXPECT_EQ(corvane::readable_type_name(text, true, true, false, false), "std::vector<int>");
}

TEST(ReadableTypeName, ShortensTheRunTimeNamesOfThisCompiler) {
  EXPECT_EQ(corvane::readable_type_name(typeid(std::vector<int>)), "vector<int32_t>");
  EXPECT_EQ(corvane::readable_type_name(typeid(std::unique_ptr<uint16_t>)), "unique_ptr<uint16_t>");
  EXPECT_EQ(corvane::readable_type_name(typeid(uint64_t)), "uint64_t");
  EXPECT_EQ(corvane::readable_type_name(typeid(int64_t)), "int64_t");
  EXPECT_EQ(corvane::readable_type_name(typeid(std::filesystem::path)), "filesystem::path");
  // The outer allocator goes and the one inside the string stays, which is why the blank before
  // the inner bracket survives.
  EXPECT_EQ(corvane::readable_type_name(typeid(std::vector<std::string>)),
            "vector<basic_string<char, char_traits<char>, allocator<char> >>");
}

TEST(Demangle, GivesTheDemangledTextOrTheInput) {
  EXPECT_EQ(corvane::demangle(typeid(std::vector<int>).name()),
            "std::vector<int, std::allocator<int> >");
  // Text that can't be demangled comes back unchanged, so callers needn't check for failure.
  EXPECT_EQ(corvane::demangle("not a mangled name"), "not a mangled name");
}

}  // namespace
