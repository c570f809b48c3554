/*
 * Forwards prepare and render requests to the Application and fixes their intent to DEVELOP, so
 * callers neither pass nor choose it; the semaphore token is handed on by move.
 */
#include "pelmora/plugins/develop/DevelopRenderService.h"

#include "pelmora/application.h"

namespace pelmora::plugins::ui {

namespace {

class ApplicationRenderService : public DevelopRenderService {
 public:
  explicit ApplicationRenderService(Application *app) : m_app(app) {}
  EditPrepareHandle prepare(const std::shared_ptr<photo::Edit> &edit, uint8_t flags, Token token) override {
    return m_app->prepare_edit(edit, photo::Intent::DEVELOP, flags, std::move(token));
  }
  EditRenderHandle render(const std::shared_ptr<photo::Edit> &edit,
                          const std::shared_ptr<corvane::AdjustmentsModel> &adjustments, bool restart,
                          Token token) override {
    return m_app->render_edit(edit, adjustments, photo::Intent::DEVELOP, restart, std::move(token));
  }

 private:
  // Not owned: the Application must outlive the service, since both calls go through this pointer.
  Application *m_app;
};

}  // namespace

std::unique_ptr<DevelopRenderService> application_render_service(Application *app) {
  return std::make_unique<ApplicationRenderService>(app);
}

}  // namespace pelmora::plugins::ui
