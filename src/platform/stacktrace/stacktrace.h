// Stands in for the stack-trace library: capture, resolve and print the calling thread's stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// One resolved frame; empty texts where the binary carries no information.
struct StackFrame {
  uintptr_t address = 0;       // absolute return (or fault) address
  std::optional<uint32_t> line;
  std::string file;            // source file
  std::string symbol;          // demangled function name
  std::string object_path;     // executable or shared object holding the address
};

// Frames innermost first.
struct StackTrace {
  std::vector<StackFrame> frames;

  bool empty() const { return frames.empty(); }
  // One line per frame, no trailing newline; ANSI colours when asked.
  std::string to_string(bool color = false) const;
};

// Addresses only, cheap enough to take first and resolve later. `skip` counts
// frames above the caller of this function. Empty when capturing fails.
std::vector<uintptr_t> capture_raw_stacktrace(std::size_t skip = 0) noexcept;

// Empty when resolution fails as a whole; unknown parts of a frame stay empty.
StackTrace resolve_stacktrace(std::span<const uintptr_t> addresses) noexcept;

// capture_raw_stacktrace and resolve_stacktrace in one; the trace begins at the
// caller of this function, `skip` frames further out.
StackTrace capture_stacktrace(std::size_t skip = 0) noexcept;

}  // namespace platform
