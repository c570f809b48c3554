// Runs exiftool, the test oracle for EXIF fields, and reads its JSON output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace taglore_test {

// The first record of `exiftool -j -n -a -G1 <path>`: numbers as numbers, every
// tag under its group ("IFD0:Make", "ExifIFD:ISO"). Nothing when exiftool is
// missing or fails.
std::optional<nlohmann::json> exiftool_json(const std::string &path);

// The warnings of `exiftool -validate`, empty for a valid file. Nothing when
// exiftool is missing or fails.
std::optional<std::vector<std::string>> exiftool_validate(const std::string &path);

bool have_exiftool();

}  // namespace taglore_test
