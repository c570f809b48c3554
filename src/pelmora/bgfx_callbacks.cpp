/*
 * Sends the graphics library's fatal errors and traces to an spdlog logger. A trace's level is
 * picked from its format string alone, so one below the logger's level is dropped before any
 * formatting. fatal() only logs and then returns to its caller.
 */
#include "pelmora/bgfx_callbacks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/log.h"

namespace pelmora {

PelmoraBGFXCallbacks::PelmoraBGFXCallbacks(spdlog::logger *logger)
    : m_logger(logger != nullptr
                   ? logger
                   : corvane::get_or_create_logger("bgfx", spdlog::level::info).get()) {}

void PelmoraBGFXCallbacks::fatal(const char *file_path, uint16_t line, bgfx::Fatal::Enum,
                                 const char *str) {
  m_logger->critical("bgfx::fatal(): {}:{}  msg:{}", file_path, line, str);
}

void PelmoraBGFXCallbacks::traceVargs(const char *file_path, uint16_t line, const char *format,
                                      va_list arg_list) {
  // The level comes from the format: warnings say so, and the Vulkan validation reports
  // print their flags as four single characters.
  spdlog::level::level_enum level = spdlog::level::trace;
  if (std::strstr(format, "WARN") != nullptr)
    level = spdlog::level::warn;
  else if (std::strstr(format, "%c%c%c%c %") != nullptr)
    level = spdlog::level::err;
  if (!m_logger->should_log(level)) return;

  // Each formatting pass uses up a va_list, so each gets its own copy of the arguments.
  char buffer[8192];
  va_list args;
  va_copy(args, arg_list);
  const int needed = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (needed < 0) return;
  std::string large;  // only for messages that do not fit the stack buffer
  std::string_view message(buffer, std::min<size_t>(size_t(needed), sizeof buffer - 1));
  // vsnprintf returns the full length without the terminator, even when it cuts the text: 8191
  // characters fit, 8192 need the second pass.
  if (size_t(needed) >= sizeof buffer) {
    large.resize(size_t(needed) + 1);
    va_copy(args, arg_list);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    message = std::string_view(large.data(), size_t(needed));
  }
  // Drops one trailing newline; a message that is nothing but a newline stays.
  if (message.size() >= 2 && message.back() == '\n') message.remove_suffix(1);
  m_logger->log(level, "{} ({}) {}", file_path, line, message);
}

}  // namespace pelmora
