/*
 * Finds spdlog loggers by name in the registry and creates the absent ones with a console sink.
 * Each engine accessor keeps its logger in a static slot, filled on first use through get(), which
 * holds its own mutex while get_or_create_logger() takes a second one; taking them in the reverse
 * order could deadlock.
 */
#include "corvane/common/log.h"

#include <mutex>

#include <spdlog/sinks/stdout_color_sinks.h>

namespace corvane {

std::shared_ptr<spdlog::logger> get_or_create_logger(const std::string &name,
                                                     spdlog::level::level_enum level) {
  static std::mutex mutex;  // one creator at a time, so two threads never register one name
  std::lock_guard lock(mutex);
  if (auto existing = spdlog::get(name)) return existing;
  auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
  auto logger = std::make_shared<spdlog::logger>(name, std::move(sink));
  logger->set_level(level);
  // Must stay under the lock with the lookup above, since spdlog rejects a name that is already
  // registered.
  spdlog::register_logger(logger);
  return logger;
}

namespace log {
namespace {
spdlog::logger &get(std::shared_ptr<spdlog::logger> &slot, const char *name,
                    spdlog::level::level_enum level) {
  // The registry keeps the owning reference; the slot keeps ours for the process.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (!slot) slot = get_or_create_logger(name, level);
  return *slot;
}
// Each expansion has its own static slot, so the accessors never share a logger pointer.
#define CV_ENGINE_LOGGER(fn, name, lvl)             \
  spdlog::logger &fn() {                            \
    static std::shared_ptr<spdlog::logger> slot;    \
    return get(slot, name, spdlog::level::lvl);   \
  }
}  // namespace
// These levels apply only when the logger is created here; one registered earlier keeps its own.
CV_ENGINE_LOGGER(cv, "cv", info)
CV_ENGINE_LOGGER(pipeline, "cv:pipeline", err)
CV_ENGINE_LOGGER(denoise, "cv:denoise", err)
CV_ENGINE_LOGGER(halide, "cv:halide", info)
CV_ENGINE_LOGGER(ds, "cv:ds", err)
CV_ENGINE_LOGGER(jrs, "cv:jrs", err)
#undef CV_ENGINE_LOGGER
}  // namespace log

// The returned references are dropped; the calls matter for registering the loggers.
void setup_engine_loggers() {
  log::cv();
  log::pipeline();
  log::denoise();
  log::halide();
  log::ds();
  log::jrs();
}

}  // namespace corvane
