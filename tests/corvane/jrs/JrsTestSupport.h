// Test helpers for the job system: a gate that holds jobs on a worker and a capture of one logger's lines.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "corvane/jrs/JRS.h"

namespace corvane::jrs::testing {

// Jobs wait in `pass()` until the test opens the gate; `wait_for(n)` waits until n are inside.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(m_mutex);
    ++m_inside;
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_open; });
    --m_inside;
  }
  void wait_for(int n) {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [&] { return m_inside >= n; });
  }
  void open() {
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_cv.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_inside = 0;
  bool m_open = false;
};

// Records every line one logger writes while it lives, at every level.
class LogLines {
 public:
  explicit LogLines(spdlog::logger &logger) : m_logger(logger), m_sink(std::make_shared<Sink>()), m_level(logger.level()) {
    m_logger.sinks().push_back(m_sink);
    m_logger.set_level(spdlog::level::trace);
  }
  ~LogLines() {
    std::erase(m_logger.sinks(), m_sink);
    m_logger.set_level(m_level);
  }
  std::vector<std::string> texts() {
    std::lock_guard lock(m_sink->lines_mutex);
    return m_sink->lines;
  }
  bool contains(const std::string &part) {
    for (const std::string &line : texts())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    std::mutex lines_mutex;
    std::vector<std::string> lines;
    void sink_it_(const spdlog::details::log_msg &msg) override {
      std::lock_guard lock(lines_mutex);
      lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
  };
  spdlog::logger &m_logger;
  std::shared_ptr<Sink> m_sink;
  spdlog::level::level_enum m_level;
};

inline std::shared_ptr<Job> simple_job(JobSystem &js, std::string name, std::function<void()> body,
                                       float cost = 1.0f) {
  std::shared_ptr<Job> job = js.create_job(std::move(name));
  job->cost = cost;
  job->set_task([body = std::move(body)] {
    body();
    return Job::Status::SUCCESS;
  });
  return job;
}

}  // namespace corvane::jrs::testing
