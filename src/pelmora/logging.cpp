/*
 * Builds the program's named loggers on shared sinks: the console, the log file if it can be
 * opened, and the ring of last lines. setup_logging makes the sinks first, registers the loggers,
 * fills the slots behind the log accessors and then makes "pm" the default. Problems met on the
 * way are collected as text and logged at the end, once there is a logger to take them.
 * on_logger_error and log_taglore_debug are callbacks it hands to spdlog and taglore.
 */
#include "pelmora/logging.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string_view>
#include <system_error>
#include <vector>

#include <spdlog/sinks/stdout_color_sinks.h>

#include "base/log.h"
#include "base/outside_text.h"
#include "pelmora/last_log_lines.h"
#include "pelmora/log_file_sink.h"
#include "pelmora/preferences_folder.h"
#include "taglore/debug.h"

namespace pelmora {
namespace {

// The level is cut to four characters ("warning" shows as "warn"), and the escape codes print the
// logger's name in bold.
constexpr const char *k_console_pattern = "%6t  %H:%M:%S,%e \x1b[1m%11n\x1b[0m:%^%-4!l%$ | %v";
// Has microseconds where the console has milliseconds, and pads the level to eight characters, the
// length of "critical". The ring of last lines uses it too.
constexpr const char *k_file_pattern = "[%t] %H:%M:%S,%f %11n:%^%-8l%$ | %v";

// constinit has the slots initialised at compile time, so they exist before any dynamic
// initialiser runs. Names and levels agree with the entries in k_loggers; change both together.
constinit corvane::LoggerSlot g_pm{"pm", spdlog::level::info};
constinit corvane::LoggerSlot g_bgfx{"bgfx", spdlog::level::info};
constinit corvane::LoggerSlot g_ai{"pm:ai", spdlog::level::info};
constinit corvane::LoggerSlot g_lensfun{"pm:lensfun", spdlog::level::err};
constinit corvane::LoggerSlot g_taglore{"taglore", spdlog::level::err};
constinit corvane::LoggerSlot g_thumbdb{"pm:thumbdb", spdlog::level::info};
constinit corvane::LoggerSlot g_timer{"pm:timer", spdlog::level::err};

struct LoggerDefault {
  const char *name;
  spdlog::level::level_enum level;
};

// Creation order: the engine's loggers first, so the engine finds them.
constexpr LoggerDefault k_loggers[] = {
    {"cv", spdlog::level::info},       {"cv:pipeline", spdlog::level::err},
    {"cv:denoise", spdlog::level::err}, {"cv:halide", spdlog::level::info},
    {"cv:ds", spdlog::level::err},     {"cv:jrs", spdlog::level::err},
    {"pm", spdlog::level::info},       {"bgfx", spdlog::level::info},
    {"pm:ai", spdlog::level::info},    {"pm:lensfun", spdlog::level::err},
    {"taglore", spdlog::level::err},   {"pm:thumbdb", spdlog::level::info},
    {"pm:timer", spdlog::level::err},
};

const char *short_level_name(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return "trace";
    case spdlog::level::debug: return "debug";
    case spdlog::level::info: return "info";
    case spdlog::level::warn: return "warn";
    case spdlog::level::err: return "err";
    case spdlog::level::critical: return "critical";
    default: return "off";
  }
}

// Linux reports the process id of a tracer in this file, or 0 without one: "TracerPid:\t0" gives
// false, "TracerPid:\t4711" true. If the file cannot be read, the loop never runs and the answer
// is false.
bool debugger_attached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  constexpr std::string_view key = "TracerPid:";
  while (std::getline(status, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    const std::size_t digits = line.find_first_not_of(" \t", key.size());
    return digits != std::string::npos && line.compare(digits, std::string::npos, "0") != 0;
  }
  return false;
}

// Opens the log file in the preferences folder; an empty result means console only.
std::shared_ptr<spdlog::sinks::sink> make_file_sink(std::string &failure) {
  corvane::Result<std::string> folder = find_preferences_folder();
  if (!folder) {
    failure = folder.error().message;
    return nullptr;
  }
  // No separator is added here, so the folder has to end with one.
  const std::string log_path = folder.value() + "pelmora.log";
  // Goes straight to stdout because setup_logging has not created its loggers yet.
  std::printf("Creating logfile: %s\n", corvane::outside_text(log_path).c_str());
  corvane::Result<std::shared_ptr<LogFileSink>> sink = LogFileSink::open(log_path);
  if (!sink) {
    failure = sink.error().message + ": " + sink.error().system_error.message();
    return nullptr;
  }
  // The sink lets every level through, so the level of each logger alone decides what is written.
  sink.value()->set_level(spdlog::level::trace);
  sink.value()->set_pattern(k_file_pattern);
  return sink.value();
}

}  // namespace

// file_sink may be null, in which case the logger has only the console and the ring. The returned
// pointer does not own the logger; it stays valid as long as spdlog's registry holds it.
corvane::Result<spdlog::logger *> create_logger(std::shared_ptr<spdlog::sinks::sink> console_sink,
                                                std::shared_ptr<spdlog::sinks::sink> file_sink,
                                                const std::string &name,
                                                spdlog::level::level_enum level) {
  std::vector<spdlog::sink_ptr> sinks{std::move(console_sink)};
  if (file_sink) sinks.push_back(std::move(file_sink));
  sinks.push_back(last_log_lines());
  auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
  logger->set_level(level);
  // spdlog throws when the name is already registered. The new logger is then discarded and the
  // registered one stays in place.
  try {
    spdlog::register_logger(logger);
  } catch (const std::exception &e) {
    return corvane::Error("logging", "Cannot register logger " + name, 0, e.what());
  }
  return logger.get();
}

void setup_logging() {
  std::string file_failure;
  std::shared_ptr<spdlog::sinks::sink> file_sink = make_file_sink(file_failure);

  auto console_sink =
      std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
  console_sink->set_level(spdlog::level::trace);
  console_sink->set_pattern(k_console_pattern);
  last_log_lines()->set_level(spdlog::level::trace);
  last_log_lines()->set_pattern(k_file_pattern);

  // Has to precede the loop below: it sets the level of every logger already registered, and run
  // later it would raise the "err" loggers' output to info.
  spdlog::set_level(spdlog::level::info);

  std::string registration_failures;
  for (const LoggerDefault &entry : k_loggers) {
    auto created = create_logger(console_sink, file_sink, entry.name, entry.level);
    // One failed registration does not stop the others; the messages are gathered for the end of
    // the set-up.
    if (created.is_error()) registration_failures += fmt::format(" {}", created.error());
  }
  for (corvane::LoggerSlot *slot : {&g_pm, &g_bgfx, &g_ai, &g_lensfun, &g_taglore, &g_thumbdb, &g_timer})
    slot->fill();
  corvane::setup_engine_loggers();

  ::taglore::debug_enabled = 1;
  ::taglore::debug_print = &log_taglore_debug;

  // From here on spdlog's free functions and default_logger_raw(), which the keyboard shortcut
  // code uses, write as "pm".
  spdlog::set_default_logger(spdlog::get("pm"));

  for (const char *name : {"pm", "bgfx", "pm:ai", "pm:lensfun", "taglore", "pm:thumbdb", "pm:timer",
                           "cv", "cv:pipeline", "cv:denoise", "cv:halide", "cv:ds", "cv:jrs"}) {
    // get() returns null for a name that is not registered. The lines show only if "pm" lets debug
    // level through.
    if (auto logger = spdlog::get(name))
      spdlog::debug("Created logger '{}' with default level: {}", name, short_level_name(logger->level()));
  }

  spdlog::set_error_handler(&on_logger_error);
  // A crash cannot flush the loggers (that takes their locks), so what matters is on disk
  // before: every line at warning level and above is flushed as it is written.
  spdlog::flush_on(spdlog::level::warn);

  if (!file_sink)
    spdlog::error("Logging to the console only; cannot open the log file: {}", corvane::outside_text(file_failure));
  if (!registration_failures.empty()) spdlog::error("Loggers registered before the set-up:{}", registration_failures);
}

void on_logger_error(const std::string &message) {
  // The line below goes through the loggers too; if that fails as well, the
  // library would call us again without end.
  thread_local bool inside = false;
  // The flag is per thread, so an error on one thread does not silence a report from another.
  if (inside) return;
  inside = true;
  if (spdlog::logger *logger = spdlog::default_logger_raw())
    logger->error("*** LOGGER ERROR ***: {}", message);
  inside = false;
  // Without a debugger SIGTRAP would by default end the process, so it is raised only when one is
  // attached to stop there.
  if (debugger_attached()) std::raise(SIGTRAP);
}

// The text is passed as an argument and not as the format string, so braces in a tag value are not
// taken for placeholders. A null text is ignored.
void log_taglore_debug(const char *text) {
  // These texts quote tag values read from the photo.
  if (text != nullptr) log::taglore().debug("{}", corvane::outside_text(text));
}

namespace log {
spdlog::logger &pm() { return g_pm.get(); }
spdlog::logger &bgfx() { return g_bgfx.get(); }
spdlog::logger &ai() { return g_ai.get(); }
spdlog::logger &lensfun() { return g_lensfun.get(); }
spdlog::logger &taglore() { return g_taglore.get(); }
spdlog::logger &thumbdb() { return g_thumbdb.get(); }
spdlog::logger &timer() { return g_timer.get(); }
}  // namespace log

}  // namespace pelmora
