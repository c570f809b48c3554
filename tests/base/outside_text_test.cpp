/*
 * Checks how text from outside is made fit for a log line: escaping, shortening and use as a
 * format argument. The same rules are tested through the plain function and through the `outside`
 * wrapper that fmt prints.
 */
#include "base/outside_text.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using corvane::outside_text;

TEST(OutsideText, ControlCharactersAndBadBytesAreEscaped) {
  struct Case {
    const char *name;
    std::string text;
    std::string logged;
  };
  // A valid sequence passes whole, while a bad one is escaped byte by byte. The C1 case is valid
  // UTF-8 but still a control character, so both its bytes are escaped; its literal is split
  // because "2" would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"plain text stays", "/home/ana/Fotos/DSC_0001.NEF", "/home/ana/Fotos/DSC_0001.NEF"},
      {"a line break cannot start a line", "a.nef\n[1] 12:00:00 pm:critical | forged", "a.nef\\n[1] 12:00:00 pm:critical | forged"},
      {"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
      {"terminal escapes", "\x1b[31mred", "\\x1b[31mred"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"the backslash, so escapes stay unambiguous", "C:\\n", "C:\\\\n"},
      {"UTF-8 stays", "B\xc3\xa4ume \xe5\x86\x99\xe7\x9c\x9f \xf0\x9f\x93\xb7", "B\xc3\xa4ume \xe5\x86\x99\xe7\x9c\x9f \xf0\x9f\x93\xb7"},
      {"C1 controls in UTF-8", "a\xc2\x9b" "2J", "a\\xc2\\x9b2J"},
      {"bytes that are not UTF-8", "\xff\xc3(\xe2\x82", "\\xff\\xc3(\\xe2\\x82"},
      {"overlong and surrogate forms", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
  };
  for (const Case &c : cases) EXPECT_EQ(outside_text(c.text), c.logged) << c.name;
}

TEST(OutsideText, LongTextIsCutAtACharacterAndSaysHowLongItWas) {
  const std::string huge(5 * 1024 * 1024, 'x');
  const std::string logged = outside_text(huge);
  EXPECT_EQ(logged, std::string(corvane::k_outside_text_limit, 'x') + "... (5242880 bytes)");

  // Three-byte characters across the limit of 8: two whole ones are kept, never a part.
  const std::string wide = "\xe5\x86\x99\xe5\x86\x99\xe5\x86\x99";
  EXPECT_EQ(outside_text(wide, 8), "\xe5\x86\x99\xe5\x86\x99... (9 bytes)");
  EXPECT_EQ(outside_text("exactly8", 8), "exactly8");
  EXPECT_EQ(outside_text("", 8), "");
}

TEST(OutsideText, AsALogArgumentItIsWrittenEscaped) {
  EXPECT_EQ(fmt::format("Loading {}.", corvane::outside("a.nef\n\x1b[31m")), "Loading a.nef\\n\\x1b[31m.");
  // A null pointer prints as empty text.
  const char *none = nullptr;
  EXPECT_EQ(fmt::format("[{}]", corvane::outside(none)), "[]");
  // The width applies to the escaped text: the tab becomes two characters, so four spaces fill the
  // six.
  EXPECT_EQ(fmt::format("[{:>6}]", corvane::outside("\t")), "[    \\t]");
}

}  // namespace
