// The fields read from real files equal what exiftool reports for them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

#include "Exiftool.h"
#include "support/samples.h"
#include "taglore/parse.h"

namespace taglore {
namespace {

using nlohmann::json;

// Filled before main() runs, so PM_SAMPLES_DIR has to be set in the environment that starts the
// test program. Files that are absent are passed over one by one.
const std::string k_files[] = {
    (pm_test::samples_dir() / "colorchart.dng").string(),
    "/usr/share/doc/rawtran/IMG_5952.CR2",
    "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/sample1.jpg",
    "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/has-lens-info.jpg",
    "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/geodegrees_as_string.jpg",
};

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The first of the keys exiftool reports with a non-empty value, else the first present.
const json *find(const json &j, std::initializer_list<const char *> keys) {
  const json *present = nullptr;
  for (const char *k : keys) {
    auto it = j.find(k);
    if (it == j.end()) continue;
    if (!present) present = &*it;
    // A value that is not a string counts as filled, a zero included. The pointer leads into `j`,
    // which must outlive its use.
    if (!(it->is_string() && it->get<std::string>().empty())) return &*it;
  }
  return present;
}

// With -n exiftool gives one number as a JSON number and several as a text with blanks between: "8
// 8 8" becomes three values. Reading stops at the first word that is not a number.
std::vector<double> numbers(const json &v) {
  if (v.is_number()) return {v.get<double>()};
  std::vector<double> out;
  std::istringstream in(v.get<std::string>());
  for (double x; in >> x;) out.push_back(x);
  return out;
}

// A text made up of digits can arrive as a JSON number; dump() turns it back into its digits for
// the comparison.
std::string text(const json &v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// A zero denominator gives 0.0, so the comparisons never meet an infinity or NaN.
double value(const Rational &r) { return r.denominator ? double(r.numerator) / r.denominator : 0.0; }
double value(const SRational &r) { return r.denominator ? double(r.numerator) / r.denominator : 0.0; }

void expect_text(const json &tool, std::initializer_list<const char *> keys, const ExifData &d,
                 const Field<PoolSpan> &field, const char *name) {
  SCOPED_TRACE(name);
  const json *v = find(tool, keys);
  // A tag exiftool does not report must be empty in the record as well, so invented texts fail
  // too.
  if (v == nullptr) {
    EXPECT_TRUE(d.string(field).empty());
    return;
  }
  EXPECT_EQ(std::string(d.string(field)), text(*v));
}

void expect_rational(const json &tool, const char *key, const Field<Rational> &field) {
  SCOPED_TRACE(key);
  const json *v = find(tool, {key});
  // Both sides must have the tag or both must lack it. A failed ASSERT leaves only this helper,
  // and the test goes on to the next field.
  ASSERT_EQ(v != nullptr, field.is_set);
  if (v) {
    // The tolerance is absolute up to 1 and relative above: 0.000001 for 1/250 s, 0.0002 for a
    // focal length of 200.
    EXPECT_NEAR(value(field.value), numbers(*v).at(0), 1e-6 * std::max(1.0, numbers(*v).at(0)));
  }
}

template <typename T, size_t N>
void expect_array(const json &tool, const char *key, const Field<FixedArray<T, N>> &field) {
  SCOPED_TRACE(key);
  const json *v = find(tool, {key});
  ASSERT_EQ(v != nullptr, field.is_set);
  if (!v) return;
  const std::vector<double> expected = numbers(*v);
  // Equal lengths are required before the loop, which indexes the parsed values by the expected
  // ones.
  ASSERT_EQ(expected.size(), field.value.count);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(value(field.value.values[i]), expected[i], 1e-4);
}

TEST(ParseBuffer, RealFilesGiveTheFieldsExiftoolReports) {
  if (!taglore_test::have_exiftool()) GTEST_SKIP() << "exiftool is not installed";
  int files = 0;
  for (const std::string &path : k_files) {
    if (!std::filesystem::exists(path)) continue;
    SCOPED_TRACE(path);
    ++files;
    const std::optional<json> tool = taglore_test::exiftool_json(path);
    ASSERT_TRUE(tool.has_value());
    const std::vector<uint8_t> bytes = read_file(path);
    const ParseResult r = parse_buffer(bytes.data(), bytes.size());
    // The error text may be null, and streaming a null pointer as a string is not allowed.
    ASSERT_TRUE(r.ok()) << (r.error().what ? r.error().what : "");
    const ExifData &d = r.data();

    EXPECT_EQ(d.byte_order == ByteOrder::BIG_ENDIAN_MM ? "MM" : "II", text(tool->at("File:ExifByteOrder")));
    expect_text(*tool, {"IFD0:Make", "ExifIFD:Make"}, d, d.make, "make");
    expect_text(*tool, {"IFD0:Model", "ExifIFD:Model"}, d, d.model, "model");
    expect_text(*tool, {"IFD0:Artist"}, d, d.artist, "artist");
    expect_text(*tool, {"ExifIFD:DateTimeOriginal"}, d, d.date_time_original, "DateTimeOriginal");
    expect_text(*tool, {"ExifIFD:CreateDate"}, d, d.date_time_digitized, "DateTimeDigitized");
    expect_text(*tool, {"IFD0:ModifyDate"}, d, d.date_time, "DateTime");
    expect_text(*tool, {"ExifIFD:LensMake"}, d, d.lens_make, "LensMake");
    if (const json *orientation = find(*tool, {"IFD0:Orientation"})) {
      EXPECT_EQ(d.largest_image_orientation(), orientation->get<int>());
    }
    if (const json *iso = find(*tool, {"ExifIFD:ISO"})) {
      // Where a file holds several ISO values, the first one counts.
      EXPECT_EQ(d.iso_speed.value, numbers(*iso).at(0));
    } else {
      EXPECT_FALSE(d.iso_speed.is_set);
    }
    expect_rational(*tool, "ExifIFD:ExposureTime", d.exposure_time);
    expect_rational(*tool, "ExifIFD:FNumber", d.f_number);
    expect_rational(*tool, "ExifIFD:FocalLength", d.focal_length);
    expect_array(*tool, "IFD0:ColorMatrix1", d.color_matrix_1);
    expect_array(*tool, "IFD0:ColorMatrix2", d.color_matrix_2);
    expect_array(*tool, "IFD0:AsShotNeutral", d.as_shot_neutral);

    // The EXIF name is taken first and Canon's only when that is missing or empty. With neither,
    // the first resolved name must be empty.
    const json *lens = find(*tool, {"ExifIFD:LensModel", "Canon:LensModel"});
    EXPECT_EQ(d.resolve_lens_name()[0], lens ? text(*lens) : std::string());

    // Image descriptors: every IFD with an image size, in any order.
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> expected, got;
    for (auto it = tool->begin(); it != tool->end(); ++it) {
      const std::string key = it.key();
      const size_t colon = key.find(':');
      const std::string group = key.substr(0, colon);
      // Keeps "IFD0:ImageWidth" or "SubIFD1:ImageWidth" and drops "File:ImageWidth", which does
      // not describe an IFD.
      if (key.substr(colon + 1) != "ImageWidth" || !(group.starts_with("IFD") || group.starts_with("SubIFD")))
        continue;
      const json *bits = find(*tool, {(group + ":BitsPerSample").c_str()});
      // "8 8 8" counts as 8 bits, and a missing tag as 0.
      expected.emplace_back(it->get<uint32_t>(), tool->at(group + ":ImageHeight").get<uint32_t>(),
                            bits ? uint32_t(numbers(*bits).at(0)) : 0u);
    }
    for (uint8_t i = 0; i < d.image_count; ++i)
      got.emplace_back(d.images[i].image_width.value, d.images[i].image_height.value,
                       d.images[i].bits_per_sample.value);
    // Sorting both lists takes the order out of the comparison, but two images of the same size
    // still have to appear twice.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
  }
  // Decided after the loop, so a run that compared nothing shows as skipped, not as passed.
  if (files == 0) GTEST_SKIP() << "none of the real files is present";
}

}  // namespace
}  // namespace taglore
