// Small helpers for filter-bank tests: temporary files, raw bytes and little banks.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/pipeline/blade_filter_bank.h"

namespace blade_test {

inline std::filesystem::path temp_path(const std::string &name) {
  const auto *info = testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "pm_blade_tests" /
                              (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::create_directories(dir);
  return dir / name;
}

inline std::vector<uint8_t> read_bytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

template <typename T>
T get(const std::vector<uint8_t> &bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

template <typename T>
void put(std::vector<uint8_t> &bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// ifs 3 with a 3x3 guide, two taps, two orientations, everything else single and off;
// filter k passes the input centre through with weight k + 1.
inline corvane::BLADE::BLADE_FilterBank small_bank() {
  corvane::BLADE::BladeHeader h;
  h.ifs = 3;
  h.gfs = 3;
  h.taps = 2;
  h.tap_weights[0] = 0.5f;
  h.tap_weights[1] = 0.5f;
  h.num_orientations = 2;
  h.max_snr = 1.0f;
  corvane::BLADE::BLADE_FilterBank bank;
  bank.allocate_filters(h);
  for (size_t k = 0; k < bank.filters.size(); ++k) {
    bank.filters[k].weights[4] = float(k + 1);
    for (int j = 0; j < 18; ++j) bank.filters[k].weight_variances[j] = 0.01f * float(j + 1);
    bank.filters[k].residual_variance = 0.1 + double(k);  // not a float: comes back rounded
  }
  bank.update_buffers();
  return bank;
}

}  // namespace blade_test
