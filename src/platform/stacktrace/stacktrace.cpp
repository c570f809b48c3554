#include "platform/stacktrace/stacktrace.h"

#include <dlfcn.h>

#include <boost/core/demangle.hpp>
#include <boost/stacktrace.hpp>
#include <fmt/format.h>

namespace platform {
namespace {

constexpr std::size_t k_max_depth = 256;

// Captured addresses are return addresses; one byte back lies inside the call
// instruction, so the line and symbol are those of the call, not the next statement.
uintptr_t lookup_address(uintptr_t address) { return address > 0 ? address - 1 : address; }

StackFrame resolve_frame(uintptr_t address) {
  StackFrame out;
  out.address = address;
  const uintptr_t pc = lookup_address(address);
  const boost::stacktrace::frame frame(reinterpret_cast<boost::stacktrace::frame::native_frame_ptr_t>(pc));
  out.symbol = frame.name();
  out.file = frame.source_file();
  if (const std::size_t line = frame.source_line(); line > 0) out.line = static_cast<uint32_t>(line);
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(pc), &info) != 0) {
    if (info.dli_fname != nullptr) out.object_path = info.dli_fname;
    // Libraries without debug information still export their symbols.
    if (out.symbol.empty() && info.dli_sname != nullptr) out.symbol = boost::core::demangle(info.dli_sname);
  }
  return out;
}

}  // namespace

__attribute__((noinline)) std::vector<uintptr_t> capture_raw_stacktrace(std::size_t skip) noexcept {
  try {
    // +1: this function's own frame.
    const boost::stacktrace::stacktrace trace(skip + 1, k_max_depth);
    std::vector<uintptr_t> addresses;
    addresses.reserve(trace.size());
    for (const auto &frame : trace) addresses.push_back(reinterpret_cast<uintptr_t>(frame.address()));
    return addresses;
  } catch (...) {
    return {};
  }
}

StackTrace resolve_stacktrace(std::span<const uintptr_t> addresses) noexcept {
  try {
    StackTrace trace;
    trace.frames.reserve(addresses.size());
    for (const uintptr_t address : addresses) trace.frames.push_back(resolve_frame(address));
    return trace;
  } catch (...) {
    return {};
  }
}

__attribute__((noinline)) StackTrace capture_stacktrace(std::size_t skip) noexcept {
  const std::vector<uintptr_t> addresses = capture_raw_stacktrace(skip + 1);
  return resolve_stacktrace(addresses);
}

std::string StackTrace::to_string(bool color) const {
  const char *c_address = color ? "\x1b[34m" : "";
  const char *c_symbol = color ? "\x1b[33m" : "";
  const char *c_file = color ? "\x1b[32m" : "";
  const char *c_reset = color ? "\x1b[0m" : "";
  std::string out;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const StackFrame &f = frames[i];
    if (i > 0) out += '\n';
    fmt::format_to(std::back_inserter(out), "#{:<2} {}0x{:016x}{} in {}{}{}", i, c_address, f.address,
                   c_reset, c_symbol, f.symbol.empty() ? "??" : f.symbol, c_reset);
    if (!f.file.empty()) {
      fmt::format_to(std::back_inserter(out), " at {}{}", c_file, f.file);
      if (f.line) fmt::format_to(std::back_inserter(out), ":{}", *f.line);
      out += c_reset;
    } else if (!f.object_path.empty()) {
      fmt::format_to(std::back_inserter(out), " in {}{}{}", c_file, f.object_path, c_reset);
    }
  }
  return out;
}

}  // namespace platform
