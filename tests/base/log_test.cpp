/*
 * Checks how loggers are found, created and replaced through spdlog's process-wide registry. The
 * first two tests use names of their own and drop them at the end. The engine loggers are tested
 * in child processes, which collect their failures as text and turn them into an exit code that
 * the parent compares with 0.
 */
#include "base/log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace {

TEST(GetOrCreateLogger, ReturnsARegisteredLoggerUnchanged) {
  auto sink = std::make_shared<spdlog::sinks::null_sink_mt>();
  auto mine = std::make_shared<spdlog::logger>("log_test:registered", sink);
  mine->set_level(spdlog::level::trace);  // as if lowered on the command line
  spdlog::register_logger(mine);

  auto got = corvane::get_or_create_logger("log_test:registered", spdlog::level::err);
  EXPECT_EQ(got, mine);
  EXPECT_EQ(got->level(), spdlog::level::trace);
  ASSERT_EQ(got->sinks().size(), 1u);
  EXPECT_EQ(got->sinks()[0], sink);
  // The registry outlives the test, and registering a name that is still taken throws, so a
  // repeated run in the same process needs the name freed.
  spdlog::drop("log_test:registered");
}

TEST(GetOrCreateLogger, CreatesAConsoleLoggerAtTheGivenLevel) {
  auto got = corvane::get_or_create_logger("log_test:fresh", spdlog::level::warn);
  EXPECT_EQ(got->level(), spdlog::level::warn);
  ASSERT_EQ(got->sinks().size(), 1u);
  EXPECT_NE(std::dynamic_pointer_cast<spdlog::sinks::stdout_color_sink_mt>(got->sinks()[0]), nullptr);
  EXPECT_EQ(spdlog::get("log_test:fresh"), got);
  // The second call asks for `err` but gets the existing logger, still at `warn`: the level counts
  // only on creation.
  EXPECT_EQ(corvane::get_or_create_logger("log_test:fresh", spdlog::level::err), got);
  spdlog::drop("log_test:fresh");
}

// The engine loggers are process-wide, so each case runs in a forked child;
// the child reports what went wrong on stderr and exits with 1.
[[noreturn]] void exit_reporting(const std::string &failures) {
  std::fputs(failures.c_str(), stderr);
  std::exit(failures.empty() ? 0 : 1);
}

[[noreturn]] void keep_earlier_level_child() {
  // Frees the names first, so that registering `cv:jrs` cannot collide and the levels checked
  // below come from the set-up call.
  for (const char *name : {"cv", "cv:pipeline", "cv:denoise", "cv:halide", "cv:ds", "cv:jrs"})
    spdlog::drop(name);
  auto jrs = std::make_shared<spdlog::logger>("cv:jrs", std::make_shared<spdlog::sinks::null_sink_mt>());
  jrs->set_level(spdlog::level::trace);
  spdlog::register_logger(jrs);

  corvane::setup_engine_loggers();

  std::string failures;
  // Compares addresses, since a new logger with the same name and level would otherwise pass.
  if (&corvane::log::jrs() != jrs.get() || jrs->level() != spdlog::level::trace)
    failures += "cv:jrs replaced or its level changed\n";
  const struct {
    spdlog::logger &logger;
    const char *name;
    spdlog::level::level_enum level;
  } table[] = {
      {corvane::log::cv(), "cv", spdlog::level::info},
      {corvane::log::pipeline(), "cv:pipeline", spdlog::level::err},
      {corvane::log::denoise(), "cv:denoise", spdlog::level::err},
      {corvane::log::halide(), "cv:halide", spdlog::level::info},
      {corvane::log::ds(), "cv:ds", spdlog::level::err},
  };
  for (const auto &row : table) {
    if (row.logger.name() != row.name) failures += "wrong name " + row.logger.name() + "\n";
    if (row.logger.level() != row.level) failures += std::string(row.name) + ": wrong level\n";
    if (spdlog::get(row.name).get() != &row.logger) failures += std::string(row.name) + ": not registered\n";
    if (row.logger.sinks().size() != 1 ||
        !std::dynamic_pointer_cast<spdlog::sinks::stdout_color_sink_mt>(row.logger.sinks()[0]))
      failures += std::string(row.name) + ": not console-only\n";
  }
  exit_reporting(failures);
}

[[noreturn]] void refill_child() {
  spdlog::drop("cv:ds");
  spdlog::logger *first = &corvane::log::ds();  // created on first use
  spdlog::drop("cv:ds");
  auto replacement = std::make_shared<spdlog::logger>("cv:ds", std::make_shared<spdlog::sinks::null_sink_mt>());
  spdlog::register_logger(replacement);
  corvane::setup_engine_loggers();
  // Dropping a logger removes it from the registry; this call needs the object itself to be alive
  // still. If it crashed, the child would end by a signal and not with code 0.
  first->error("a reference taken before the refill stays usable");
  exit_reporting(&corvane::log::ds() == replacement.get() ? "" : "cv:ds not refilled\n");
}

TEST(EngineLoggersDeathTest, KeepAnEarlierLevelAndCreateTheRestAtTheirDefaults) {
  // The empty pattern matches any stderr output, so the exit code alone decides; the child's text
  // is there to explain a failure.
  EXPECT_EXIT(keep_earlier_level_child(), testing::ExitedWithCode(0), "");
}

TEST(EngineLoggersDeathTest, LaterSetUpRefillsTheReferences) {
  EXPECT_EXIT(refill_child(), testing::ExitedWithCode(0), "");
}

}  // namespace
