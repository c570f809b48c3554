/*
 * Splits the start-up scan into two chained jobs, so that the slow directory work stays off the
 * main thread. The first job creates the second one itself once the interface is ready, and puts
 * it in the holder the caller received.
 */
#include "pelmora/application_discover_photos.h"

#include <chrono>
#include <thread>

#include "corvane/engine.h"
#include "pelmora/application.h"

namespace pelmora {

using corvane::jrs::Job;

StartUpScan launch_discover_photos(Application &app, std::filesystem::path path, const std::atomic<bool> *ui_ready) {
  corvane::jrs::JobSystem &js = app.engine->job_system;
  StartUpScan scan;
  scan.populate = std::make_shared<std::shared_ptr<Job>>();
  scan.discover = js.create_job("discover photos");
  scan.discover->kind = Job::CPU;
  scan.discover->cost = 1.0f;
  scan.discover->set_fixed_priority(k_start_up_priority);
  // The setting and the factory are copied on the calling thread, so the worker does not read them
  // later. `app`, `js` and `ui_ready` stay raw pointers and must outlive the job.
  scan.discover->set_task([app = &app, js = &js, path = std::move(path), ui_ready,
                           include_jpeg = app.settings->photo_include_jpeg.get(),
                           factory = app.thumbnail_provider_factory, populate = scan.populate] {
    // Shared, because the second job uses the result after this task has returned.
    auto result = std::make_shared<photo::DirectoryScanResult>(
        photo::prepare_open_file(path, false, include_jpeg, factory, js));
    while (!ui_ready->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::shared_ptr<Job> job = js->create_job("populate_with_photos");
    job->kind = Job::GPU;
    job->cost = 0.001f;
    job->set_fixed_priority(k_start_up_priority);
    job->set_task([app, result] {
      app->install_scan_result(*result);
      return Job::Status::SUCCESS;
    });
    *populate = job;  // read by nobody: it only keeps the job until it ran
    job->launch();
    return Job::Status::SUCCESS;
  });
  scan.discover->launch();
  return scan;
}

}  // namespace pelmora
