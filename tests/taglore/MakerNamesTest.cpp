// normalize_maker: canonical maker spellings and makers at the start of the model.
#include <gtest/gtest.h>

#include "taglore/MakerNames.h"

namespace taglore {
namespace {

TEST(NormalizeMaker, TableOfMakerAndModelTexts) {
  struct Case {
    std::string_view maker, model, want_maker, want_model;
  };
  const Case cases[] = {
      {"NIKON CORPORATION", "NIKON D850", "Nikon", "D850"},
      {"Canon", "Canon EOS 30D", "Canon", "EOS 30D"},
      {"canon", "CANON EOS R5", "Canon", "EOS R5"},
      {"SONY", "ILCE-7M3", "Sony", "ILCE-7M3"},
      {"FUJIFILM", "X-T3", "Fujifilm", "X-T3"},
      {"OLYMPUS IMAGING CORP.  ", "E-M5", "Olympus", "E-M5"},
      {"OM Digital Solutions", "OM-1", "OM System", "OM-1"},
      {"PENTAX", "PENTAX K-1", "Pentax", "K-1"},
      {"RICOH IMAGING COMPANY, LTD.", "PENTAX K-3 Mark III", "Pentax", "K-3 Mark III"},
      {"LEICA CAMERA AG", "LEICA M11", "Leica", "M11"},
      {"Panasonic", "DC-GH5", "Panasonic", "DC-GH5"},
      {"", "Canon PowerShot G7 X", "Canon", "PowerShot G7 X"},
      // Trailing blanks, tabs and NUL bytes go; an unknown maker stays as it is.
      {std::string_view("Obscura Works \t\0\0", 17), "Model One\0", "Obscura Works", "Model One"},
      {"Obscura Works", "Canonical X", "Obscura Works", "Canonical X"},  // a whole word only
      {"", "", "", ""},
      {"NIKON", "NIKON", "Nikon", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.maker) + " / " + std::string(c.model));
    const auto [maker, model] = normalize_maker(c.maker, c.model);
    EXPECT_EQ(maker, c.want_maker);
    EXPECT_EQ(model, c.want_model);
  }
}

}  // namespace
}  // namespace taglore
