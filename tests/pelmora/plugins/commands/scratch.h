// A fresh folder per test under the test's temporary folder.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace pm_test {

inline std::filesystem::path fresh_folder(const std::string &name) {
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "commands" /
                                    (std::string(info->test_suite_name()) + "." + info->name()) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace pm_test
