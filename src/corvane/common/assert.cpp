#include "corvane/common/assert.h"

#include <cstdio>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "platform/sdl/sdl3.h"
#include "platform/stacktrace/stacktrace.h"

namespace {
// fmt refuses null C strings; a broken check site must still be reported.
const char *text_or_empty(const char *s) { return s != nullptr ? s : ""; }
}  // namespace

namespace corvane {

std::string assertion_box_text(const char *name, const char *condition, const char *description,
                               const char *file, int32_t line, const platform::StackTrace &trace) {
  std::string text = fmt::format("{} Assertion failed: {}\nDescription: {}\nLocation: {}:{}\n",
                                 text_or_empty(name), text_or_empty(condition),
                                 text_or_empty(description), text_or_empty(file), line);
  for (const platform::StackFrame &frame : trace.frames)
    fmt::format_to(std::back_inserter(text), "\n0x{:016x} {}:{}", frame.address, frame.file,
                   frame.line.value_or(0));
  return text;
}

}  // namespace corvane

__attribute__((noinline)) void _custom_assert_print(const char *name, const char *condition,
                                                    const char *description, const char *file,
                                                    int32_t line) noexcept {
  name = text_or_empty(name);
  condition = text_or_empty(condition);
  description = text_or_empty(description);
  file = text_or_empty(file);
  try {
    // Skip this handler, so the trace begins at the function that failed the check.
    const platform::StackTrace trace = platform::capture_stacktrace(1);
    const std::string trace_text = trace.to_string(true);
    if (spdlog::logger *logger = spdlog::default_logger_raw()) {
      logger->critical("{} Assertion failed: {}\nDescription: {}\nLocation: {}:{}\n{}", name,
                       condition, description, file, line, trace_text);
    } else {
      // The loggers are already gone (end of the program); still say why we abort.
      std::fprintf(stderr, "%s Assertion failed: %s\nDescription: %s\nLocation: %s:%d\n%s\n", name,
                   condition, description, file, static_cast<int>(line), trace_text.c_str());
    }
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger> &l) { l->flush(); });
    std::fflush(stdout);
    std::fflush(stderr);

    const std::string box_text =
        corvane::assertion_box_text(name, condition, description, file, line, trace);
    const SDL_MessageBoxButtonData button{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "Abort"};
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_ERROR, nullptr, "Critical Pelmora error",
                                 box_text.c_str(), 1, &button, nullptr};
    int pressed = 0;
    SDL_ShowMessageBox(&box, &pressed);  // fails at once without a display
  } catch (...) {
    // Out of memory or a broken sink: the caller aborts anyway.
    std::fflush(stdout);
    std::fflush(stderr);
  }
}
