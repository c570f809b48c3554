// Collects what one logger writes during a test, at every level.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace corvane::testing {

// Takes over a logger's sinks and level for as long as it lives, so it belongs in the scope of the
// test. Captures of the same logger must end in reverse order, or the wrong sinks are put back.
class LogCapture {
 public:
  struct Line {
    spdlog::level::level_enum level;
    std::string text;
  };

  explicit LogCapture(std::shared_ptr<spdlog::logger> logger = spdlog::default_logger())
      : m_logger(std::move(logger)), m_sink(std::make_shared<Sink>()), m_level(m_logger->level()) {
    // Only the capture listens, so trace-level lines do not flood the console.
    m_saved_sinks = m_logger->sinks();
    m_logger->sinks() = {m_sink};
    m_logger->set_level(spdlog::level::trace);
  }
  ~LogCapture() {
    m_logger->sinks() = m_saved_sinks;
    m_logger->set_level(m_level);
  }

  // Refers to the sink's own list, which grows as more is logged; texts returns copies.
  const std::vector<Line> &lines() const { return m_sink->lines; }
  std::vector<std::string> texts(spdlog::level::level_enum level) const {
    std::vector<std::string> out;
    for (const Line &l : m_sink->lines)
      if (l.level == level) out.push_back(l.text);
    return out;
  }

 private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<Line> lines;
    // The payload is a view of the logger's buffer, so the text is copied here.
    void sink_it_(const spdlog::details::log_msg &msg) override {
      lines.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}
  };

  // Declared first because m_level is initialised from it.
  std::shared_ptr<spdlog::logger> m_logger;
  std::shared_ptr<Sink> m_sink;
  std::vector<spdlog::sink_ptr> m_saved_sinks;
  spdlog::level::level_enum m_level;
};

}  // namespace corvane::testing
