/*
 * Captures call stacks and turns addresses into symbols, files and lines, by two separate routes.
 * The ordinary route collects addresses with Boost and resolves them in the same process. The
 * signal route unwinds into an array the caller owns, maps each address to an object file and an
 * address within it, and leaves the symbol lookup to libbacktrace at a later time, possibly in
 * another process. prepare_safe_capture has to come first on that route, because it stores the
 * executable path that safe_object_frame falls back on.
 */
#include "platform/stacktrace/stacktrace.h"

#include <backtrace.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <unwind.h>

#include <climits>
#include <cstdio>
#include <map>
#include <mutex>

#include <boost/core/demangle.hpp>
#include <boost/stacktrace.hpp>
#include <fmt/format.h>

namespace platform {
namespace {

constexpr std::size_t k_max_depth = 256;

// Captured addresses are return addresses; one byte back lies inside the call
// instruction, so the line and symbol are those of the call, not the next statement.
uintptr_t lookup_address(uintptr_t address) { return address > 0 ? address - 1 : address; }

// Looks up the call through the adjusted pc but reports the address as captured. Boost's answers
// come first; dladdr adds the object path and a symbol only if Boost found none.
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

// The executable's path: the loader names the executable "" in its list of objects.
char g_executable[PATH_MAX];

// Handed to collect_frame through the unwinder's void pointer. The array belongs to the caller;
// skip runs down to 0 before count starts to rise, and count never passes capacity.
struct UnwindState {
  RawFrame *frames;
  std::size_t capacity;
  std::size_t skip;
  std::size_t count;
};

// Called once per frame, innermost first; a result other than _URC_NO_REASON stops the walk. With
// skip 1 and capacity 2, the first call drops its frame, the next two store theirs and the fourth
// ends the walk.
_Unwind_Reason_Code collect_frame(_Unwind_Context *context, void *arg) {
  auto *state = static_cast<UnwindState *>(arg);
  int before_instruction = 0;
  // The flag is set for a frame interrupted by a signal, whose address is the instruction itself;
  // it becomes RawFrame::exact.
  const uintptr_t ip = _Unwind_GetIPInfo(context, &before_instruction);
  if (ip == 0) return _URC_END_OF_STACK;
  if (state->skip > 0) {
    --state->skip;
    return _URC_NO_REASON;
  }
  if (state->count == state->capacity) return _URC_END_OF_STACK;
  state->frames[state->count++] = RawFrame{ip, before_instruction != 0};
  return _URC_NO_REASON;
}

// One symbol table per object file, kept for the life of the process (libbacktrace has no
// way to free one).
backtrace_state *symbols_of(const std::string &path) {
  static std::mutex mutex;
  static std::map<std::string, backtrace_state *> states;
  std::lock_guard<std::mutex> lock(mutex);
  auto [it, added] = states.try_emplace(path, nullptr);
  // A failed creation stays in the map as null, so it is not tried again. The file name passed on
  // is the map's own key, because libbacktrace keeps the pointer and map nodes do not move.
  if (added)
    it->second = backtrace_create_state(it->first.c_str(), /*threaded=*/1,
                                        [](void *, const char *, int) {}, nullptr);
  return it->second;
}

// libbacktrace places a position-independent file named at state creation where this
// process's own executable lies (it takes the file for the executable), and any other file
// at address 0. So an address within the file is shifted by our own load bias for those.
uintptr_t lookup_base(const std::string &path) {
  // 18 bytes cover the 16 of e_ident and the 2 of e_type. A file that cannot be opened leaves
  // zeros here and so gets base 0, as does one that is too short.
  unsigned char header[18] = {};
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    const size_t n = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    if (n < sizeof header) return 0;
  }
  const bool position_independent = header[16] == 3 && header[17] == 0;  // e_type ET_DYN, little-endian
  if (!position_independent) return 0;
  uintptr_t bias = 0;
  dl_iterate_phdr(
      [](dl_phdr_info *info, size_t, void *data) {
        *static_cast<uintptr_t *>(data) = info->dlpi_addr;  // the first entry is the executable
        // A non-zero result ends the iteration, so later objects cannot overwrite the bias.
        return 1;
      },
      &bias);
  return bias;
}

struct LineInfo {
  StackFrame *frame;
  bool found = false;
};

}  // namespace

void prepare_safe_capture() noexcept {
  // readlink writes no terminator, hence the byte held back; on failure the path becomes the empty
  // string.
  const ssize_t n = readlink("/proc/self/exe", g_executable, sizeof g_executable - 1);
  g_executable[n > 0 ? n : 0] = '\0';
  // The results are dropped: making both calls now gets their first-use work done here instead of
  // inside a handler.
  RawFrame frames[4];
  const std::size_t count = safe_capture_raw_stacktrace(frames, 4);
  SafeObjectFrame where;
  if (count > 0) safe_object_frame(frames[0], &where);
}

// Must stay out of line: if it were inlined, the extra skip would remove the caller's frame
// instead of this one.
__attribute__((noinline)) std::size_t safe_capture_raw_stacktrace(RawFrame *frames, std::size_t capacity,
                                                                  std::size_t skip) noexcept {
  UnwindState state{frames, capacity, skip + 1, 0};  // +1: this function's own frame
  _Unwind_Backtrace(&collect_frame, &state);
  return state.count;
}

bool safe_object_frame(const RawFrame &frame, SafeObjectFrame *out) noexcept {
  // An exact address is used unchanged, since one byte back would fall in the preceding
  // instruction.
  const uintptr_t pc = frame.exact ? frame.address : lookup_address(frame.address);
  dl_find_object found{};
  if (_dl_find_object(reinterpret_cast<void *>(pc), &found) != 0 || found.dlfo_link_map == nullptr) return false;
  const char *name = found.dlfo_link_map->l_name;
  out->raw_address = frame.address;
  // Subtracting the load address gives a value that holds across runs: pc 0x7f0000001233 in an
  // object loaded at 0x7f0000000000 becomes 0x1233.
  out->object_address = pc - found.dlfo_link_map->l_addr;
  out->object_path = name != nullptr && name[0] != '\0' ? name : g_executable;
  return true;
}

// Sets the address and path before anything can fail, so a missing symbol table or an exception
// still returns those two with whatever was found up to then. The empty error callbacks likewise
// turn libbacktrace's errors into empty fields.
StackFrame resolve_object_frame(const std::string &object_path, uintptr_t object_address,
                                uintptr_t raw_address) noexcept {
  StackFrame out;
  out.address = raw_address;
  out.object_path = object_path;
  try {
    backtrace_state *state = symbols_of(object_path);
    if (state == nullptr) return out;
    // The one-byte step back was already taken in safe_object_frame and must not be repeated here.
    const uintptr_t pc = object_address + lookup_base(object_path);
    LineInfo info{&out};
    backtrace_pcinfo(
        state, pc,
        [](void *data, uintptr_t, const char *file, int line, const char *function) {
          auto *info = static_cast<LineInfo *>(data);
          // Returning 0 lets the search go on, while the 1 below stops it at the first useful
          // answer.
          if (file == nullptr && function == nullptr) return 0;
          // The first answer is the innermost inlined function: the code that ran.
          if (file != nullptr) info->frame->file = file;
          if (line > 0) info->frame->line = static_cast<uint32_t>(line);
          if (function != nullptr) info->frame->symbol = boost::core::demangle(function);
          info->found = true;
          return 1;
        },
        [](void *, const char *, int) {}, &info);
    // Without a function name from the debug information, the object's symbol table may still have
    // one.
    if (out.symbol.empty())
      backtrace_syminfo(
          state, pc,
          [](void *data, uintptr_t, const char *symbol, uintptr_t, uintptr_t) {
            if (symbol != nullptr) static_cast<StackFrame *>(data)->symbol = boost::core::demangle(symbol);
          },
          [](void *, const char *, int) {}, &out);
  } catch (...) {
  }
  return out;
}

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
    // A failure midway discards the frames already resolved, so callers get the full trace or an
    // empty one.
    return {};
  }
}

// Each layer adds one for itself: skip 0 here becomes 1 for capture_raw_stacktrace and 2 for
// Boost, which drops both functions. That count relies on neither being inlined.
__attribute__((noinline)) StackTrace capture_stacktrace(std::size_t skip) noexcept {
  const std::vector<uintptr_t> addresses = capture_raw_stacktrace(skip + 1);
  return resolve_stacktrace(addresses);
}

// Without colour the escape strings are empty, so one set of formats serves both cases. A frame
// may read "#0  0x0000000000401136 in main at main.cpp:12".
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
    // The source file takes precedence over the object path; with neither, the line ends after the
    // symbol.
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
