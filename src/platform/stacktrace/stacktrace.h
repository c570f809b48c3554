// Stands in for the stack-trace library: capture, resolve and print the calling thread's stack.
// What it does not support:
// - Other threads' stacks; capture_raw_stacktrace keeps at most 256 frames.
// - Systems other than Linux with ELF objects (libbacktrace, dl_iterate_phdr); lines and
//   files of objects built without debug information stay empty.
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

// Signal-safe tracing: a handler captures raw frames and the object each lies in, and
// another process (or a later run) resolves them from the object files.

// One captured frame. `exact`: the address is the faulting instruction itself (the frame
// interrupted by a signal), not a return address.
struct RawFrame {
  uintptr_t address = 0;
  bool exact = false;
};

// Where a frame lies: the object file's path and the address in the object's own
// (link-time) address space that names the call or the faulting instruction.
struct SafeObjectFrame {
  uintptr_t raw_address = 0;
  uintptr_t object_address = 0;
  const char *object_path = nullptr;  // lives as long as the object stays loaded
};

// Loads and primes the unwinder and notes the executable's path, so the two calls below
// need no allocation and no lock afterwards. Call once, before any handler may run.
void prepare_safe_capture() noexcept;

// Async-signal-safe after prepare_safe_capture. Fills at most `capacity` frames, innermost
// first, beginning at the caller `skip` frames further out; returns how many.
std::size_t safe_capture_raw_stacktrace(RawFrame *frames, std::size_t capacity, std::size_t skip = 0) noexcept;

// Async-signal-safe after prepare_safe_capture. False when no loaded object holds the address.
bool safe_object_frame(const RawFrame &frame, SafeObjectFrame *out) noexcept;

// Resolves a frame of any process from its object file (symbols and, where the file
// carries them, source lines). Unknown parts stay empty.
StackFrame resolve_object_frame(const std::string &object_path, uintptr_t object_address,
                                uintptr_t raw_address) noexcept;

}  // namespace platform
