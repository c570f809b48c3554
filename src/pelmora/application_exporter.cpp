// The Application's Exporter: the engine's jobs, the full-resolution render and the error report.
#include "corvane/engine.h"
#include "corvane/engine_frame.h"
#include "pelmora/Exporter.h"
#include "pelmora/application.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora {

namespace {

Exporter::Services services_of(Application *app) {
  Exporter::Services services;
  services.job_system = &app->engine->job_system;
  services.camera_metadata = app->engine->camera_metadata;
  services.report_error = [app](const corvane::Error &error) { app->report_error(error, {}); };
  // The edit at full resolution, without a size limit, into a target of 8 or 16 bits: the
  // render knows no other depths for export.
  services.render = [app](const std::shared_ptr<photo::Edit> &edit, uint8_t bits) -> corvane::Result<EditRenderHandle> {
    std::shared_ptr<corvane::jrs::SemaphoreToken> token = edit->photo->get_semaphore_token(app->engine.get());
    EditPrepareHandle prepared = app->prepare_edit(edit, photo::Intent::FULL_RESOLUTION, 0, token);
    if (!prepared.pipeline_prepare_handle || !prepared.pipeline_prepare_handle->frame)
      return corvane::Error("export", "The full-resolution render could not be prepared for " + edit->path_utf8);
    corvane::EngineFrame &frame = *prepared.pipeline_prepare_handle->frame;
    frame.output_bit_depth = bits == 8 ? 8 : 16;
    frame.max_render_width = 0;
    frame.max_render_height = 0;
    frame.fixed_size = false;
    return app->render_edit(edit, edit->adjustments, photo::Intent::FULL_RESOLUTION, false, std::move(token));
  };
  return services;
}

}  // namespace

Exporter::Exporter(Application *app) : Exporter(services_of(app)) {}

}  // namespace pelmora
