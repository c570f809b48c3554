// Lens names taken apart: the spellings files and the lens database use for one lens agree.
#include <gtest/gtest.h>

#include "pelmora/exif/LensName.h"

namespace pelmora {
namespace {

// Each row gives the expected {min, max} of both ranges and the words left once the ranges are
// taken out. A single value fills both ends, so "f/4L" gives {4, 4} and leaves "l" as a word, and
// a range the name lacks stays {0, 0}.
TEST(ParseLensName, RangesAndWordsOfEachSpelling) {
  struct Case {
    const char *name;
    float focal[2], aperture[2];
    std::vector<std::string> words;
  };
  // Hyphens, dots, bars and brackets part words and vanish, while "+" and "&" stay as words and
  // the dot inside "1.4x" is kept. "Mark II" and "MkII" both end up as "ii". The aperture may also
  // come first, as in "1:8 500mm" and "2.8/16".
  const Case cases[] = {
      {"Canon EF-S 18-55mm f/3.5-5.6", {18, 55}, {3.5f, 5.6f}, {"canon", "ef", "s"}},
      {"EF-S18-55mm f/3.5-5.6", {18, 55}, {3.5f, 5.6f}, {"ef", "s"}},  // glued to the mount's letters
      {"EF24-105mm f/4L IS USM", {24, 105}, {4, 4}, {"ef", "l", "is", "usm"}},
      {"RF24-105mm F4 L IS USM", {24, 105}, {4, 4}, {"rf", "l", "is", "usm"}},
      {"XF35mmF1.4 R", {35, 35}, {1.4f, 1.4f}, {"xf", "r"}},  // aperture glued to the length
      {"XC50-230mmF4.5-6.7 OIS II", {50, 230}, {4.5f, 6.7f}, {"xc", "ois", "ii"}},
      {"24.0-120.0 mm f/4.0", {24, 120}, {4, 4}, {}},
      {"LUMIX G VARIO 14-42/F3.5-5.6 II", {14, 42}, {3.5f, 5.6f}, {"lumix", "g", "vario", "ii"}},
      {"LUMIX G 20/F1.7 II", {20, 20}, {1.7f, 1.7f}, {"lumix", "g", "ii"}},
      {"SIGMA AF 28-300 F3.5-5.6 DL IF", {28, 300}, {3.5f, 5.6f}, {"sigma", "af", "dl", "if"}},
      {"OLYMPUS M.14-42mm F3.5-5.6 EZ", {14, 42}, {3.5f, 5.6f}, {"olympus", "m", "ez"}},
      {"Olympus M.Zuiko Digital ED 14-42mm f/3.5-5.6", {14, 42}, {3.5f, 5.6f}, {"olympus", "m", "zuiko", "digital", "ed"}},
      {"Nikon AF-S DX Zoom-Nikkor 18-135mm f/3.5-5.6G IF-ED",
       {18, 135},
       {3.5f, 5.6f},
       {"nikon", "af", "s", "dx", "zoom", "nikkor", "g", "if", "ed"}},
      {"Beroflex 1:8 500mm", {500, 500}, {8, 8}, {"beroflex"}},
      {"MC Zenitar 2.8/16", {16, 16}, {2.8f, 2.8f}, {"mc", "zenitar"}},
      {"Canon EF 50mm f/1.8 MkII", {50, 50}, {1.8f, 1.8f}, {"canon", "ef", "ii"}},
      {"Canon EOS 5D Mark II kit", {0, 0}, {0, 0}, {"canon", "eos", "5d", "ii", "kit"}},
      {"Canon EF 70-200mm f/2.8L IS USM + EF 1.4x extender", {70, 200}, {2.8f, 2.8f},
       {"canon", "ef", "l", "is", "usm", "+", "ef", "1.4x", "extender"}},
      {"Sigma 18-35mm F1.8 DC HSM | Art 013", {18, 35}, {1.8f, 1.8f}, {"sigma", "dc", "hsm", "art", "013"}},
      {"Tamron SP 24-70mm F/2.8 Di VC USD G2 (A032)", {24, 70}, {2.8f, 2.8f},
       {"tamron", "sp", "di", "vc", "usd", "g2", "a032"}},
      {"Canon PowerShot A610 & compatibles", {0, 0}, {0, 0}, {"canon", "powershot", "a610", "&", "compatibles"}},
      {"18-55mm", {18, 55}, {0, 0}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const LensName n = parse_lens_name(c.name);
    EXPECT_FLOAT_EQ(n.min_focal, c.focal[0]);
    EXPECT_FLOAT_EQ(n.max_focal, c.focal[1]);
    EXPECT_FLOAT_EQ(n.min_aperture, c.aperture[0]);
    EXPECT_FLOAT_EQ(n.max_aperture, c.aperture[1]);
    // The whole vector is compared, so a word that is lost, added or moved fails the row, as does
    // a leftover "mm".
    EXPECT_EQ(n.words, c.words);
  }
}

TEST(ParseLensName, OnlyTheFirstRangeCountsAndNumbersInWordsAreNoRanges) {
  // The extender's "1.4x", the model code and the body's number stay words.
  const LensName n = parse_lens_name("Canon EF 300mm f/2.8L IS II USM + EF 2x extender III A007 s110");
  EXPECT_FLOAT_EQ(n.min_focal, 300);
  EXPECT_FLOAT_EQ(n.min_aperture, 2.8f);
  EXPECT_EQ(n.words, (std::vector<std::string>{"canon", "ef", "l", "is", "ii", "usm", "+", "ef", "2x", "extender",
                                               "iii", "a007", "s110"}));
  // An empty name gives no words at all, not one empty word. An aperture mark without a number
  // leaves the 0 that stands for no aperture.
  EXPECT_EQ(parse_lens_name("").words.size(), 0u);
  EXPECT_FLOAT_EQ(parse_lens_name("f/").min_aperture, 0);
}

// The tolerance has to be relative: 105 and 106 agree while 17 and 18 do not, though both pairs
// differ by 1. The accepted pairs lie up to about 1.8 % apart (5.6 and 5.7), the refused ones 5 %
// or more (200 and 210).
TEST(SameLensValue, RoundedValuesAgreeNeighboursDoNot) {
  EXPECT_TRUE(same_lens_value(5.6f, 5.7f));
  EXPECT_TRUE(same_lens_value(105, 106));
  EXPECT_TRUE(same_lens_value(4, 4.0f));
  EXPECT_FALSE(same_lens_value(1.7f, 1.8f));
  EXPECT_FALSE(same_lens_value(1.2f, 1.4f));
  EXPECT_FALSE(same_lens_value(17, 18));
  EXPECT_FALSE(same_lens_value(200, 210));
}

}  // namespace
}  // namespace pelmora
