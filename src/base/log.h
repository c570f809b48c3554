// The engine's named loggers, looked up in the registry or created console-only.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <spdlog/spdlog.h>

namespace corvane {

// Returns the registered logger of that name unchanged (its level included),
// or registers a new console-only logger at `level`.
std::shared_ptr<spdlog::logger> get_or_create_logger(const std::string &name,
                                                     spdlog::level::level_enum level);

// A process-wide reference to one named logger. The first use looks it up (or
// creates it), so code may log before any set-up; a set-up refills it.
class LoggerSlot {
 public:
  constexpr LoggerSlot(const char *name, spdlog::level::level_enum level) noexcept
      : name_(name), level_(level) {}
  LoggerSlot(const LoggerSlot &) = delete;
  LoggerSlot &operator=(const LoggerSlot &) = delete;

  spdlog::logger &get() {
    spdlog::logger *logger = logger_.load(std::memory_order_acquire);
    return logger != nullptr ? *logger : fill();
  }
  // Looks the name up again and keeps what the registry now holds.
  spdlog::logger &fill();

  const char *name() const { return name_; }
  spdlog::level::level_enum default_level() const { return level_; }

 private:
  const char *name_;
  spdlog::level::level_enum level_;
  // Non-owning; fill() keeps every logger it hands out alive until exit, so a
  // thread holding the old pointer during a refill never sees it freed.
  std::atomic<spdlog::logger *> logger_{nullptr};
  std::mutex mutex_;
};

// Fetches the six engine loggers (again), keeping levels set before.
void setup_engine_loggers();

namespace log {
spdlog::logger &cv();        // "cv"
spdlog::logger &pipeline();  // "cv:pipeline"
spdlog::logger &denoise();   // "cv:denoise"
spdlog::logger &halide();    // "cv:halide"
spdlog::logger &ds();        // "cv:ds"
spdlog::logger &jrs();       // "cv:jrs"
}  // namespace log

}  // namespace corvane
