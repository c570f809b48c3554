// The Application's Exporter: the engine's jobs, the full-resolution render and the error report.
#include "corvane/engine.h"
#include "pelmora/Exporter.h"
#include "pelmora/application.h"

namespace pelmora {

namespace {

Exporter::Services services_of(Application *app) {
  Exporter::Services services;
  services.job_system = &app->engine->job_system;
  services.report_error = [app](const corvane::Error &error) { app->report_error(error, {}); };
  // No full-resolution render of an edit exists yet: every export fails with this error.
  services.render = [](const std::shared_ptr<photo::Edit> &, uint8_t) -> corvane::Result<EditRenderHandle> {
    return corvane::Error("export", "The full-resolution render is not available.");
  };
  return services;
}

}  // namespace

Exporter::Exporter(Application *app) : Exporter(services_of(app)) {}

}  // namespace pelmora
