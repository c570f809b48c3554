// The start-up scan of the path named on the command line: "discover photos" and "populate_with_photos".
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>

#include "corvane/jrs/JRS.h"

namespace pelmora {

class Application;

// What keeps the start-up scan's jobs alive: `discover` until it ran, and the job it
// launches, "populate_with_photos", which has no product and so needs an owner too. Drop
// it before the Application.
struct StartUpScan {
  std::shared_ptr<corvane::jrs::Job> discover;
  std::shared_ptr<std::shared_ptr<corvane::jrs::Job>> populate;
};

// "discover photos" (CPU, priority 21000) scans `path` on a worker with the settings and the
// thumbnail-provider factory of now, waits until `ui_ready` (polling every 5 ms), then
// launches "populate_with_photos" (GPU kind, cost 0.001, priority 21000), which hands the
// result to Application::install_scan_result on the main thread.
StartUpScan launch_discover_photos(Application &app, std::filesystem::path path, const std::atomic<bool> *ui_ready);

}  // namespace pelmora
