// The fixed-size readers and writers and the key loader of the analysis records.
#include "pelmora/ai/JsonValue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace pelmora {
namespace {

using testing::HasSubstr;

// Checks the readers and writers for fixed-size Eigen vectors and matrices, and load_json_key,
// which reads a single key. The readers throw on a wrong length or element type and leave the
// target as it was. load_json_key turns such a failure into a log line, so one bad key does not
// stop the keys after it.
TEST(JsonValue, VectorsConvertTheirElementsAsTheLibraryDoes) {
  Eigen::Vector2f f;
  from_json(nlohmann::json::parse("[1.5, 2]"), f);
  EXPECT_EQ(f, Eigen::Vector2f(1.5f, 2.0f));
  from_json(nlohmann::json::parse("[true, false]"), f);
  EXPECT_EQ(f, Eigen::Vector2f(1.0f, 0.0f));
  Eigen::Vector2d d(7, 7);
  try {
    from_json(nlohmann::json::parse("[true, false]"), d);
    ADD_FAILURE() << "a boolean is no double";
  } catch (const nlohmann::json::type_error &e) {
    EXPECT_THAT(e.what(), HasSubstr("type must be number, but is boolean"));
  }
  EXPECT_EQ(d, Eigen::Vector2d(7, 7));
}

TEST(JsonValue, LengthsAreCheckedBeforeElements) {
  // The JSON library gives null a size of 0 and a number or string a size of 1, whatever the
  // text's length. The object has two members and so passes the length check, then fails when
  // indexed by number.
  const struct {
    const char *json;
    const char *message;
  } cases[] = {
      {"[1, 2, 3]", "Expected array of length 2, instead got 3"},
      {"null", "Expected array of length 2, instead got 0"},
      {"5", "Expected array of length 2, instead got 1"},
      {"\"ab\"", "Expected array of length 2, instead got 1"},
      {R"({"a": 1, "b": 2})", "cannot use operator[] with a numeric argument with object"},
  };
  for (const auto &c : cases) {
    // The starting values 3 and 4 must survive, which rules out a partly written vector.
    Eigen::Vector2d v(3, 4);
    try {
      from_json(nlohmann::json::parse(c.json), v);
      ADD_FAILURE() << c.json;
    } catch (const std::exception &e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.json;
    }
    EXPECT_EQ(v, Eigen::Vector2d(3, 4));
  }
}

TEST(JsonValue, MatrixIsWrittenRowByRowAsFloatingNumbers) {
  Eigen::Matrix3d m;
  m << 1, 2, 3, 4, 5, 6, 7, 8, 9;
  // The old string must be replaced by the array. Eigen stores matrices by column by default, so
  // copying the storage directly would give 1, 4, 7 first.
  nlohmann::json j = "something else";
  to_json(j, m);
  EXPECT_EQ(j.dump(), "[1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0]");
  Eigen::Matrix3d back = Eigen::Matrix3d::Zero();
  from_json(j, back);
  EXPECT_EQ(back, m);
}

TEST(JsonValue, LoadKeyLogsOnceAndGoesOn) {
  pm_test::LogCapture log(ai::pm_log());
  // "a" has the wrong type and is an error, while the absent "c" is just a debug note. Both
  // targets keep their initial 1.
  const nlohmann::json j = nlohmann::json::parse(R"({"a": "text", "b": 2})");
  int a = 1, b = 1, c = 1;
  load_json_key(j, "a", a);
  load_json_key(j, "b", b);
  load_json_key(j, "c", c);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 1);
  const std::vector<std::string> errors = log.texts(spdlog::level::err);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], HasSubstr("Failed to load a: "));
  EXPECT_THAT(log.texts(spdlog::level::debug), testing::Contains("Failed to load c: key not found"));
  int present = 0;
  pm_test::LogCapture unknown(ai::pm_log());
  // A thrown int is no std::exception, so it has to be caught separately and has no message to
  // log.
  load_json_key(j, "b", present, [](const nlohmann::json &, int &) { throw 42; });
  EXPECT_THAT(unknown.text(), HasSubstr("Failed to load b: unknown error"));
  // Anything but an object has no keys.
  pm_test::LogCapture none(ai::pm_log());
  // An array counts as lacking the key rather than as an error.
  load_json_key(nlohmann::json::array({1}), "b", present);
  EXPECT_THAT(none.texts(spdlog::level::debug), testing::Contains("Failed to load b: key not found"));
}

}  // namespace
}  // namespace pelmora
