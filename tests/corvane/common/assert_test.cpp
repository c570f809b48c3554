/*
 * Makes CV_ASSERT fail in child processes and checks what the child leaves behind: the SIGABRT,
 * the text on stderr or in a log file, and the stack trace after it. The tests share one failing
 * function, so the expected line number and frame name are known. Each child first clears the
 * display variables and then sets the logger state under test, because both have to be in place
 * when the check fails. The last test needs no child, as it formats the message box text from a
 * hand-made trace.
 */
#include "corvane/common/assert.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/stacktrace/stacktrace.h"

namespace {

// Gives the line of the CV_ASSERT below, two lines further down. Keep that distance when editing
// here, or the exact Location comparison fails.
constexpr int k_check_line = __LINE__ + 2;
__attribute__((noinline)) void check_value_in_named_function(int x) {
  CV_ASSERT(x == 1, "value must be one");
  // Leaves something to do after the check, so the failure path cannot become a tail jump that
  // drops this frame from the trace.
  asm volatile("");
}

// A modal box must never wait in a test, whatever the shell exported.
void forget_display() {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

// Replaces the process-wide default logger. The bare message pattern leaves out time and level, so
// the tests can compare the text exactly.
void log_plain_messages_to(std::shared_ptr<spdlog::sinks::sink> sink) {
  auto logger = std::make_shared<spdlog::logger>("assert_test", std::move(sink));
  logger->set_pattern("%v");
  spdlog::set_default_logger(logger);
}

std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AssertDeathTest, LogsTheExactLineWithATraceAndTheFileHasItAfterTheAbort) {
  // The process id keeps test runs at the same time from sharing a log file.
  const std::filesystem::path log_path =
      std::filesystem::path(testing::TempDir()) / ("assert_test_" + std::to_string(getpid()) + ".log");
  std::filesystem::remove(log_path);

  EXPECT_EXIT(
      {
        forget_display();
        // Not flushed on its own: only the handler's flush can put the line there.
        log_plain_messages_to(std::make_shared<spdlog::sinks::basic_file_sink_mt>(log_path.string(), true));
        check_value_in_named_function(0);
      },
      testing::KilledBySignal(SIGABRT), "");

  const std::string text = read_file(log_path);
  std::filesystem::remove(log_path);
  const std::string head = "Release Assertion failed: (x == 1)\nDescription: value must be one\nLocation: " +
                           std::string(__FILE__) + ":" + std::to_string(k_check_line) + "\n";
  ASSERT_EQ(text.substr(0, head.size()), head) << text;
  // What follows the fixed head is the trace. Its first frame has to be the function that holds
  // the check, so the handler's own frames must have been skipped.
  const std::string trace = text.substr(head.size());
  const std::string first_frame = trace.substr(0, trace.find('\n'));
  EXPECT_NE(first_frame.find("check_value_in_named_function"), std::string::npos) << trace;
  EXPECT_EQ(first_frame.find("_custom_assert_print"), std::string::npos) << trace;
}

TEST(AssertDeathTest, AbortsFromAWorkerThread) {
  EXPECT_EXIT(
      {
        forget_display();
        log_plain_messages_to(std::make_shared<spdlog::sinks::stderr_sink_mt>());
        std::thread worker([] { check_value_in_named_function(2); });
        worker.join();
        std::exit(0);  // reached only if the worker came back
      },
      testing::KilledBySignal(SIGABRT),
      "Release Assertion failed: \\(x == 1\\)\nDescription: value must be one\nLocation: .*check_value_in_named_function");
}

TEST(AssertDeathTest, StillReportsWhenNoDefaultLoggerIsLeft) {
  EXPECT_EXIT(
      {
        forget_display();
        spdlog::drop_all();  // what the program entry does last
        check_value_in_named_function(3);
      },
      testing::KilledBySignal(SIGABRT), "Release Assertion failed: \\(x == 1\\)\nDescription: value must be one");
}

TEST(AssertBoxText, LocationLineThenOneLinePerFrame) {
  platform::StackTrace two_frames;
  two_frames.frames.push_back({0x1234, 7, "a.cpp", "f()", "/bin/x"});
  // A frame without file or line still gets its own line, and the missing line number prints as 0.
  // Addresses are padded to 16 hex digits.
  two_frames.frames.push_back({0xdeadbeef00, std::nullopt, "", "", ""});
  const struct {
    const platform::StackTrace trace;
    std::string expected;
  } cases[] = {
      {platform::StackTrace{}, "Release Assertion failed: (gave_job)\nDescription: No free worker found!\nLocation: j.cpp:12\n"},
      {two_frames,
       "Release Assertion failed: (gave_job)\nDescription: No free worker found!\nLocation: j.cpp:12\n"
       "\n0x0000000000001234 a.cpp:7"
       "\n0x000000deadbeef00 :0"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(corvane::assertion_box_text("Release", "(gave_job)", "No free worker found!", "j.cpp", 12, c.trace),
              c.expected);
}

}  // namespace
