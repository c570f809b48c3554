/*
 * Turns names into spdlog loggers and keeps a raw pointer to each for quick use. An accessor such
 * as cv() reads its slot's atomic pointer and enters fill() only while that is null; fill() takes
 * what the registry holds or creates it. setup_engine_loggers() fills the slots again, so a logger
 * registered since under one of these names replaces the earlier one.
 */
#include "base/log.h"

#include <vector>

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
  spdlog::register_logger(logger);
  return logger;
}

spdlog::logger &LoggerSlot::fill() {
  // Never freed: threads may still log through a slot while the process exits
  // or after the registry dropped its loggers.
  static auto *kept = new std::vector<std::shared_ptr<spdlog::logger>>();
  static std::mutex kept_mutex;
  std::lock_guard lock(mutex_);
  std::shared_ptr<spdlog::logger> logger = get_or_create_logger(name_, level_);
  spdlog::logger *raw = logger.get();
  // An unchanged logger is not kept twice, so repeated set-ups do not grow the list.
  if (logger_.load(std::memory_order_relaxed) != raw) {
    {
      // Kept before the pointer is stored, so no thread can load a logger that lacks an owner. The
      // list is shared by the slots, hence its own mutex.
      std::lock_guard kept_lock(kept_mutex);
      kept->push_back(std::move(logger));
    }
    logger_.store(raw, std::memory_order_release);
  }
  return *raw;
}

namespace log {
namespace {
// Initialised at compile time, so static constructors elsewhere can already log.
constinit LoggerSlot g_cv{"cv", spdlog::level::info};
constinit LoggerSlot g_pipeline{"cv:pipeline", spdlog::level::err};
constinit LoggerSlot g_denoise{"cv:denoise", spdlog::level::err};
constinit LoggerSlot g_halide{"cv:halide", spdlog::level::info};
constinit LoggerSlot g_ds{"cv:ds", spdlog::level::err};
constinit LoggerSlot g_jrs{"cv:jrs", spdlog::level::err};
}  // namespace

spdlog::logger &cv() { return g_cv.get(); }
spdlog::logger &pipeline() { return g_pipeline.get(); }
spdlog::logger &denoise() { return g_denoise.get(); }
spdlog::logger &halide() { return g_halide.get(); }
spdlog::logger &ds() { return g_ds.get(); }
spdlog::logger &jrs() { return g_jrs.get(); }
}  // namespace log

void setup_engine_loggers() {
  for (LoggerSlot *slot : {&log::g_cv, &log::g_pipeline, &log::g_denoise, &log::g_halide, &log::g_ds,
                           &log::g_jrs})
    slot->fill();
}

}  // namespace corvane
