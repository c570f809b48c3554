// The application's logging set-up: shared sinks, the named loggers and their error handler.
#pragma once

#include <memory>
#include <string>

#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>

#include "base/result.h"

namespace pelmora {

// Builds the console and log-file sinks and every named logger; makes "pm" the
// default. The log file is opened only when it is a regular file of this user (never
// through a link). Called once, early in the program entry, before anything logs.
void setup_logging();

// Makes a logger over the two sinks (console first; `file_sink` may be null when
// there is no log file) and the ring of last lines the crash report shows, sets its
// level and registers it. The registry owns it.
corvane::Result<spdlog::logger *> create_logger(std::shared_ptr<spdlog::sinks::sink> console_sink,
                                                std::shared_ptr<spdlog::sinks::sink> file_sink,
                                                const std::string &name,
                                                spdlog::level::level_enum level);

// The logging library's error handler: logs the failure once, never recursively.
void on_logger_error(const std::string &message);

// Receives the EXIF library's debug texts.
void log_taglore_debug(const char *text);

namespace log {
spdlog::logger &pm();       // "pm", the default logger
spdlog::logger &bgfx();     // "bgfx"
spdlog::logger &ai();       // "pm:ai"
spdlog::logger &lensfun();  // "pm:lensfun"
spdlog::logger &taglore();  // "taglore"
spdlog::logger &thumbdb();  // "pm:thumbdb"
spdlog::logger &timer();    // "pm:timer"
}  // namespace log

}  // namespace pelmora
