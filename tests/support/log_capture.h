// Collects what chosen loggers write while it lives, then gives them back their sinks and levels.
#pragma once

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace pm_test {

class LogCapture {
 public:
  using Level = spdlog::level::level_enum;
  struct Line {
    Level level;
    std::string text;
  };
  struct AllLoggers {};  // every logger in spdlog's registry

  // Only the capture listens, so trace-level lines do not flood the console.
  explicit LogCapture(Level level = spdlog::level::trace) : LogCapture(*spdlog::default_logger(), level) {}
  explicit LogCapture(spdlog::logger &logger, Level level = spdlog::level::trace) { attach(logger, level); }
  LogCapture(std::initializer_list<spdlog::logger *> loggers, Level level = spdlog::level::trace) {
    for (spdlog::logger *l : loggers) attach(*l, level);
  }
  LogCapture(AllLoggers, Level level = spdlog::level::trace) {
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger> &l) { attach(*l, level); });
  }
  ~LogCapture() {
    // Backwards, so a logger named twice gets its own sinks back.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      it->logger->sinks() = it->sinks;
      it->logger->set_level(it->level);
    }
  }
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  std::vector<Line> lines() const { return m_sink->snapshot(); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (Line &l : lines()) out.push_back(std::move(l.text));
    return out;
  }
  std::vector<std::string> texts(Level level) const {
    std::vector<std::string> out;
    for (Line &l : lines())
      if (l.level == level) out.push_back(std::move(l.text));
    return out;
  }
  bool contains(std::string_view part) const { return index_of(part) >= 0; }
  // Index of the first line containing `part`, or -1.
  int index_of(std::string_view part) const {
    const std::vector<Line> all = lines();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].text.find(part) != std::string::npos) return int(i);
    return -1;
  }
  // Every line as "level text\n".
  std::string text() const {
    std::string out;
    for (const Line &l : lines()) {
      const auto name = spdlog::level::to_string_view(l.level);
      out.append(name.data(), name.size()).append(" ").append(l.text).append("\n");
    }
    return out;
  }
  // The first line that holds `raw` (an outside text that escaping changes) as it is, or that
  // a line break splits; empty when there is none.
  std::string unescaped_line(std::string_view raw) const {
    for (const Line &l : lines())
      if (l.text.find_first_of("\r\n") != std::string::npos || l.text.find(raw) != std::string::npos) return l.text;
    return {};
  }
  // Occurrences of `part` in text(), so a part may span a level name or a line break.
  size_t count(std::string_view part) const {
    const std::string all = text();
    size_t n = 0;
    for (size_t pos = all.find(part); pos != std::string::npos; pos = all.find(part, pos + part.size())) ++n;
    return n;
  }

 private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<Line> captured;
    std::vector<Line> snapshot() {
      std::lock_guard<std::mutex> lock(mutex_);
      return captured;
    }
    void sink_it_(const spdlog::details::log_msg &m) override {
      captured.push_back({m.level, std::string(m.payload.data(), m.payload.size())});
    }
    void flush_() override {}
  };
  struct Saved {
    spdlog::logger *logger;
    std::vector<spdlog::sink_ptr> sinks;
    Level level;
  };

  void attach(spdlog::logger &logger, Level level) {
    m_saved.push_back({&logger, logger.sinks(), logger.level()});
    logger.sinks() = {m_sink};
    logger.set_level(level);
  }

  std::shared_ptr<Sink> m_sink = std::make_shared<Sink>();
  std::vector<Saved> m_saved;
};

}  // namespace pm_test
