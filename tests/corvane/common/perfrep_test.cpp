/*
 * Runs the start-up calibration once with the default logger swapped for one that writes to a
 * string. The log lines are checked first, then the tick rate and system record that the call
 * leaves behind for later readers.
 */
#include "corvane/common/perfrep.h"

#include <sys/utsname.h>

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "corvane/common/rdtsc.h"
#include "corvane/common/system_info.h"

namespace {

TEST(Perfrep, CalibratesTheCounterAndGathersTheSystem) {
  std::ostringstream out;
  auto logger = std::make_shared<spdlog::logger>(
      "perfrep_test", std::make_shared<spdlog::sinks::ostream_sink_st>(out));
  logger->set_pattern("%v");
  logger->set_level(spdlog::level::debug);
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(logger);
  corvane::perfrep_init();
  spdlog::set_default_logger(previous);

  const std::string text = out.str();
  EXPECT_NE(text.find("Estimated RDTSC tick rate on 150 us: "), std::string::npos) << text;
  EXPECT_NE(text.find("Estimated RDTSC tick rate on 5000 us: "), std::string::npos);
  EXPECT_NE(text.find("Estimated RDTSC rate: "), std::string::npos);
  EXPECT_GT(corvane::rdtsc_rate(), 10'000'000);  // any processor of this century
  // The rate is in ticks per second, so 3,000,000,000 must read as 3,000,000 per millisecond.
  EXPECT_FLOAT_EQ(corvane::ticks_per_ms(), static_cast<float>(corvane::rdtsc_rate()) / 1000.0f);

  const corvane::SystemInfo *info = corvane::system_info();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->platform, "Linux");
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  // The added dot makes this a match on whole components: "6.1" fits "6.1.0" but not "6.10.2".
  EXPECT_EQ(std::string(u.release).rfind(info->os_version + ".", 0), 0u) << u.release;
  const char *user = std::getenv("USER");
  if (user != nullptr) {
    EXPECT_EQ(info->user_name, user);
  }
  EXPECT_EQ(info->detail_2, "N/A");
}

}  // namespace
