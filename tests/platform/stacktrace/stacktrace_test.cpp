/*
 * Checks that captured call stacks name the right function, file and line, both when resolved in
 * the process and when resolved later from object files. Small helpers that cannot be inlined do
 * the capturing and record their own line in a global, which the tests compare with the resolved
 * frame. The crash-handler route goes from a raw frame to an object path and address, and from
 * there to a symbol. Text output is tested on hand-built frames, so it does not depend on a real
 * stack.
 */
#include "platform/stacktrace/stacktrace.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

int g_capture_line = 0;

// Must stay out of line to have a frame of its own. The capture has to remain on the line directly
// below the __LINE__ assignment, or the recorded number no longer matches.
__attribute__((noinline)) platform::StackTrace capture_here() {
  g_capture_line = __LINE__ + 1;
  platform::StackTrace trace = platform::capture_stacktrace();
  asm volatile("");  // keep the call from becoming a tail call
  return trace;
}

// Skips its own frame, so the trace begins at whoever called it.
__attribute__((noinline)) platform::StackTrace capture_for_caller() {
  // Skipping one frame drops this function, so frame 0 is its caller.
  platform::StackTrace trace = platform::capture_stacktrace(1);
  asm volatile("");
  return trace;
}

// The frame expected on top after the skip. Its name is longer than that of the function it calls,
// so a search for it cannot match the skipped frame by accident.
__attribute__((noinline)) platform::StackTrace caller_of_capture_for_caller() {
  platform::StackTrace trace = capture_for_caller();
  asm volatile("");
  return trace;
}

TEST(StackTrace, FirstFrameIsTheCapturingFunctionWithFileAndLine) {
  const platform::StackTrace trace = capture_here();
  // Frame 1 is read further down, so two frames are required before going on.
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
  // Resolution keeps one frame per address, in the same order, so indexes in both lists
  // correspond.
  ASSERT_EQ(trace.frames.size(), raw.size());
  EXPECT_EQ(trace.frames[0].address, raw[0]);
  EXPECT_NE(trace.frames[0].symbol.find("RawAddressesResolve"), std::string::npos) << trace.frames[0].symbol;
}

int g_safe_capture_line = 0;

// Writes into the caller's array and returns how many frames were filled in, with capacity as the
// limit.
__attribute__((noinline)) std::size_t safe_capture_here(platform::RawFrame *frames, std::size_t capacity) {
  g_safe_capture_line = __LINE__ + 1;
  const std::size_t n = platform::safe_capture_raw_stacktrace(frames, capacity);
  asm volatile("");
  return n;
}

// What a crash handler records resolves, from the object files alone, to what the
// in-process resolution finds.
TEST(SafeStackTrace, FramesResolveFromTheirObjectFiles) {
  platform::prepare_safe_capture();
  platform::RawFrame frames[64];
  const std::size_t n = safe_capture_here(frames, 64);
  ASSERT_GE(n, 2u);
  // A return address points just past its call, hence not exact. The line found below must still
  // be that of the call itself.
  EXPECT_FALSE(frames[0].exact) << "a return address";

  platform::SafeObjectFrame where;
  ASSERT_TRUE(platform::safe_object_frame(frames[0], &where));
  EXPECT_EQ(where.raw_address, frames[0].address);
  // Works from a path and an address within that file, so it does not need the memory map of the
  // process that was captured.
  const platform::StackFrame top = platform::resolve_object_frame(where.object_path, where.object_address, where.raw_address);
  EXPECT_NE(top.symbol.find("safe_capture_here"), std::string::npos) << top.symbol;
  EXPECT_NE(top.file.find("stacktrace_test.cpp"), std::string::npos) << top.file;
  // A missing line becomes 0, which no source line has, so the comparison fails cleanly instead of
  // reading an empty optional.
  EXPECT_EQ(top.line.value_or(0), static_cast<uint32_t>(g_safe_capture_line));
  // Compares the files themselves, so two spellings of one path or a symbolic link still match.
  EXPECT_TRUE(std::filesystem::equivalent(
      top.object_path, platform::resolve_stacktrace(std::vector<uintptr_t>{frames[0].address}).frames[0].object_path));

  // An exact address in a shared library without debug information: its symbol table.
  const platform::RawFrame in_libc{reinterpret_cast<uintptr_t>(&::getppid), true};
  ASSERT_TRUE(platform::safe_object_frame(in_libc, &where));
  EXPECT_NE(std::string(where.object_path).find("libc"), std::string::npos) << where.object_path;
  const platform::StackFrame libc = platform::resolve_object_frame(where.object_path, where.object_address, in_libc.address);
  EXPECT_NE(libc.symbol.find("getppid"), std::string::npos) << libc.symbol;

  // Address 16 lies in no loaded object, so the lookup must report failure.
  const platform::RawFrame nowhere{16, true};
  EXPECT_FALSE(platform::safe_object_frame(nowhere, &where));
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
  // An empty trace must give an empty string even with colours on, with no stray escape codes.
  EXPECT_EQ(platform::StackTrace{}.to_string(true), "");
}

}  // namespace
