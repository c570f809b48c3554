// Test stand-in for the Application's services, and a capture of what the default logger writes.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "pelmora/settings.h"

namespace pelmora {
class EventBus;
}

namespace pelmora_test {

struct TestApplication {
  TestApplication() : settings(app()) {}

  pelmora::Application *app() { return reinterpret_cast<pelmora::Application *>(this); }

  int workspace = 1;
  pelmora::EventBus *bus = nullptr;
  std::vector<std::string> statuses;
  int animating = 0;
  std::vector<bool> relayouts;  // one entry per relayout: whether the swap chain was reset
  pelmora::ApplicationSettings settings;
};

// Makes a logger over a string stream the default one for the life of the object.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::string text() const { return m_stream.str(); }
  size_t count(const std::string &needle) const;

 private:
  std::ostringstream m_stream;
  std::shared_ptr<spdlog::logger> m_previous;
};

}  // namespace pelmora_test
