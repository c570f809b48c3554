#include "platform/stacktrace/stacktrace.h"

#include <string>

#include <gtest/gtest.h>

namespace {

int g_capture_line = 0;

__attribute__((noinline)) platform::StackTrace capture_here() {
  g_capture_line = __LINE__ + 1;
  platform::StackTrace trace = platform::capture_stacktrace();
  asm volatile("");  // keep the call from becoming a tail call
  return trace;
}

// Skips its own frame, so the trace begins at whoever called it.
__attribute__((noinline)) platform::StackTrace capture_for_caller() {
  platform::StackTrace trace = platform::capture_stacktrace(1);
  asm volatile("");
  return trace;
}

__attribute__((noinline)) platform::StackTrace caller_of_capture_for_caller() {
  platform::StackTrace trace = capture_for_caller();
  asm volatile("");
  return trace;
}

TEST(StackTrace, FirstFrameIsTheCapturingFunctionWithFileAndLine) {
  const platform::StackTrace trace = capture_here();
  ASSERT_GE(trace.frames.size(), 2u);
  const platform::StackFrame &top = trace.frames[0];
  EXPECT_NE(top.symbol.find("capture_here"), std::string::npos) << top.symbol;
  EXPECT_NE(top.file.find("stacktrace_test.cpp"), std::string::npos) << top.file;
  ASSERT_TRUE(top.line.has_value());
  EXPECT_EQ(*top.line, static_cast<uint32_t>(g_capture_line));
  EXPECT_NE(top.address, 0u);
  EXPECT_FALSE(top.object_path.empty());
  EXPECT_NE(trace.frames[1].symbol.find("FirstFrameIsTheCapturingFunction"), std::string::npos)
      << trace.frames[1].symbol;
}

TEST(StackTrace, SkipDropsInnerFrames) {
  const platform::StackTrace trace = caller_of_capture_for_caller();
  ASSERT_FALSE(trace.empty());
  EXPECT_NE(trace.frames[0].symbol.find("caller_of_capture_for_caller"), std::string::npos)
      << trace.frames[0].symbol;
}

TEST(StackTrace, RawAddressesResolveToTheSameFrames) {
  const std::vector<uintptr_t> raw = platform::capture_raw_stacktrace();
  ASSERT_FALSE(raw.empty());
  const platform::StackTrace trace = platform::resolve_stacktrace(raw);
  ASSERT_EQ(trace.frames.size(), raw.size());
  EXPECT_EQ(trace.frames[0].address, raw[0]);
  EXPECT_NE(trace.frames[0].symbol.find("RawAddressesResolve"), std::string::npos) << trace.frames[0].symbol;
}

TEST(StackTrace, TextHasOneLinePerFrameAndColoursOnlyWhenAsked) {
  platform::StackTrace trace;
  trace.frames.push_back({0x1234, 7, "a.cpp", "f()", "/bin/x"});
  trace.frames.push_back({0x5678, std::nullopt, "b.cpp", "", "/bin/x"});
  trace.frames.push_back({0x9abc, std::nullopt, "", "g()", "/lib/libc.so.6"});
  EXPECT_EQ(trace.to_string(),
            "#0  0x0000000000001234 in f() at a.cpp:7\n"
            "#1  0x0000000000005678 in ?? at b.cpp\n"
            "#2  0x0000000000009abc in g() in /lib/libc.so.6");
  const std::string colored = trace.to_string(true);
  EXPECT_NE(colored.find('\x1b'), std::string::npos);
  EXPECT_NE(colored.find("f()"), std::string::npos);
  EXPECT_EQ(platform::StackTrace{}.to_string(true), "");
}

}  // namespace
