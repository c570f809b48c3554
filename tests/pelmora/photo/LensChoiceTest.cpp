// The lens choice's JSON form: names always valid UTF-8, numbers always finite.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "pelmora/photo/LensChoice.h"

namespace pelmora::photo {
namespace {

TEST(LensChoiceJson, RoundTripAndBadBytesInNames) {
  LensChoice c;
  c.lens_maker = "Canon";
  c.lens_model = "EF 50mm \xFF\xC3(f/1.8)\xE2\x82";  // bytes no UTF-8 reader accepts
  c.distortion = true;
  c.tca = true;
  c.focal = 50;
  c.f_number = 1.8f;
  c.distance = 3;
  c.crop_factor = 1.6f;
  c.max_valid_r = 2.5f;
  const nlohmann::json j = to_json(c);
  std::string text;
  ASSERT_NO_THROW(text = j.dump(2));
  LensChoice back;
  from_json(nlohmann::json::parse(text), back);
  EXPECT_EQ(back.lens_maker, "Canon");
  EXPECT_EQ(back.lens_model, "EF 50mm \xEF\xBF\xBD\xEF\xBF\xBD(f/1.8)\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(back.distortion && back.tca && !back.vignetting);
  EXPECT_FLOAT_EQ(back.f_number, 1.8f);
  EXPECT_FLOAT_EQ(back.max_valid_r, 2.5f);
  EXPECT_EQ(j.size(), 10u);

  // Wrong types and missing keys leave the values alone.
  LensChoice kept = back;
  from_json(nlohmann::json{{"focal", "fifty"}, {"tca", 1}}, kept);
  EXPECT_FLOAT_EQ(kept.focal, 50);
  EXPECT_TRUE(kept.tca);
}

TEST(ValidUtf8, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xC3\xBC", "\xC3\xBC"},                      // ü
      {"\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"},      // a four-byte sequence
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},      // overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},    // cut off
  };
  for (const auto &[in, want] : cases) EXPECT_EQ(valid_utf8(in), want);
}

// 1e39 as a float is infinite, which JSON would write as null and read back as the default.
TEST(LensChoiceJson, NumbersThatAreNoFiniteFloatsAreRefused) {
  LensChoice c;
  c.focal = 50;
  c.f_number = 2.8f;
  c.distance = 3;
  c.crop_factor = 1.6f;
  c.max_valid_r = 2.5f;
  from_json(nlohmann::json::parse(R"({"focal": 1e39, "f_number": -1e300, "distance": -1e39, "crop_factor": 3.4e38,
                                      "max_valid_r": 1e-50})"),
            c);
  EXPECT_FLOAT_EQ(c.focal, 50);
  EXPECT_FLOAT_EQ(c.f_number, 2.8f);
  EXPECT_FLOAT_EQ(c.distance, 3);
  EXPECT_FLOAT_EQ(c.crop_factor, 3.4e38f);  // the largest floats are finite
  EXPECT_FLOAT_EQ(c.max_valid_r, 0);        // and so are the smallest

  for (float v : {INFINITY, -INFINITY, NAN}) EXPECT_EQ(lens_value(v), 0.0f) << v;
  EXPECT_EQ(lens_value(-3.5f), -3.5f);
}

}  // namespace
}  // namespace pelmora::photo
