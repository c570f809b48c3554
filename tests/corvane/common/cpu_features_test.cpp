/*
 * Compares the feature mask with one built from the flags the Linux kernel lists in /proc/cpuinfo.
 * The test is skipped where no such flags can be read.
 */
#include "corvane/common/cpu_features.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Takes the first line that starts with "flags" and splits what follows the colon into words. A
// missing file or line gives an empty set.
std::set<std::string> cpuinfo_flags() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  }
  return {};
}

TEST(CpuFeatureMask, MatchesTheKernelsFlags) {
  const std::set<std::string> flags = cpuinfo_flags();
  if (flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo flags";
  const struct {
    const char *flag;
    uint32_t bit;
  } features[] = {
      {"sse4_1", corvane::CPU_SSE41},     {"avx", corvane::CPU_AVX},
      {"avx2", corvane::CPU_AVX2},        {"avx512f", corvane::CPU_AVX512F},
      {"avx512bw", corvane::CPU_AVX512BW}, {"avx512ifma", corvane::CPU_AVX512IFMA},
  };
  // The masks are compared for equality, so an extra bit fails just like a missing one.
  uint32_t expected = 0;
  for (const auto &f : features)
    if (flags.count(f.flag)) expected |= f.bit;
  EXPECT_EQ(corvane::cpu_feature_mask(), expected);
  EXPECT_EQ(corvane::cpu_feature_mask(), expected);  // cached
}

}  // namespace
