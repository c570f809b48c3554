// Test stand-in for the Application's services.
#pragma once

#include <string>
#include <vector>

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

}  // namespace pelmora_test
